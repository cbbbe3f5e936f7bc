/*
 * Each command settles its question or file name through Ui() first and touches the document only
 * after a Yes or a non-empty path. Work then goes to the list objects behind doc.Vectors(): the
 * deletions call their delete methods, the loads and saves their readers and writers. Layer
 * loading is the exception, since it looks at the file's first line to pick between two readers.
 * The notes commands first ask the georeference whether the file's coordinates need mapping. The
 * two proposal functions at the end give the notes, character and text block choosers their
 * starting names.
 */
#include "app/SideFileCommands.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/Archive.h"
#include "platform/FilePath.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

namespace {

const char kFileOpenError[] = "File open error!";
const char kLayerFilter[] = "Zel Layer Files (*.lay) |*.lay|All Files (*.*)|*.*||";
const char kNotesFilter[] = "Notes Files (*.nts) |*.nts||";
const char kOcrFilter[] = "OCR Files (*.ocr) |*.ocr||";
const char kBlocksFilter[] = "Text Blocks Files (*.blk) |*.blk||";

// The Run commands take an empty result as a cancelled choice, so an empty path has to stay empty
// through WithDefaultExtension.
std::string ChooseOpen(const char *filter, const std::string &initial, const char *extension)
{
    return WithDefaultExtension(Ui().ChooseOpenFile("Open", filter, initial), extension);
}

std::string ChooseSave(const char *filter, const std::string &initial, const char *extension)
{
    return WithDefaultExtension(Ui().ChooseSaveFile("Save As", filter, initial), extension);
}

// The text form starts with a line naming "LAYERS"; the archived table
// starts with a 32-bit count whose high bytes are 0 for any real table, so
// a first line of printable text holding that word is the text form.
bool LooksLikeLayerText(const std::vector<uint8_t> &bytes)
{
    std::string first;
    // A count of 5 is refused at its first byte, 05. A count of 32 starts with a space (0x20),
    // which passes, but the 00 after it is refused. A count of 10 looks like a line end and leaves
    // an empty first line, where the search finds nothing. An empty file ends the same way and so
    // goes to the archive reader.
    for (uint8_t c : bytes) {
        if (c == '\n' || c == '\r')
            break;
        if (c < 0x20 && c != '\t')
            return false;
        // The byte is unsigned, as toupper needs for values above 127. Upper-casing lets "Layers"
        // match as well.
        first.push_back(static_cast<char>(std::toupper(c)));
    }
    return first.find("LAYERS") != std::string::npos;
}

// What the question of a deletion that cannot be undone adds when it also
// takes away the undo of earlier edits of the list.
std::string DeletionQuestion(const char *question, bool dropsUndo, const char *what)
{
    std::string text = question;
    if (dropsUndo)
        text += FormatC(" The earlier edits of the %s can then no longer be undone either.", what);
    return text;
}

} // namespace

// --- Deletions ---

bool DeleteLinesCommand(CZelDoc &doc, const RECT &selection, bool dropsUndo)
{
    // IsRectEmpty is also true for a rectangle without width or height: with left 10 and right 10
    // the command works on the whole list, not on a strip.
    const bool all = IsRectEmpty(&selection) != FALSE;
    const char *question = all ? "Delete all current lines? Undo is not available."
                               : "Delete all lines within the selected region? Undo is not available.";
    if (Ui().AskYesNo(DeletionQuestion(question, dropsUndo, "lines"), Answer::No) != Answer::Yes)
        return false;
    // Created only after the Yes, so the busy cursor covers the deletion and not the wait for an
    // answer; it lasts until the return.
    CBusyCursor busy;
    if (all)
        doc.Vectors().EditLines()->DeleteAll();
    else
        doc.Vectors().EditLines()->DeleteChainsInRect(selection);
    return true;
}

bool DeletePointsCommand(CZelDoc &doc, bool dropsUndo)
{
    if (Ui().AskYesNo(DeletionQuestion("Delete all current points? Undo is not available.", dropsUndo, "points"),
                      Answer::No) != Answer::Yes)
        return false;
    doc.Vectors().EditPoints()->DeleteAll();
    return true;
}

bool DeleteTextBlocksCommand(CZelDoc &doc, const RECT &selection)
{
    const bool all = IsRectEmpty(&selection) != FALSE;
    const char *question = all ? "Clear all text block markers?" : "Clear all text block markers in the selected region?";
    if (Ui().AskYesNo(question, Answer::No) != Answer::Yes)
        return false;
    if (all)
        doc.Vectors().EditTextBlocks()->DeleteAll();
    else
        doc.Vectors().EditTextBlocks()->DeleteInRect(selection);
    return true;
}

