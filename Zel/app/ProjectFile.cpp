// The project file: the document's vector side in one class-library archive,
// with the paths of its image and side files. Version 11 is written; older
// versions are read, each holding a little less (see LoadBody); newer ones
// are refused.
//
// Reading is done twice over the same bytes: first into scratch lists, which
// proves the whole file readable, then into the document. So a damaged file
// is reported and the document keeps what it had, whatever part of the file
// is broken. Writing goes to a temporary file that replaces the project
// only when complete; the previous project then becomes the backup.
#include "app/ZelDoc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/FilePath.h"
#include "platform/UiHelpers.h"
#include "platform/SafeFile.h"
#include "formats/ProjectionFile.h"
#include "raster/ColourFeatures.h"

namespace {

const char kProjectFilter[] = "Project File (*.prj) |*.prj||";
const char kImageFilter[] = "Image Files|*.tif;*.bmp;*.hdr;*.gif;*.jpg;*.rlc;*.png|TIFF Files (*.tif)|*.tif|BMP "
                            "Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|RLC Files "
                            "(*.rlc)|*.rlc|PNG Files (*.png)|*.png|Raw Images (*.hdr)|*.hdr|All Files (*.*)|*.*||";

// The oldest version that holds the lists, and the first of each later addition.
constexpr uint32_t kVersionLists = 3;
constexpr uint32_t kVersionNodeColours = 4;
constexpr uint32_t kVersionIdColours = 5;
constexpr uint32_t kVersionEditing = 6;
constexpr uint32_t kVersionDecimalIds = 7;
constexpr uint32_t kVersionColourFeatures = 8;
constexpr uint32_t kVersionCoordSys = 10;
constexpr uint32_t kVersionColumnForms = 11;

// Items 1 to 15, which the header reader and the full reader share.
struct ProjectHeader {
    RECT workspace{0, 0, 0, 0};
    RECT secondRect{0, 0, 0, 0};
    int32_t version = 0;
    float tolerance = 0.0f;
    int32_t greyLow = 0;
    int32_t greyHigh = 0;
    std::string paths[9];
    int mappingMethod = -1;
};

// The lists and values a reading fills, for the check that precedes the
// document's own reading. Names as in the document, so that one reader
// serves both.
struct ScratchProject {
    struct {
        COLORREF m_nodeColor = 0;
        COLORREF m_endColor = 0;
        int m_snapMode = 0;
        BOOL m_autoTrace = TRUE;
        int m_spareInt = 0;
        int m_snapDistance = 0;
        BOOL m_decimalIds = TRUE;
    } m_settings;
    struct {
        CChainList m_lines;
        CPtList m_points;
        CBoxList m_textBlocks;
        CBoxList m_symbols;
        CCharList m_chars;
        CNoteList m_notes;
        CChainList m_hiddenLines;
        CPtList m_hiddenPoints;
        CNoteList m_hiddenNotes;
        CLayerList m_layers;
    } m_vectors;
    struct {
        CControlPtList m_controlPts;
        CTfw m_tfw;
        std::string m_coordSys;
    } m_georef;
    struct {
        struct {
            CColorFeatureArray colourFeatures;
        } m_thresholds;
    } m_raster;
};

} // namespace

// The steps of reading and writing the project that work on the document's
// data directly.
struct CZelDoc::ProjectIo {
    // The nine paths in file order.
    static void PathsOf(CZelDoc &doc, std::string *(&out)[9])
    {
        std::string *const paths[9] = {
            &doc.m_settings.m_vectorPath, &doc.m_settings.m_pointPath,     &doc.m_settings.m_controlPointPath,
            &doc.m_settings.m_imagePath,  &doc.m_settings.m_projectPath,   &doc.m_settings.m_sparePath1,
            &doc.m_settings.m_sparePath2, &doc.m_settings.m_attributePath, &doc.m_settings.m_worldFilePath};
        for (int i = 0; i < 9; i++)
            out[i] = paths[i];
    }

    static void WriteRect(CArchive &ar, const RECT &r)
    {
        ar << static_cast<int32_t>(r.left) << static_cast<int32_t>(r.top) << static_cast<int32_t>(r.right)
           << static_cast<int32_t>(r.bottom);
    }

