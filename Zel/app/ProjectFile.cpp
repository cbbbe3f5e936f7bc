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

#include "platform/AsciiText.h"
#include "platform/FilePath.h"
#include "platform/UiHelpers.h"
#include "platform/SafeFile.h"
#include "formats/ProjectionFile.h"
#include "raster/ColourFeatures.h"

namespace {

// The chooser takes the default extension from the first pattern, in its
// case: a name typed without one becomes ".PRJ".
const char kProjectFilter[] = "Project File (*.PRJ) |*.PRJ||";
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

// The values of items 16 to 38 a reading fills. What an older file does
// not hold keeps the value the reading started with.
struct ProjectValues {
    COLORREF nodeColor = 0;
    COLORREF endColor = 0;
    int snapMode = 0;
    BOOL autoTrace = TRUE;
    int spareInt = 0;
    int snapDistance = 0;
    BOOL decimalIds = TRUE;
    CColorFeatureArray colourFeatures;
    std::string coordSys;
};

// The lists a reading fills and a writing stores, in the document or in
// the scratch lists of the check that precedes the document's own reading.
struct ProjectLists {
    CChainList &lines;
    CPtList &points;
    CControlPtList &controlPts;
    CBoxList &textBlocks;
    CBoxList &symbols;
    CCharList &chars;
    CNoteList &notes;
    CTfw &tfw;
    CChainList &hiddenLines;
    CPtList &hiddenPoints;
    CNoteList &hiddenNotes;
    CLayerList &layers;
};

// The lists in the order the file holds them, read or written by the
// archive's direction.
void SerializeLists(CArchive &ar, const ProjectLists &t)
{
    t.lines.Serialize(ar);
    t.points.Serialize(ar);
    t.controlPts.Serialize(ar);
    t.textBlocks.Serialize(ar);
    t.symbols.Serialize(ar);
    t.chars.Serialize(ar);
    t.notes.Serialize(ar);
    t.tfw.Serialize(ar);
    t.hiddenLines.Serialize(ar);
    t.hiddenPoints.Serialize(ar);
    t.hiddenNotes.Serialize(ar);
    t.layers.Serialize(ar);
}

// The check's scratch lists and values.
struct ScratchProject {
    ProjectValues values;
    CChainList lines;
    CPtList points;
    CControlPtList controlPts;
    CBoxList textBlocks;
    CBoxList symbols;
    CCharList chars;
    CNoteList notes;
    CTfw tfw;
    CChainList hiddenLines;
    CPtList hiddenPoints;
    CNoteList hiddenNotes;
    CLayerList layers;
    ProjectLists Lists()
    {
        return ProjectLists{lines, points, controlPts, textBlocks, symbols, chars, notes, tfw,
                            hiddenLines, hiddenPoints, hiddenNotes, layers};
    }
};

// The document's lists, each through its edit scope for as long as a
// reading or a writing lasts. The steps count nothing: the reading counts
// the document's change itself, and a writing frees nothing.
struct DocumentLists {
    explicit DocumentLists(CZelDoc &doc)
        : lines(doc.Vectors().EditLines(kStep)), points(doc.Vectors().EditPoints(kStep)),
          controlPts(doc.Georef().EditControlPoints(kStep)), textBlocks(doc.Vectors().EditTextBlocks(kStep)),
          symbols(doc.Vectors().EditSymbols(kStep)), chars(doc.Vectors().EditCharacters(kStep)),
          notes(doc.Vectors().EditNotes(kStep)), tfw(doc.Georef().EditWorldFile(kStep)),
          hiddenLines(doc.Vectors().EditLines(kStep, OnLayers::Hidden)),
          hiddenPoints(doc.Vectors().EditPoints(kStep, OnLayers::Hidden)),
          hiddenNotes(doc.Vectors().EditNotes(kStep, OnLayers::Hidden)), layers(doc.Vectors().EditLayers(kStep))
    {
    }
    ProjectLists Lists()
    {
        return ProjectLists{*lines, *points, *controlPts, *textBlocks, *symbols, *chars, *notes, *tfw,
                            *hiddenLines, *hiddenPoints, *hiddenNotes, *layers};
    }
    static constexpr DocEditCount kStep = DocEditCount::NotCounted;
    CDocEdit<CChainList> lines;
    CDocEdit<CPtList> points;
    CDocEdit<CControlPtList> controlPts;
    CDocEdit<CBoxList> textBlocks;
    CDocEdit<CBoxList> symbols;
    CDocEdit<CCharList> chars;
    CDocEdit<CNoteList> notes;
    CDocEdit<CTfw> tfw;
    CDocEdit<CChainList> hiddenLines;
    CDocEdit<CPtList> hiddenPoints;
    CDocEdit<CNoteList> hiddenNotes;
    CDocEdit<CLayerList> layers;
};

// The document's values as a reading starts from them, and as a writing
// stores them.
ProjectValues ValuesOf(const CZelDoc &doc)
{
    const CDocSettings &s = doc.Settings();
    ProjectValues v;
    v.nodeColor = s.nodeColor;
    v.endColor = s.endColor;
    v.snapMode = s.snapMode;
    v.autoTrace = s.autoTrace;
    v.spareInt = s.spareInt;
    v.snapDistance = s.snapDistance;
    v.decimalIds = s.decimalIds;
    v.colourFeatures = doc.Raster().Thresholds().colourFeatures;
    v.coordSys = doc.Georef().CoordSys();
    return v;
}

// The values a reading filled become the document's.
void TakeValues(CZelDoc &doc, const ProjectValues &v)
{
    CDocSettings &s = doc.Settings();
    s.nodeColor = v.nodeColor;
    s.endColor = v.endColor;
    s.snapMode = v.snapMode;
    s.autoTrace = v.autoTrace;
    s.spareInt = v.spareInt;
    s.snapDistance = v.snapDistance;
    s.decimalIds = v.decimalIds;
    doc.Raster().EditThresholds()->colourFeatures = v.colourFeatures;
    doc.Georef().SetCoordSys(v.coordSys);
}

// The nine paths in file order.
std::string *const *PathsOf(CDocSettings &s, std::string *(&out)[9])
{
    std::string *const paths[9] = {&s.vectorPath,  &s.pointPath,  &s.controlPointPath,
                                   &s.imagePath,   &s.projectPath, &s.sparePath1,
                                   &s.sparePath2,  &s.attributePath, &s.worldFilePath};
    for (int i = 0; i < 9; i++)
        out[i] = paths[i];
    return out;
}

// The steps of reading and writing the project.
struct ProjectIo {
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