// --- Layer files ---

bool LoadLayerFile(CZelDoc &doc, const std::string &path)
{
    // One read of the file decides its form, so the text form is never
    // handed to the archive reader, and a file that cannot be read gets the
    // command's one message.
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        Ui().Message(kFileOpenError, MsgIcon::None);
        return false;
    }
    // The bytes serve only to tell the form here. The text reader gets the path instead, together
    // with the image's resolution and the name of its unit.
    if (LooksLikeLayerText(bytes)) {
        std::string unit;
        unit = CResolutionOptions::UnitName(doc.Raster().Image().resolutionUnit);
        const float resolution = static_cast<float>(doc.Raster().Image().xResolution);
        if (!doc.Vectors().EditLayers(DocEditCount::NotCounted)->ReadLayerTextFile(path, resolution, unit)) {
            Ui().Message(kFileOpenError, MsgIcon::None);
            return false;
        }
        // Reached only after a successful read, so a failed load leaves the layer box as it was.
        // The archive branch keeps the same order.
        doc.UpdateLayerBox();
        return true;
    }
    try {
        // An archive built from bytes is read from, while the default-built one in SaveLayerFile
        // is written to; the same Serialize serves both. The move hands over the buffer, so bytes
        // must not be used after this line.
        CArchive ar(std::move(bytes));
        doc.Vectors().EditLayers(DocEditCount::NotCounted)->Serialize(ar);
    } catch (const CArchiveException &e) {
        Ui().Message(std::string("Error reading layer file (") + e.what() + ").", MsgIcon::Error);
        return false;
    } catch (const std::bad_alloc &) {
        Ui().Message("Error: out of memory.", MsgIcon::Error);
        return false;
    }
    doc.UpdateLayerBox();
    return true;
}

bool SaveLayerFile(CZelDoc &doc, const std::string &path)
{
    bool written = false;
    // The table is serialized into the archive before the path is touched. An exception from
    // Serialize therefore skips WriteToFile and leaves an existing file alone; it is reported with
    // the same message as a failed write.
    try {
        CArchive ar;
        doc.Vectors().EditLayers(DocEditCount::NotCounted)->Serialize(ar);
        written = ar.WriteToFile(path);
    } catch (const std::exception &) {
        written = false;
    }
    if (!written)
        Ui().Message(kFileOpenError, MsgIcon::None);
    return written;
}

bool RunLoadLayersCommand(CZelDoc &doc)
{
    const std::string path = ChooseOpen(kLayerFilter, std::string(), "lay");
    return !path.empty() && LoadLayerFile(doc, path);
}

bool RunSaveLayersCommand(CZelDoc &doc)
{
    const std::string path = ChooseSave(kLayerFilter, std::string(), "lay");
    return !path.empty() && SaveLayerFile(doc, path);
}

// --- Notes ---

bool MappedNotesCoefficients(const CZelDoc &doc, double xCoef[4], double yCoef[4])
{
    // The identity is stored before any test, so the caller's arrays hold usable values even when
    // the function returns false.
    const double xIdentity[4] = {1, 0, 0, 0}, yIdentity[4] = {0, 1, 0, 0};
    std::copy(xIdentity, xIdentity + 4, xCoef);
    std::copy(yIdentity, yIdentity + 4, yCoef);
    const bool tfw = doc.Georef().WorldFile().IsPresent();
    // Without a world file, 0 to 2 control points mean pixel coordinates and 3 are enough for
    // mapping. When both sources exist, the world file is used and the control points are not
    // looked at.
    if (!tfw && doc.Georef().ControlPoints().GetCount() <= 2)
        return false;
    const BOOL fitted = tfw ? doc.Georef().WorldFile().GetAffine4(xCoef, yCoef, TRUE)
                            : doc.Georef().ControlPoints().FitTransform(xCoef, yCoef, kTransformBilinear, TRUE);
    if (!fitted) {
        // A failed fit leaves the records undefined; the identity reads the
        // file's values as pixels rather than as garbage.
        std::copy(xIdentity, xIdentity + 4, xCoef);
        std::copy(yIdentity, yIdentity + 4, yCoef);
    }
    // True even after a failed fit: the result tells which reader to use, not whether the fit
    // worked.
    return true;
}

bool LoadNotesFile(CZelDoc &doc, const std::string &path)
{
    double xCoef[4], yCoef[4];
    BOOL read;
    // The call both picks the reader and fills the coefficients, which only the mapped reader
    // receives.
    if (MappedNotesCoefficients(doc, xCoef, yCoef)) {
        read = doc.Vectors().EditNotes()->ReadNtsFileMapped(path.c_str(), xCoef, yCoef);
    } else {
        read = doc.Vectors().EditNotes()->ReadNtsFile(path.c_str());
        if (!read)
            Ui().Message("Can not load notes file.", MsgIcon::Error);
    }
    return read != FALSE;
}