    static RECT ReadRect(CArchive &ar)
    {
        int32_t v[4];
        ar >> v[0] >> v[1] >> v[2] >> v[3];
        return RECT{v[0], v[1], v[2], v[3]};
    }

    static ProjectHeader ReadHeader(CArchive &ar)
    {
        ProjectHeader h;
        h.workspace = ReadRect(ar);
        h.secondRect = ReadRect(ar);
        int32_t grey = 0;
        ar >> h.version >> h.tolerance >> grey;
        // The low bound sits in the upper half, the high bound in the lower.
        const uint32_t packed = static_cast<uint32_t>(grey);
        h.greyLow = static_cast<int32_t>(packed >> 16);
        h.greyHigh = static_cast<int32_t>(packed & 0xFFFFu);
        for (std::string &p : h.paths)
            ar >> p;
        // Written as the low 16 bits of the method; read signed so that "none
        // chosen" (-1) survives.
        int16_t method = 0;
        ar >> method;
        h.mappingMethod = method;
        return h;
    }

    static void ApplyHeader(const ProjectHeader &h, CZelDoc &doc, bool withMappingMethod)
    {
        doc.m_workspace = h.workspace;
        doc.m_project.m_secondRect = h.secondRect;
        doc.m_project.m_fileVersion = h.version;
        doc.m_settings.m_smoothTolerance = h.tolerance;
        doc.m_raster.m_thresholds.greyLow = h.greyLow;
        doc.m_raster.m_thresholds.greyHigh = h.greyHigh;
        std::string *paths[9];
        PathsOf(doc, paths);
        for (int i = 0; i < 9; i++)
            *paths[i] = h.paths[i];
        if (withMappingMethod)
            doc.m_settings.m_mappingMethod = h.mappingMethod;
    }

    // False for a file newer than this program writes; the user is told either
    // way when the version is outside what it reads fully.
    static bool CheckVersion(int32_t version)
    {
        const uint32_t v = static_cast<uint32_t>(version);
        if (v > static_cast<uint32_t>(CDocProject::kProjectVersion)) {
            Ui().Message("Error: newer file, you need the latest version to open this project file.", MsgIcon::None);
            return false;
        }
        if (v < kVersionLists)
            Ui().Message("This is an older version file. Some data may not be able to load.", MsgIcon::None);
        return true;
    }

    // The ID-colour block replaces the list's ranges. (Appending them would
    // put the file's ranges behind the ranges a new point list starts with, and
    // every open and save would add those once more.) A block with another
    // marker is two bytes long and changes nothing.
    static void LoadIdColorBlock(CArchive &ar, CIDColorList &target)
    {
        CIDColorList loaded;
        const size_t start = ar.Position();
        loaded.SerializeRanges(ar);
        if (ar.Position() - start > sizeof(uint16_t))
            target = loaded;
        target.SetModified(FALSE);
    }

    static int32_t ReadInt(CArchive &ar)
    {
        int32_t v = 0;
        ar >> v;
        return v;
    }

    // The forms of a list's attribute columns, one for each of its column
    // names, so that a table read from a file goes out with the same fields
    // after the project is saved and opened again.
    static void StoreColumnForms(CArchive &ar, const std::vector<CColumnFormat> &forms, size_t columns)
    {
        ar.WriteCount(static_cast<uint32_t>(columns));
        for (size_t i = 0; i < columns; i++) {
            const CColumnFormat f = ColumnFormatAt(forms, static_cast<int>(i));
            ar << static_cast<uint8_t>(f.type) << static_cast<int32_t>(f.width) << static_cast<int32_t>(f.decimals);
        }
    }

    // Forms beyond the list's columns are dropped; a type letter the writers
    // do not know, and a width or a decimal count out of range, leave that
    // column without a form (written as text).
    static std::vector<CColumnFormat> LoadColumnForms(CArchive &ar, size_t columns)
    {
        const uint32_t n = ar.ReadCount(9);
        std::vector<CColumnFormat> forms;
        for (uint32_t i = 0; i < n; i++) {
            uint8_t type;
            int32_t width, decimals;
            ar >> type >> width >> decimals;
            CColumnFormat f;
            if (std::strchr("CNFDL", type) && type != 0 && width >= 0 && width <= 255 && decimals >= 0 &&
                decimals <= 255)
                f = CColumnFormat{static_cast<char>(type), width, decimals};
            if (forms.size() < columns)
                forms.push_back(f);
        }
        return forms;
    }