    // The header's items but the version, which the project keeps itself.
    static void ApplyHeader(const ProjectHeader &h, CZelDoc &doc, bool withMappingMethod)
    {
        doc.SetWorkspace(h.workspace);
        doc.Settings().secondRect = h.secondRect;
        doc.Settings().smoothTolerance = h.tolerance;
        CThresholdSettings thresholds = doc.Raster().Thresholds();
        thresholds.greyLow = h.greyLow;
        thresholds.greyHigh = h.greyHigh;
        *doc.Raster().EditThresholds() = thresholds;
        std::string *paths[9];
        PathsOf(doc.Settings(), paths);
        for (int i = 0; i < 9; i++)
            *paths[i] = h.paths[i];
        if (withMappingMethod)
            doc.Settings().mappingMethod = h.mappingMethod;
    }

    static bool IsNewer(int32_t version) { return static_cast<uint32_t>(version) > static_cast<uint32_t>(kProjectVersion); }

    // False for a file newer than this program writes; the user is told either
    // way when the version is outside what it reads fully.
    static bool CheckVersion(int32_t version)
    {
        const uint32_t v = static_cast<uint32_t>(version);
        if (IsNewer(version)) {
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
    static void LoadBody(CArchive &ar, uint32_t version, ProjectValues &v, const ProjectLists &t)
    {
        if (version >= kVersionNodeColours) {
            v.nodeColor = static_cast<COLORREF>(ReadInt(ar));
            v.endColor = static_cast<COLORREF>(ReadInt(ar));
        }
        if (version >= kVersionLists) {
            SerializeLists(ar, t);
        }
        if (version >= kVersionIdColours) {
            LoadIdColorBlock(ar, t.lines.m_idColors);
            LoadIdColorBlock(ar, t.points.m_idColors);
        }
        if (version >= kVersionEditing) {
            ReadInt(ar); // the snap mode, repeated below
            v.autoTrace = ReadInt(ar);
            v.spareInt = ReadInt(ar);
            v.snapMode = ReadInt(ar);
            v.snapDistance = ReadInt(ar);
        }
        if (version >= kVersionDecimalIds)
            v.decimalIds = ReadInt(ar);
        if (version >= kVersionColourFeatures)
            SerializeColorFeatures(v.colourFeatures, ar);
        if (version >= kVersionCoordSys)
            ar >> v.coordSys;
        if (version >= kVersionColumnForms) {
            t.lines.m_columnFormats = LoadColumnForms(ar, t.lines.m_columnNames.size());
            t.points.m_columnFormats = LoadColumnForms(ar, t.points.m_columnNames.size());
            t.hiddenLines.m_columnFormats = LoadColumnForms(ar, t.hiddenLines.m_columnNames.size());
            t.hiddenPoints.m_columnFormats = LoadColumnForms(ar, t.hiddenPoints.m_columnNames.size());
        }
    }

    // The body into the document: its lists through their scopes, its
    // values from what it has.
    static void LoadBody(CArchive &ar, uint32_t version, CZelDoc &doc)
    {
        ProjectValues values = ValuesOf(doc);
        {
            DocumentLists lists(doc);
            LoadBody(ar, version, values, lists.Lists());
        }
        TakeValues(doc, values);
    }

    static void StoreProject(CArchive &ar, CZelDoc &doc)
    {
        const CDocSettings &s = doc.Settings();
        const CThresholdSettings &thresholds = doc.Raster().Thresholds();
        WriteRect(ar, doc.Workspace());
        WriteRect(ar, doc.Settings().secondRect);
        const uint32_t grey =
            (static_cast<uint32_t>(thresholds.greyLow) << 16) + static_cast<uint32_t>(thresholds.greyHigh);
        ar << static_cast<int32_t>(kProjectVersion) << s.smoothTolerance << static_cast<int32_t>(grey);
        std::string *paths[9];
        PathsOf(doc.Settings(), paths);
        for (std::string *p : paths)
            ar << *p;
        ar << static_cast<uint16_t>(static_cast<uint32_t>(s.mappingMethod) & 0xFFFFu);
        ar << static_cast<int32_t>(s.nodeColor) << static_cast<int32_t>(s.endColor);
        DocumentLists lists(doc);
        const ProjectLists t = lists.Lists();
        SerializeLists(ar, t);
        t.lines.m_idColors.SerializeRanges(ar);
        t.points.m_idColors.SerializeRanges(ar);
        ar << static_cast<int32_t>(s.snapMode) << static_cast<int32_t>(s.autoTrace) << static_cast<int32_t>(s.spareInt)
           << static_cast<int32_t>(s.snapMode) << static_cast<int32_t>(s.snapDistance)
           << static_cast<int32_t>(s.decimalIds);
        ProjectValues values = ValuesOf(doc);
        SerializeColorFeatures(values.colourFeatures, ar);
        ar << doc.Georef().CoordSys();
        StoreColumnForms(ar, t.lines.m_columnFormats, t.lines.m_columnNames.size());
        StoreColumnForms(ar, t.points.m_columnFormats, t.points.m_columnNames.size());
        StoreColumnForms(ar, t.hiddenLines.m_columnFormats, t.hiddenLines.m_columnNames.size());
        StoreColumnForms(ar, t.hiddenPoints.m_columnFormats, t.hiddenPoints.m_columnNames.size());
    }

    // The project written into a sink (a file, a fingerprint). False when
    // it cannot be put together (memory) or the sink refused it.
    static bool StoreProjectInto(CArchiveSink &sink, const CZelDoc &doc)
    {
        try {
            CArchive ar(sink);
            StoreProject(ar, const_cast<CZelDoc &>(doc)); // stores, changes nothing
            ar.Flush();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }
};

// A file's stream as an archive's sink, which also takes the fingerprint
// of what it writes: what the file holds when it is complete.
class CProjectFileSink : public CArchiveSink {
public:
    explicit CProjectFileSink(FILE *fp) : m_fp(fp) {}
    void Put(const void *p, size_t n) override
    {
        m_print.Put(p, n);
        std::fwrite(p, 1, n, m_fp); // a failure stays on the stream for Commit
    }
    std::uint64_t Fingerprint() const { return m_print.Value(); }

private:
    FILE *m_fp;
    CFingerprint m_print;
};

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
// not be completed. write puts the new bytes on the stream it is given,
// false when it could not put them together.
bool ReplaceProjectFile(const std::string &target, const std::function<bool(FILE *)> &write)
{
    SafeFileWriter out(target);
    if (!out.IsOpen() || !write(out.Stream()))
        return false;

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
bool HoldsCoordinateSystem(const std::string &path)
{
    if (!IsRegularFile(path))
        return false;
    FilePtr fp(std::fopen(path.c_str(), "rb"));
    if (!fp)
        return false; // the reader or writer says why it cannot open it
    char head[256];
    const size_t n = std::fread(head, 1, sizeof head, fp.get());
    return n > 0 && LooksLikeProjectionText(std::string(head, n));
}

std::string CoordinateSystemAt(const std::string &target)
{
    if (!HoldsCoordinateSystem(target))
        return std::string();
    return target + " holds a coordinate system (the .prj of a shapefile or grid), not a project; the project is "
                    "not saved over it. Save the project under another name.";
}

// A project is named ".PRJ", in upper case, as the batch run names
// projects, so that it is never the ".prj" of a shapefile or grid of the
// same name: a chosen name without extension or with ".prj" in any case
// gets ".PRJ", and any other extension has ".PRJ" added, so that the file
// opens as a project.
std::string WithProjectExtension(const std::string &path)
{
    CFilePath p(path);
    if (!p.Extension().empty() && AsciiUpper(p.Extension()) != ".PRJ")
        return path + ".PRJ";
    p.SetExtension("PRJ");
    return p.GetFullPath();
}

} // namespace

void CDocProject::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ProjectIo::StoreProject(ar, m_doc);
        TransferDone();
        return;
    }
    const ProjectHeader header = ProjectIo::ReadHeader(ar);
    if (!ProjectIo::CheckVersion(header.version))
        return; // nothing taken from a newer file
    ProjectIo::ApplyHeader(header, m_doc, true);
    m_fileVersion = header.version;
    ProjectIo::LoadBody(ar, static_cast<uint32_t>(header.version), m_doc);
    TransferDone();
}

void CDocProject::TransferDone()
{
    m_fileVersion = 3;
    NoteSaved();
}

void CDocProject::NoteSaved()
{
    m_saved.Take([this](CArchive &ar) { ProjectIo::StoreProject(ar, m_doc); });
}

BOOL CDocProject::IsProjectModified() const
{
    // Storing changes nothing in the document, though the parts' writers,
    // which also read, are not const.
    CZelDoc &doc = const_cast<CZelDoc &>(m_doc);
    return m_saved.Differs([&doc](CArchive &ar) { ProjectIo::StoreProject(ar, doc); }) ? TRUE : FALSE;
}

BOOL CDocProject::ProjectReadArchive(const char *path)
{
    const std::string source = path ? std::string(path) : m_doc.Settings().projectPath;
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
        const ProjectHeader header = ProjectIo::ReadHeader(ar);
        if (ProjectIo::IsNewer(header.version)) {
            // A newer layout adds to this program's: a file that ends inside
            // the part this program knows is cut short, which is what to
            // say of it (where it ends); what else a newer file holds is
            // for the newer program to judge.
            try {
                auto known = std::make_unique<ScratchProject>();
                ProjectIo::LoadBody(ar, static_cast<uint32_t>(kProjectVersion), known->values, known->Lists());
            } catch (const CArchiveException &e) {
                if (e.m_cause == CArchiveException::endOfFile)
                    throw;
            }
        }
        if (!ProjectIo::CheckVersion(header.version))
            return;
        auto scratch = std::make_unique<ScratchProject>();
        ProjectIo::LoadBody(ar, static_cast<uint32_t>(header.version), scratch->values, scratch->Lists());
        readable = true;
    });
    if (!checked || !readable)
        return FALSE;