bool RunLoadNotesCommand(CZelDoc &doc)
{
    const std::string path =
        ChooseOpen(kNotesFilter, ProposedSideFileLoadName(doc, doc.Vectors().Notes().m_path, "nts"), "nts");
    if (path.empty())
        return false;
    LoadNotesFile(doc, path);
    // What was read before a failure stays, so the overlay shows it.
    return true;
}

bool RunSaveNotesCommand(CZelDoc &doc)
{
    const std::string path =
        ChooseSave(kNotesFilter, ProposedSideFileSaveName(doc, doc.Vectors().Notes().m_path), "nts");
    if (path.empty())
        return false;
    // Like the other saves here, this goes through an Edit accessor but passes NotCounted, unlike
    // the notes load, which uses the accessor's default.
    if (!doc.Vectors().EditNotes(DocEditCount::NotCounted)->WriteNtsFile(path.c_str())) {
        Ui().Message("Can not save notes file.", MsgIcon::Error);
        return false;
    }
    return true;
}

// --- Trained characters and text blocks ---

bool RunLoadOcrCommand(CZelDoc &doc)
{
    const std::string path =
        ChooseOpen(kOcrFilter, ProposedSideFileLoadName(doc, doc.Vectors().Characters().m_path, "ocr"), "ocr");
    if (path.empty())
        return false;
    // A failed read returns false here, whereas the notes and text block loads return true once a
    // file has been chosen.
    if (!doc.Vectors().EditCharacters(DocEditCount::NotCounted)->ReadOcrFile(path.c_str())) {
        Ui().Message("Can not load OCR file.", MsgIcon::Error);
        return false;
    }
    return true;
}

bool RunSaveOcrCommand(CZelDoc &doc)
{
    const std::string path =
        ChooseSave(kOcrFilter, ProposedSideFileSaveName(doc, doc.Vectors().Characters().m_path), "ocr");
    if (path.empty())
        return false;
    if (!doc.Vectors().EditCharacters(DocEditCount::NotCounted)->WriteOcrFile(path.c_str())) {
        Ui().Message("Can not save OCR file.", MsgIcon::Error);
        return false;
    }
    return true;
}

bool RunLoadTextBlocksCommand(CZelDoc &doc)
{
    const std::string path =
        ChooseOpen(kBlocksFilter, ProposedSideFileLoadName(doc, doc.Vectors().TextBlocks().m_path, "blk"), "blk");
    if (path.empty())
        return false;
    // The result of the read decides only the message; the command returns true either way.
    if (!doc.Vectors().EditTextBlocks()->ReadBlkFile(path.c_str()))
        Ui().Message("Can not load text blocks file.", MsgIcon::Error);
    return true;
}

bool RunSaveTextBlocksCommand(CZelDoc &doc)
{
    const std::string path =
        ChooseSave(kBlocksFilter, ProposedSideFileSaveName(doc, doc.Vectors().TextBlocks().m_path), "blk");
    if (path.empty())
        return false;
    if (!doc.Vectors().EditTextBlocks(DocEditCount::NotCounted)->WriteBlkFile(path.c_str())) {
        Ui().Message("Can not save text blocks file.", MsgIcon::Error);
        return false;
    }
    return true;
}

std::string ProposedSideFileLoadName(const CZelDoc &doc, const std::string &listPath, const char *extension)
{
    // The list's own path is returned whole, extension included, so the extension argument matters
    // only for the two fallbacks below.
    if (!listPath.empty())
        return listPath;
    // Needs both loaded pixels and a path, since an image may have no file name. With the image
    // "map.tif" and the extension "nts" the proposal is "map.nts"; without an image it is "*.nts".
    if (doc.Raster().Image().pixels && !doc.Settings().imagePath.empty())
        return WithExtension(doc.Settings().imagePath, extension);
    return std::string("*.") + extension;
}

std::string ProposedSideFileSaveName(const CZelDoc &doc, const std::string &listPath)
{
    // A list read from "map.nts" is proposed as "map". ChooseSave passes the chosen name through
    // WithDefaultExtension, which is where the extension comes back.
    if (!listPath.empty())
        return WithExtension(listPath, "");
    if (doc.Raster().Image().pixels && !doc.Settings().imagePath.empty())
        return WithExtension(doc.Settings().imagePath, "");
    return std::string();
}