    // Items 16 to 38 by the version: what an older file does not hold keeps the
    // value the target has.
    template <class Target> static void LoadBody(CArchive &ar, uint32_t version, Target &t)
    {
        if (version >= kVersionNodeColours) {
            t.m_settings.m_nodeColor = static_cast<COLORREF>(ReadInt(ar));
            t.m_settings.m_endColor = static_cast<COLORREF>(ReadInt(ar));
        }
        if (version >= kVersionLists) {
            t.m_vectors.m_lines.Serialize(ar);
            t.m_vectors.m_points.Serialize(ar);
            t.m_georef.m_controlPts.Serialize(ar);
            t.m_vectors.m_textBlocks.Serialize(ar);
            t.m_vectors.m_symbols.Serialize(ar);
            t.m_vectors.m_chars.Serialize(ar);
            t.m_vectors.m_notes.Serialize(ar);
            t.m_georef.m_tfw.Serialize(ar);
            t.m_vectors.m_hiddenLines.Serialize(ar);
            t.m_vectors.m_hiddenPoints.Serialize(ar);
            t.m_vectors.m_hiddenNotes.Serialize(ar);
            t.m_vectors.m_layers.Serialize(ar);
        }
        if (version >= kVersionIdColours) {
            LoadIdColorBlock(ar, t.m_vectors.m_lines.m_idColors);
            LoadIdColorBlock(ar, t.m_vectors.m_points.m_idColors);
        }
        if (version >= kVersionEditing) {
            ReadInt(ar); // the snap mode, repeated below
            t.m_settings.m_autoTrace = ReadInt(ar);
            t.m_settings.m_spareInt = ReadInt(ar);
            t.m_settings.m_snapMode = ReadInt(ar);
            t.m_settings.m_snapDistance = ReadInt(ar);
        }
        if (version >= kVersionDecimalIds)
            t.m_settings.m_decimalIds = ReadInt(ar);
        if (version >= kVersionColourFeatures)
            SerializeColorFeatures(t.m_raster.m_thresholds.colourFeatures, ar);
        if (version >= kVersionCoordSys)
            ar >> t.m_georef.m_coordSys;
        if (version >= kVersionColumnForms) {
            t.m_vectors.m_lines.m_columnFormats = LoadColumnForms(ar, t.m_vectors.m_lines.m_columnNames.size());
            t.m_vectors.m_points.m_columnFormats = LoadColumnForms(ar, t.m_vectors.m_points.m_columnNames.size());
            t.m_vectors.m_hiddenLines.m_columnFormats = LoadColumnForms(ar, t.m_vectors.m_hiddenLines.m_columnNames.size());
            t.m_vectors.m_hiddenPoints.m_columnFormats = LoadColumnForms(ar, t.m_vectors.m_hiddenPoints.m_columnNames.size());
        }
    }