    m_doc.NoteChange();
    const bool read = GuardedRead([&] {
        CArchive ar(std::move(bytes));
        const ProjectHeader header = ProjectIo::ReadHeader(ar);
        ProjectIo::ApplyHeader(header, m_doc, true);
        m_fileVersion = header.version;
        ProjectIo::LoadBody(ar, static_cast<uint32_t>(header.version), m_doc);
    });
    if (!read)
        return FALSE; // only memory can fail here, the file having read once

    m_doc.Vectors().EditLayers(DocEditCount::NotCounted)->MakeIdsUnique();
    m_doc.Settings().projectPath = source;
    // Lines of fewer than 2 points are dropped: they were nothing to draw,
    // export or keep, so the project read is the project without them.
    RemoveLinesCriteria degenerate;
    degenerate.low = 0;
    degenerate.high = 1;
    degenerate.mode = 1;
    m_doc.Vectors().EditLines(DocEditCount::NotCounted)->RemoveChains(degenerate);
    TransferDone();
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
                header = ProjectIo::ReadHeader(ar);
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
        m_doc.Settings().projectPath = source;
        ProjectIo::ApplyHeader(header, m_doc, false);
        m_fileVersion = header.version;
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

namespace {

const char kCannotSaveProject[] = "Can not save project.";

} // namespace

BOOL CDocProject::SaveProject(const char *path)
{
    const std::string target = path ? std::string(path) : m_doc.Settings().projectPath;
    if (target.empty())
        return FALSE;
    const std::string coordinateSystem = CoordinateSystemAt(target);
    if (!coordinateSystem.empty()) {
        Ui().Message(coordinateSystem, MsgIcon::Error);
        Ui().Message(kCannotSaveProject, MsgIcon::None);
        return FALSE;
    }
    // The project names the image file: never the moved lines and
    // georeference beside the pixels as they were.
    if (!m_doc.SaveImageFirst("the project", CZelDoc::ImageFit::Pixels))
        return FALSE;
    CBusyCursor busy;
    // The file names itself as the project, so the path is set before
    // writing and put back when the file could not be written.
    const std::string previousPath = m_doc.Settings().projectPath;
    m_doc.Settings().projectPath = target;
    ForgetFileError();
    std::uint64_t written = 0;
    const auto write = [this, &written](FILE *fp) {
        CProjectFileSink sink(fp);
        if (!ProjectIo::StoreProjectInto(sink, m_doc))
            return false;
        written = sink.Fingerprint();
        return true;
    };
    if (!ReplaceProjectFile(target, write)) {
        m_doc.Settings().projectPath = previousPath;
        // The file and the system's reason (a full disk, a folder that
        // cannot be written) on the line after.
        const std::string why = LastFileError();
        Ui().Message(std::string(kCannotSaveProject) + (why.empty() ? std::string() : "\n" + why), MsgIcon::None);
        return FALSE;
    }
    m_fileVersion = 3;
    m_saved.Take(written);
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
    SafeFileWriter out(path);
    if (!out.IsOpen())
        return FALSE;
    CProjectFileSink sink(out.Stream());
    if (!ProjectIo::StoreProjectInto(sink, m_doc))
        return FALSE; // the writer removes its temporary file
    return out.Commit() ? TRUE : FALSE;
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
    if (!m_doc.Settings().projectPath.empty()) {
        const std::string target = m_doc.Settings().projectPath;
        return SaveProject(target.c_str());
    }
    std::string proposal = "*.prj";
    if (m_doc.Raster().HasImage()) {
        CFilePath p(m_doc.Settings().imagePath);
        p.SetExtension("PRJ");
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
    if (!m_doc.SaveImageFirst("the project", CZelDoc::ImageFit::Pixels))
        return FALSE;
    if (m_doc.Settings().projectPath.empty() || !IsRegularFile(m_doc.Settings().projectPath))
        return SaveProjectAsCommand();
    const std::string target = m_doc.Settings().projectPath;
    if (SaveProject(target.c_str()))
        return TRUE;
    return SaveProjectAsCommand();
}

BOOL CDocProject::SaveProjectAsCommand()
{
    if (!m_doc.SaveImageFirst("the project", CZelDoc::ImageFit::Pixels))
        return FALSE;
    std::string proposal = m_doc.Settings().projectPath;
    if (proposal.empty() && m_doc.Raster().HasImage())
        proposal = m_doc.Settings().imagePath;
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
    // The coordinate system of a shapefile or grid is no project, whatever
    // the case of its name.
    if (path && HoldsCoordinateSystem(path)) {
        Report(std::string(path) + " holds a coordinate system (the .prj of a shapefile or grid), not a project.",
               MsgIcon::Error);
        return FALSE;
    }
    const bool header = Project().ProjectPeekHeader(path) != FALSE;
    // The header names the project where it was saved.
    const std::string savedAt = m_settings.projectPath;
    // The image named in the header; when it has moved, a copy beside the
    // project, else the one the user points to. A project copied or moved
    // with the image that lay beside it takes the copy beside it, so that
    // its saves and exports go to the copy, never to the folder it came
    // from.
    std::string imageRead;
    if (header && !m_settings.imagePath.empty()) {
        std::string image = m_settings.imagePath;
        const CFilePath stored(image);
        const CFilePath beside(CFilePath(path).GetDriveDir().c_str(), stored.GetFileName().c_str());
        const bool movedWithImage = !savedAt.empty() && savedAt != path && !IsSameFile(savedAt, path) &&
                                    CFilePath(savedAt).GetDriveDir() == stored.GetDriveDir() &&
                                    IsRegularFile(beside.GetFullPath());
        if (movedWithImage) {
            image = beside.GetFullPath();
        } else if (!IsRegularFile(image)) {
            if (IsRegularFile(beside.GetFullPath()))
                image = beside.GetFullPath();
            else
                image = Ui().ChooseOpenFile("Open", kImageFilter, stored.GetFileName());
        }
        m_settings.imagePath = image;
        if (!image.empty()) {
            if (ReadImageFile(image.c_str()))
                imageRead = image;
            else
                Report("Error reading image.", MsgIcon::Warning);
        }
    }
    // A header that could not be read has given its reason; the whole
    // file would only give it again.
    if (!header || !Project().ProjectReadArchive(path)) {
        if (!m_quiet)
            Report("Error reading project file.", MsgIcon::Warning);
        return FALSE;
    }
    // The project read its stored image path again; the document keeps
    // the one its image really came from.
    if (!imageRead.empty())
        m_settings.imagePath = imageRead;
    return TRUE;
}
