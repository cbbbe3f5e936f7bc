// The vector file formats the program has: every writer and reader,
// found by export code or by a file's extension (without regard to case).
// A new format adds its file and one line to the registry's list; the
// dispatchers and the file dialogs follow.
#ifndef ZEL_FORMATS_FORMATREGISTRY_H
#define ZEL_FORMATS_FORMATREGISTRY_H

#include <string>
#include <vector>

#include "formats/VectorFormat.h"

class CFormatRegistry {
public:
    // The program's own formats, in the order of the file dialogs.
    static CFormatRegistry &Instance();

    const std::vector<const CVectorWriter *> &Writers() const { return m_writers; }
    const std::vector<const CVectorReader *> &Readers() const { return m_readers; }

    // Null when no writer has the code or the extension.
    const CVectorWriter *WriterById(int id) const;
    // A path, or an extension with its dot.
    const CVectorWriter *WriterForPath(const std::string &path) const;
    const CVectorReader *ReaderForPath(const std::string &path) const;

    // Not owned; added after the program's own. Tests and later formats.
    void AddWriter(const CVectorWriter *writer) { m_writers.push_back(writer); }
    void AddReader(const CVectorReader *reader) { m_readers.push_back(reader); }
    void RemoveWriter(const CVectorWriter *writer);
    void RemoveReader(const CVectorReader *reader);

private:
    CFormatRegistry();
    std::vector<const CVectorWriter *> m_writers;
    std::vector<const CVectorReader *> m_readers;
};

inline CFormatRegistry &VectorFormats()
{
    return CFormatRegistry::Instance();
}

// The extension of a path (".dxf" alone too), lower case, without the
// dot; "" for none.
std::string LowerExtension(const std::string &path);

// The Save dialogs' entries of the formats that can be written: every
// writer for Export Vector..., the writers of points for the point layer.
std::vector<FileFilterEntry> VectorExportFilters();
std::vector<FileFilterEntry> PointExportFilters();
// The entries as one filter text, each pattern in both cases:
// "Name (*.x)|*.x;*.X|...||".
std::string FilterText(const std::vector<FileFilterEntry> &entries);

// A filter written as "Name|*.a;*.b|...||" with each pattern offered in
// both cases, as FilterText gives it.
std::string FilterTextBothCases(const std::string &filter);

// The Open dialogs' entries of the formats that can be read, one per
// reader in the registry's order.
std::vector<FileFilterEntry> VectorImportFilters();
// Import Vector's filter text: "Vector Files" with every reader's patterns
// first, then each reader's entry.
std::string VectorImportFilterText();
// The point layer's Open dialog: the readers of point layers.
std::vector<FileFilterEntry> PointImportFilters();
// The 3-D viewer's elevation files (the DEM and grid formats): their
// entries, and whether a path is one of them.
std::vector<FileFilterEntry> ElevationFilters();
bool IsElevationFilePath(const std::string &path);

// The 3-D viewer's Export Model: the formats of its surface, the Save
// dialog's entries, and the format of a path (DXF for any other name).
enum class ModelFormat { Dxf, Vrml, Stl, Xyz };
std::vector<FileFilterEntry> ModelExportFilters();
ModelFormat ModelFormatForPath(const std::string &path);
std::string ModelExtension(ModelFormat format);

// The files the import takes as vector data rather than images or GEN
// text: the extensions of the registry's formats, read or only written.
bool IsVectorFilePath(const std::string &path);

// The format's own extension (the first of its writer's, or of its
// reader's when it has no writer), without the dot; "" for no format of
// the code.
std::string OwnExtension(int code);

// The writers of the lines of scripts, batch runs and the batch dialog,
// by code.
std::vector<const CVectorWriter *> BatchLineWriters();
// The batch dialog's output choice `index`: the writer at that place of
// BatchLineWriters() (GEN 0, DXF 1, MIF 2, SHP 3); null for any other
// number (the dialog's project choice follows the writers).
const CVectorWriter *BatchLineWriter(int index);
// A writer's own extension in upper case ("GEN"): the format's word in
// scripts and the extension of batch outputs.
std::string FormatWord(const CVectorWriter &writer);

// The point layer's export codes: 0 PNT, 1 DXF, 2 MIF, 3 shapefile,
// 4 XYZ; null for any other code.
const CVectorWriter *PointLayerWriter(int code);
// The export code of the point layer's code (-1 for none), and whether a
// format is one the point layer writes.
int PointLayerFormat(int code);
bool IsPointLayerFormat(int format);
// The point-layer code of the writer of a path's extension; 0 (the
// point file) for a name no point writer claims.
int PointLayerCodeForPath(const std::string &path);

// The writers the registry lists.
const CVectorWriter &GenWriter();
const CVectorWriter &PntWriter();
const CVectorWriter &DxfWriter();
const CVectorWriter &XyzWriter();
const CVectorWriter &IgesWriter();
const CVectorWriter &SvgWriter();
const CVectorWriter &MifWriter();
const CVectorWriter &SdlWriter();
const CVectorWriter &ShpWriter();

// The readers the registry lists.
const CVectorReader &ShpReader();

// The readers the registry lists.
const CVectorReader &MifReader();

// The readers the registry lists. The GEN reader also takes the files
// of extensions no reader claims (see the import dispatcher).
const CVectorReader &GenReader();
const CVectorReader &PntReader();
const CVectorReader &XyzReader();
const CVectorReader &SdlReader();

#endif