    static void StoreProject(CArchive &ar, CZelDoc &doc)
    {
        WriteRect(ar, doc.m_workspace);
        WriteRect(ar, doc.m_project.m_secondRect);
        const uint32_t grey = (static_cast<uint32_t>(doc.m_raster.m_thresholds.greyLow) << 16) +
                              static_cast<uint32_t>(doc.m_raster.m_thresholds.greyHigh);
        ar << static_cast<int32_t>(CDocProject::kProjectVersion) << doc.m_settings.m_smoothTolerance
           << static_cast<int32_t>(grey);
        std::string *paths[9];
        PathsOf(doc, paths);
        for (std::string *p : paths)
            ar << *p;
        ar << static_cast<uint16_t>(static_cast<uint32_t>(doc.m_settings.m_mappingMethod) & 0xFFFFu);
        ar << static_cast<int32_t>(doc.m_settings.m_nodeColor) << static_cast<int32_t>(doc.m_settings.m_endColor);
        doc.m_vectors.m_lines.Serialize(ar);
        doc.m_vectors.m_points.Serialize(ar);
        doc.m_georef.m_controlPts.Serialize(ar);
        doc.m_vectors.m_textBlocks.Serialize(ar);
        doc.m_vectors.m_symbols.Serialize(ar);
        doc.m_vectors.m_chars.Serialize(ar);
        doc.m_vectors.m_notes.Serialize(ar);
        doc.m_georef.m_tfw.Serialize(ar);
        doc.m_vectors.m_hiddenLines.Serialize(ar);
        doc.m_vectors.m_hiddenPoints.Serialize(ar);
        doc.m_vectors.m_hiddenNotes.Serialize(ar);
        doc.m_vectors.m_layers.Serialize(ar);
        doc.m_vectors.m_lines.m_idColors.SerializeRanges(ar);
        doc.m_vectors.m_points.m_idColors.SerializeRanges(ar);
        ar << static_cast<int32_t>(doc.m_settings.m_snapMode) << static_cast<int32_t>(doc.m_settings.m_autoTrace)
           << static_cast<int32_t>(doc.m_settings.m_spareInt) << static_cast<int32_t>(doc.m_settings.m_snapMode)
           << static_cast<int32_t>(doc.m_settings.m_snapDistance) << static_cast<int32_t>(doc.m_settings.m_decimalIds);
        SerializeColorFeatures(doc.m_raster.m_thresholds.colourFeatures, ar);
        ar << doc.m_georef.m_coordSys;
        StoreColumnForms(ar, doc.m_vectors.m_lines.m_columnFormats, doc.m_vectors.m_lines.m_columnNames.size());
        StoreColumnForms(ar, doc.m_vectors.m_points.m_columnFormats, doc.m_vectors.m_points.m_columnNames.size());
        StoreColumnForms(ar, doc.m_vectors.m_hiddenLines.m_columnFormats, doc.m_vectors.m_hiddenLines.m_columnNames.size());
        StoreColumnForms(ar, doc.m_vectors.m_hiddenPoints.m_columnFormats, doc.m_vectors.m_hiddenPoints.m_columnNames.size());
    }

    // Some lists clear their modified flag whenever they are archived. A
    // project that is written to memory first and may never reach its file
    // must not lose the record of unsaved work, so the flags are put back.
    struct ModifiedFlags {
        explicit ModifiedFlags(const CZelDoc &d)
            : lines(d.m_vectors.m_lines.IsModified()), hiddenLines(d.m_vectors.m_hiddenLines.IsModified()), points(d.m_vectors.m_points.IsModified()),
              hiddenPoints(d.m_vectors.m_hiddenPoints.IsModified()), controlPts(d.m_georef.m_controlPts.IsModified()),
              textBlocks(d.m_vectors.m_textBlocks.IsModified()), symbols(d.m_vectors.m_symbols.IsModified()), chars(d.m_vectors.m_chars.IsModified()),
              notes(d.m_vectors.m_notes.IsModified()), hiddenNotes(d.m_vectors.m_hiddenNotes.IsModified()), tfw(d.m_georef.m_tfw.IsModified()),
              layers(d.m_vectors.m_layers.IsModified()), lineIdColors(d.m_vectors.m_lines.m_idColors.IsModified()),
              pointIdColors(d.m_vectors.m_points.m_idColors.IsModified())
        {
        }
        void Restore(CZelDoc &d) const
        {
            d.m_vectors.m_lines.SetModified(lines);
            d.m_vectors.m_hiddenLines.SetModified(hiddenLines);
            d.m_vectors.m_points.SetModified(points);
            d.m_vectors.m_hiddenPoints.SetModified(hiddenPoints);
            d.m_georef.m_controlPts.SetModified(controlPts);
            d.m_vectors.m_textBlocks.SetModified(textBlocks);
            d.m_vectors.m_symbols.SetModified(symbols);
            d.m_vectors.m_chars.SetModified(chars);
            d.m_vectors.m_notes.SetModified(notes);
            d.m_vectors.m_hiddenNotes.SetModified(hiddenNotes);
            d.m_georef.m_tfw.SetModified(tfw);
            d.m_vectors.m_layers.SetModified(layers);
            d.m_vectors.m_lines.m_idColors.SetModified(lineIdColors);
            d.m_vectors.m_points.m_idColors.SetModified(pointIdColors);
        }
        BOOL lines, hiddenLines, points, hiddenPoints;
        int controlPts;
        BOOL textBlocks, symbols, chars, notes, hiddenNotes;
        int tfw;
        BOOL layers, lineIdColors, pointIdColors;
    };

