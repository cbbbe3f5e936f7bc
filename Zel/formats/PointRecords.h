// The point layer in the text formats: the PNT and XYZ files it is read
// from and written to, and the point records the DXF, MIF, SDL and XYZ
// exports put into the files they write. Each is defined in its format's
// file; positions go out through an export mapping with the decimals the
// write chose (ExportDecimals), one record per point in list order.
#ifndef ZEL_FORMATS_POINTRECORDS_H
#define ZEL_FORMATS_POINTRECORDS_H

#include <string>

#include "georef/ExportMapping.h"
#include "platform/TextFile.h"
#include "vector/PtList.h"

class CAttribList;
class CLayerList;

// --- Readers (PntReader.cpp, XyzReader.cpp) ---
// They append with AddPoint (the list's symbol size, colour 0x0000FF, layer
// 0). False when the file cannot be opened, or, with *why (the text after
// "LoadVector name: "), when it is refused: a coordinate that is not a
// finite number single precision holds, a file that ends before its
// structure does, or one of another kind. What was appended before stays
// in the list. Positions are mapped into the image from the values as read;
// a point no triangle of a triangulation reaches is left out.
// PNT: the first line chooses "ID,x,y" (it holds a comma) or "ID x y";
// every line up to the closing "END" is a point.
bool ReadPntPoints(CPtList &list, const std::string &path, const CExportMapping &toImage,
                   std::string *why = nullptr);
// XYZ: "x y ID" per line (more numbers after them are passed over), after
// header lines; a first line that is a count alone is met exactly.
bool ReadXyzPoints(CPtList &list, const std::string &path,
                   const CExportMapping &toImage = CExportMapping::Image(), std::string *why = nullptr);

// --- Writers ---
// A whole PNT file (PntWriter.cpp): "ID,x,y" per point ("%d" truncated IDs
// with idsAsIntegers, else six decimals), then "END". False when the file
// cannot be written or a point cannot be mapped (*unmapped then true); no
// file is left behind either way.
bool WritePntPoints(const CPtList &list, const std::string &path, BOOL idsAsIntegers, const CExportMapping &mapping,
                    int decimals, bool *unmapped = nullptr);

// Records into a file the caller opened. They fail only when a point cannot
// be mapped; the records before it are written.

// The loop they share: record(text, point, X, Y) appends each point's
// record at its mapped position.
template <class Record>
bool WriteMappedPoints(const CPtList &list, TextFileWriter &file, const CExportMapping &mapping, Record record)
{
    std::string text;
    for (const PtItem *p : list) {
        double X, Y;
        if (!mapping.Map(p->x, p->y, &X, &Y)) {
            file.Write(text);
            return false;
        }
        record(text, *p, X, Y);
    }
    file.Write(text);
    return true;
}

// XYZ (XyzWriter.cpp): "x y ID".
bool WriteXyzPoints(const CPtList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals);
// DXF POINT entities (DxfFile.cpp) on the name of the point's layer
// ("Default" for a layer the table lacks or without a table), the ID as Z
// with is3D.
bool WriteDxfPoints(const CPtList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals,
                    BOOL is3D, const CLayerList *layers);
// MIF (MifWriter.cpp): "Point x y".
bool WriteMifPoints(const CPtList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals);
// SDL (SdlWriter.cpp): a header naming the attribute entry of the truncated
// ID (`M, "name", "ID", "text", 1`) or `M, "Point ID", "ID", 1`, then the
// position: "X,Y" in map coordinates, the truncated pixel "x,y" otherwise.
bool WriteSdlPoints(const CPtList &list, TextFileWriter &file, const CAttribList *attributes,
                    const CExportMapping &mapping, int decimals);

#endif