    // The whole project as bytes; the document's flags as they were. False
    // when it cannot be put together (memory).
    static bool StoreProjectBytes(CZelDoc &doc, std::vector<uint8_t> &out)
    {
        const ModifiedFlags flags(doc);
        try {
            CArchive ar;
            StoreProject(ar, doc);
            out = ar.GetBuffer();
        } catch (const std::exception &) {
            flags.Restore(doc);
            return false;
        }
        flags.Restore(doc);
        return true;
    }

    // What every complete read and write ends with.
    static void FinishProjectTransfer(CZelDoc &doc)
    {
        doc.m_project.m_fileVersion = 3;
        doc.m_vectors.ClearModified();
        doc.m_georef.ClearModified();
    }
};

namespace {

std::string ArchiveErrorText(const CArchiveException &e)
{
    std::string text;
    switch (e.m_cause) {
    case CArchiveException::endOfFile:
        text = "The project file ends before its data.";
        break;
    case CArchiveException::badClass:
    case CArchiveException::badSchema:
    case CArchiveException::badIndex:
        text = "The project file holds an object of an unexpected kind.";
        break;
    default:
        text = "The project file is damaged.";
        break;
    }
    return text + " (" + e.what() + ")";
}

// Runs one reading step and turns what it throws into the reader's messages.
bool GuardedRead(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const CArchiveException &e) {
        Ui().Message(ArchiveErrorText(e), MsgIcon::Error);
    } catch (const std::bad_alloc &) {
        Ui().Message("Error: out of memory.", MsgIcon::Error);
    } catch (const std::exception &) {
        Ui().Message("Error: can not read project file.", MsgIcon::Error);
    }
    return false;
}

enum class FileRead { ok, cannotOpen, failed };

// Reads up to limit bytes of a regular file; *whole tells whether the end
// of the file was reached.
FileRead ReadProjectBytes(const std::string &path, std::vector<uint8_t> &bytes, size_t limit, bool *whole)
{
    bytes.clear();
    *whole = false;
    FILE *fp = OpenRegularFile(path);
    if (!fp)
        return FileRead::cannotOpen;
    struct stat st;
    if (fstat(fileno(fp), &st) != 0) {
        std::fclose(fp);
        return FileRead::cannotOpen;
    }
    if (static_cast<uint64_t>(st.st_size) < limit)
        bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    while (bytes.size() < limit) {
        const size_t want = std::min(sizeof chunk, limit - bytes.size());
        const size_t n = std::fread(chunk, 1, want, fp);
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < want) {
            *whole = std::feof(fp) != 0;
            break;
        }
    }
    const bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    return failed ? FileRead::failed : FileRead::ok;
}

// Reports a file that could not be read and says whether it could.
bool ReadProjectFile(const std::string &path, std::vector<uint8_t> &bytes, size_t limit, bool *whole)
{
    switch (ReadProjectBytes(path, bytes, limit, whole)) {
    case FileRead::ok:
        return true;
    case FileRead::cannotOpen:
        Ui().Message("Can not open project.", MsgIcon::None);
        return false;
    case FileRead::failed:
        Ui().Message("Error: invalid project file.", MsgIcon::Error);
        return false;
    }
    return false;
}

bool IsRegularFile(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string BackupPathOf(const std::string &path)
{
    CFilePath p(path);
    p.SetExtension("pbk");
    return p.GetFullPath();
}

// Writes the project file: the new bytes into a temporary file, and the
// previous project's bytes into the backup, which is a file written for
// the user like any other (a read-only backup stays as it is, a link keeps
// pointing where it did). The project is placed first and the backup only
// then, so a project that cannot be written leaves project and backup as
// they were. A backup that cannot be written does not stop the save: the
// user is told why. False (everything as it was) when the new file could
// not be completed.
bool ReplaceProjectFile(const std::string &target, const std::vector<uint8_t> &bytes)
{
    SafeFileWriter out(target);
    if (!out.IsOpen())
        return false;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()); // a failure stays on the stream for Commit

    const std::string backup = BackupPathOf(target);
    // A project named .pbk is its own backup.
    const bool backingUp = IsRegularFile(target) && backup != target && !IsSameFile(backup, target);
    std::unique_ptr<SafeFileWriter> backupOut;
    std::string backupProblem;
    if (backingUp) {
        std::vector<uint8_t> old;
        if (!ReadWholeFile(target, old)) {
            backupProblem = LastFileError();
        } else {
            backupOut = std::make_unique<SafeFileWriter>(backup);
            if (!backupOut->IsOpen())
                backupProblem = LastFileError();
            else if (!old.empty())
                std::fwrite(old.data(), 1, old.size(), backupOut->Stream());
        }
    }
    if (!out.Commit())
        return false; // the backup writer removes its temporary file
    if (backupOut && backupOut->IsOpen() && !backupOut->Commit())
        backupProblem = LastFileError();
    if (!backupProblem.empty()) {
        Ui().Message("The project is saved, but its previous version was not kept in " + backup + " (" +
                         backupProblem + ").",
                     MsgIcon::Warning);
        // The save succeeded: a batch log takes the message, not a file error.
        ForgetFileError();
    }
    return true;
}

// What a project save may not replace: a file under a project's name that
// holds a coordinate system (the .prj of a shapefile or grid, named like
// the project after the image). "" when the target may be written.
std::string CoordinateSystemAt(const std::string &target)
{
    if (!IsRegularFile(target))
        return std::string();
    FilePtr fp(std::fopen(target.c_str(), "rb"));
    if (!fp)
        return std::string(); // the writer says why it cannot replace it
    char head[256];
    const size_t n = std::fread(head, 1, sizeof head, fp.get());
    if (n == 0 || !LooksLikeProjectionText(std::string(head, n)))
        return std::string();
    return target + " holds a coordinate system (the .prj of a shapefile or grid), not a project; the project is "
                    "not saved over it. Save the project under another name.";
}

// A chosen name without extension gets ".prj", so that it opens as a project.
std::string WithProjectExtension(const std::string &path)
{
    CFilePath p(path);
    if (p.Extension().empty())
        p.SetExtension("prj");
    return p.GetFullPath();
}

} // namespace

void CDocProject::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        CZelDoc::ProjectIo::StoreProject(ar, m_doc);
        CZelDoc::ProjectIo::FinishProjectTransfer(m_doc);
        return;
    }
    const ProjectHeader header = CZelDoc::ProjectIo::ReadHeader(ar);
    if (!CZelDoc::ProjectIo::CheckVersion(header.version))
        return; // nothing taken from a newer file
    CZelDoc::ProjectIo::ApplyHeader(header, m_doc, true);
    CZelDoc::ProjectIo::LoadBody(ar, static_cast<uint32_t>(header.version), m_doc);
    CZelDoc::ProjectIo::FinishProjectTransfer(m_doc);
}

BOOL CDocProject::ProjectReadArchive(const char *path)
{
    const std::string source = path ? std::string(path) : m_doc.m_settings.m_projectPath;
    if (source.empty())
        return FALSE;
    CBusyCursor busy;
    std::vector<uint8_t> bytes;
    bool whole = false;
    if (!ReadProjectFile(source, bytes, SIZE_MAX, &whole))
        return FALSE;

    // The whole file into scratch lists first: only a file that reads
    // completely reaches the document.
    bool readable = false;
    const bool checked = GuardedRead([&] {
        CArchive ar(bytes.data(), bytes.size());
        const ProjectHeader header = CZelDoc::ProjectIo::ReadHeader(ar);
        if (!CZelDoc::ProjectIo::CheckVersion(header.version))
            return;
        auto scratch = std::make_unique<ScratchProject>();
        CZelDoc::ProjectIo::LoadBody(ar, static_cast<uint32_t>(header.version), *scratch);
        readable = true;
    });
    if (!checked || !readable)
        return FALSE;

    m_doc.NoteChange();
    const bool read = GuardedRead([&] {
        CArchive ar(std::move(bytes));
        const ProjectHeader header = CZelDoc::ProjectIo::ReadHeader(ar);
        CZelDoc::ProjectIo::ApplyHeader(header, m_doc, true);
        CZelDoc::ProjectIo::LoadBody(ar, static_cast<uint32_t>(header.version), m_doc);
    });
    if (!read)
        return FALSE; // only memory can fail here, the file having read once

    CZelDoc::ProjectIo::FinishProjectTransfer(m_doc);
    m_doc.m_vectors.m_layers.MakeIdsUnique();
    m_doc.m_settings.m_projectPath = source;
    // Lines of fewer than 2 points are dropped; the lines count as changed
    // only when there were any.
    const int before = m_doc.m_vectors.m_lines.GetCount();
    RemoveLinesCriteria degenerate;
    degenerate.low = 0;
    degenerate.high = 1;
    degenerate.mode = 1;
    m_doc.m_vectors.m_lines.RemoveChains(degenerate);
    m_doc.m_vectors.m_lines.SetModified(m_doc.m_vectors.m_lines.GetCount() != before);
    return TRUE;
}

BOOL CDocProject::ProjectPeekHeader(const char *path)
{
    if (!path || !*path)
        return FALSE;
    const std::string source = path;
    // The header is small: a little of the file is read, more only when
    // the paths in it are long.
    size_t limit = 64 * 1024;
    for (;;) {
        std::vector<uint8_t> bytes;
        bool whole = false;
        if (!ReadProjectFile(source, bytes, limit, &whole))
            return FALSE;
        bool again = false;
        ProjectHeader header;
        const bool read = GuardedRead([&] {
            try {
                CArchive ar(std::move(bytes));
                header = CZelDoc::ProjectIo::ReadHeader(ar);
            } catch (const CArchiveException &e) {
                if (e.m_cause != CArchiveException::endOfFile || whole)
                    throw;
                again = true;
            }
        });
        if (!read)
            return FALSE;
        if (again) {
            limit = limit > SIZE_MAX / 16 ? SIZE_MAX : limit * 16;
            continue;
        }
        m_doc.m_settings.m_projectPath = source;
        CZelDoc::ProjectIo::ApplyHeader(header, m_doc, false);
        return TRUE;
    }
}

void CDocProject::BackupProjectFile(const char *path)
{
    if (!path || !IsRegularFile(path))
        return;
    const std::string backup = BackupPathOf(path);
    if (backup == path || IsSameFile(backup, path))
        return;
    // Through the safe writer, as every file written for the user: the
    // project's name goes only once its bytes are in the backup.
    std::vector<uint8_t> old;
    if (ReadWholeFile(path, old) && WriteFileSafely(backup, old.data(), old.size()))
        unlink(path);
}

BOOL CDocProject::SaveProject(const char *path)
{
    const std::string target = path ? std::string(path) : m_doc.m_settings.m_projectPath;
    if (target.empty())
        return FALSE;
    const std::string coordinateSystem = CoordinateSystemAt(target);
    if (!coordinateSystem.empty()) {
        Ui().Message(coordinateSystem, MsgIcon::Error);
        Ui().Message("Can not save  project.", MsgIcon::None);
        return FALSE;
    }
    // The project names the image file: never the moved lines and
    // georeference beside the pixels as they were.
    if (!m_doc.SaveImageFirst("the project"))
        return FALSE;
    CBusyCursor busy;
    // The file names itself as the project, so the path is set before
    // writing and put back when the file could not be written.
    const std::string previousPath = m_doc.m_settings.m_projectPath;
    m_doc.m_settings.m_projectPath = target;
    std::vector<uint8_t> bytes;
    if (!CZelDoc::ProjectIo::StoreProjectBytes(m_doc, bytes) || !ReplaceProjectFile(target, bytes)) {
        m_doc.m_settings.m_projectPath = previousPath;
        Ui().Message("Can not save  project.", MsgIcon::None);
        return FALSE;
    }
    CZelDoc::ProjectIo::FinishProjectTransfer(m_doc);
    if (path && m_doc.Hooks().addRecentFile)
        m_doc.Hooks().addRecentFile(target.c_str());
    SetStatusText("Project file saved successfully!");
    return TRUE;
}

BOOL CDocProject::AutosaveProject(const char *path)
{
    if (!path || !*path)
        return FALSE;
    CBusyCursor busy;
    std::vector<uint8_t> bytes;
    if (!CZelDoc::ProjectIo::StoreProjectBytes(m_doc, bytes))
        return FALSE;
    return WriteFileSafely(path, bytes.data(), bytes.size()) ? TRUE : FALSE;
}

BOOL CDocProject::IsProjectModified() const
{
    return m_doc.m_vectors.IsModified() || m_doc.m_georef.IsModified();
}

BOOL CDocProject::AskSaveProject()
{
    if (!IsProjectModified())
        return TRUE;
    const Answer answer = Ui().AskYesNoCancel("Save modified data?", Answer::No);
    if (answer == Answer::No)
        return TRUE;
    if (answer != Answer::Yes)
        return FALSE;
    if (!m_doc.m_settings.m_projectPath.empty()) {
        const std::string target = m_doc.m_settings.m_projectPath;
        return SaveProject(target.c_str());
    }
    std::string proposal = "*.prj";
    if (m_doc.m_raster.m_image.pixels) {
        CFilePath p(m_doc.m_settings.m_imagePath);
        p.SetExtension("prj");
        proposal = p.GetFullPath();
    }
    const std::string chosen = Ui().ChooseSaveFile("Save Project", kProjectFilter, proposal);
    if (chosen.empty())
        return FALSE;
    return SaveProject(WithProjectExtension(chosen).c_str());
}

BOOL CDocProject::SaveProjectCommand()
{
    // Asked once, before the name: declining saves nothing at all.
    if (!m_doc.SaveImageFirst("the project"))
        return FALSE;
    if (m_doc.m_settings.m_projectPath.empty() || !IsRegularFile(m_doc.m_settings.m_projectPath))
        return SaveProjectAsCommand();
    const std::string target = m_doc.m_settings.m_projectPath;
    if (SaveProject(target.c_str()))
        return TRUE;
    return SaveProjectAsCommand();
}

BOOL CDocProject::SaveProjectAsCommand()
{
    if (!m_doc.SaveImageFirst("the project"))
        return FALSE;
    std::string proposal = m_doc.m_settings.m_projectPath;
    if (proposal.empty() && m_doc.m_raster.m_image.pixels)
        proposal = m_doc.m_settings.m_imagePath;
    if (!proposal.empty()) {
        CFilePath p(proposal);
        p.SetExtension("");
        proposal = p.GetFullPath();
    }
    const std::string chosen = Ui().ChooseSaveFile("Save Project As", kProjectFilter, proposal);
    if (chosen.empty())
        return FALSE;
    if (SaveProject(WithProjectExtension(chosen).c_str()))
        return TRUE;
    Ui().Message("Error saving project file.", MsgIcon::Error);
    return FALSE;
}

BOOL CZelDoc::OpenProject(const char *path)
{
    const bool header = Project().ProjectPeekHeader(path) != FALSE;
    // The image named in the header; when it has moved, a copy beside the
    // project, else the one the user points to.
    std::string imageRead;
    if (header && !m_settings.m_imagePath.empty()) {
        std::string image = m_settings.m_imagePath;
        if (!IsRegularFile(image)) {
            const CFilePath stored(image);
            const CFilePath beside(CFilePath(path).GetDriveDir().c_str(), stored.GetFileName().c_str());
            if (IsRegularFile(beside.GetFullPath()))
                image = beside.GetFullPath();
            else
                image = Ui().ChooseOpenFile("Open", kImageFilter, stored.GetFileName());
        }
        m_settings.m_imagePath = image;
        if (!image.empty()) {
            if (ReadImageFile(image.c_str()))
                imageRead = image;
            else
                Report("Error reading image.", MsgIcon::Warning);
        }
    }
    if (!Project().ProjectReadArchive(path)) {
        if (!m_quiet)
            Report("Error reading project file.", MsgIcon::Warning);
        return FALSE;
    }
    // The project read its stored image path again; the document keeps
    // the one its image really came from.
    if (!imageRead.empty())
        m_settings.m_imagePath = imageRead;
    return TRUE;
}
