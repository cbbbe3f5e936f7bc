#include "app/ScriptEngine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "app/ImageCommands.h"
#include "app/MacroList.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "formats/ProjectionFile.h"
#include "georef/GeoTiffGeoref.h"
#include "platform/FilePath.h"
#include "platform/RunInputs.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/ColourFeatures.h"
#include "raster/ImageConvert.h"
#include "raster/ImageDlgModels.h"
#include "raster/ImageGeometry.h"
#include "raster/ImageFile.h"
#include "raster/TiffFile.h"
#include "platform/AsciiText.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<std::string> SplitWords(const std::string &s)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (IsBlank(s[i]) || s[i] == '\r'))
            i++;
        const size_t start = i;
        while (i < s.size() && !IsBlank(s[i]) && s[i] != '\r')
            i++;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

std::string SkipBlanks(const std::string &s)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        i++;
    return s.substr(i);
}

// The argument of a rest-of-line command: the line without its leading
// blanks and its first n characters (where the command word stands), then
// without the blanks before the argument unless asked to keep them.
std::string RestOfLine(const std::string &line, size_t n, bool keepBlanks = false)
{
    const std::string s = SkipBlanks(line);
    const std::string rest = n < s.size() ? s.substr(n) : std::string();
    return keepBlanks ? rest : SkipBlanks(rest);
}

bool Found(const std::string &upper, const char *word)
{
    return upper.find(word) != std::string::npos;
}

bool FoundAfterStart(const std::string &upper, const char *word)
{
    const size_t at = upper.find(word);
    return at != std::string::npos && at > 0;
}

// The services in force, passed through, noting whether a message was
// given (a failed line that gave none still owes its reason).
class ReasonWatch : public PassThroughUiServices {
public:
    ReasonWatch() : PassThroughUiServices(Ui()) {}
    bool Reported() const { return m_reported; }

    void Message(const std::string &text, MsgIcon icon, const std::string &caption) override
    {
        m_reported = true;
        PassThroughUiServices::Message(text, icon, caption);
    }

private:
    bool m_reported = false;
};

// A line that cannot do what it asks says why, after its command's word;
// the batch logs put the reason on the line after the failed one.
BOOL Refuse(const ScriptLine &l, const std::string &why)
{
    Ui().Message(std::string(GetScriptCommandInfo(l.command).word) + ": " + why, MsgIcon::Error);
    return FALSE;
}

// Arguments missing or not of their form: the reason shows the form.
BOOL BadArguments(const ScriptLine &l, const std::string &what)
{
    return Refuse(l, what + "; it is written " + GetScriptCommandInfo(l.command).syntax + ".");
}

// What the document holds, in the words of Image > Information.
std::string ImageKind(const CRasterImage &image)
{
    return image.pixels ? "an image of type " + CImageInfoDlgModel::TypeText(image) : std::string("no image");
}

BOOL WrongImageKind(const ScriptLine &l, const CRasterImage &image, const char *works)
{
    return Refuse(l, std::string("it works on ") + works + ", and the document holds " + ImageKind(image) + ".");
}

// A colour or palette image is made binary by a threshold the script set:
// the stored range (taken with UserThresh) or colour features for a
// colour image, picked colours for a palette; a palette's class outlines
// need none. Without one, the lines would follow the colour of the
// sheet's corner pixel rather than the ink, so the line is refused, as a
// batch run refuses such images. Why, "" when a threshold is set.
std::string WhyNoThreshold(const CRasterImage &image, const CThresholdSettings &t, const VectorizeParams &p)
{
    if (!image.pixels || image.IsGrey() || image.IsBilevel())
        return std::string();
    if (image.IsRGB()) {
        // The colour ranges are the threshold dialog's; a script sets none,
        // and ranges that take every colour take the paper too.
        const ThresholdRanges &r = t.ranges;
        const bool ranges = r.invert != 0 || r.redLow > 0 || r.redHigh < 255 || r.greenLow > 0 || r.greenHigh < 255 ||
                            r.blueLow > 0 || r.blueHigh < 255;
        if ((p.useStoredThreshold && t.greyHigh != 0 && ranges) || !t.colourFeatures.empty())
            return std::string();
        return "the document holds " + ImageKind(image) +
               ", and the script set no threshold for it: load colour features with LoadColorFeature, or convert "
               "the image with ImageConvert GreyScale first.";
    }
    if (!t.selectedClasses.empty() ||
        (p.mode == TraceMode::Outline && image.bitsPerSample == 8 && image.planes == 1 && image.kind > 2))
        return std::string();
    return "the document holds " + ImageKind(image) +
           ", and the script picked none of its colours: pick the ink's with ImagePickColor (or convert the image "
           "with ImageConvert GreyScale).";
}

// Formatted scanning of a line field by field: 's' a blank-delimited word of
// at most width characters (a longer word is taken cut and ends the scan),
// 'd' an integer, 'f' a real number. The number of fields filled.
struct ScanField {
    char kind;
    void *out;
    size_t width = 63;
};

int ScanFields(const std::string &line, std::initializer_list<ScanField> fields)
{
    const char *p = line.c_str();
    int filled = 0;
    for (const ScanField &f : fields) {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            p++;
        if (!*p)
            break;
        if (f.kind == 's') {
            std::string word;
            while (*p && !std::isspace(static_cast<unsigned char>(*p)) && word.size() < f.width)
                word += *p++;
            *static_cast<std::string *>(f.out) = word;
            filled++;
            if (*p && !std::isspace(static_cast<unsigned char>(*p)))
                break;
        } else if (f.kind == 'd') {
            char *end = nullptr;
            errno = 0;
            const long v = std::strtol(p, &end, 10);
            if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
                break;
            *static_cast<int *>(f.out) = static_cast<int>(v);
            p = end;
            filled++;
        } else {
            char *end = nullptr;
            const float v = std::strtof(p, &end);
            if (end == p || !std::isfinite(v))
                break;
            *static_cast<float *>(f.out) = v;
            p = end;
            filled++;
        }
    }
    return filled;
}

// Where a file named after the image goes: beside the image, or, for an
// export of a document that has a project, beside the project (a project
// copied to another folder exports there, not beside the image it names).
enum class NamedFileGoes { BesideImage, BesideProject };

// The image path with another extension, for a file named after the
// image; empty, with the reason, when no image is open (after a failed
// OpenImage the path names the file that could not be read).
std::string ImagePathWithExtension(const CZelDoc &doc, const ScriptLine &l, const char *extension,
                                   NamedFileGoes goes = NamedFileGoes::BesideImage)
{
    if (!doc.Raster().Image().pixels || doc.Settings().imagePath.empty()) {
        Refuse(l, "no image is open, and the file is named after the image.");
        return std::string();
    }
    CFilePath path(doc.Settings().imagePath);
    const std::string &project = doc.Settings().projectPath;
    if (goes == NamedFileGoes::BesideProject && !project.empty())
        path = CFilePath(CFilePath(project).GetDriveDir().c_str(), path.GetFileName().c_str());
    path.SetExtension(extension);
    // A file of that name in another case ("scan.tfw" for "scan.TFW") is
    // the one replaced, never doubled by a second.
    const std::string target = ExistingPathOfAnyCase(path.GetFullPath());
    // An image whose name already has that extension would be replaced by
    // what is named after it.
    if (IsSameFile(target, doc.Settings().imagePath)) {
        Refuse(l, target + " is the image itself and is not replaced.");
        return std::string();
    }
    return target;
}

// A layer by name, added when the table has none of that name (null when
// no layer can be made).
CLayer *FindOrAddLayer(CZelDoc &doc, const std::string &name)
{
    CLayer *layer = doc.Vectors().EditLayers(DocEditCount::NotCounted)->FindLayerByName(name);
    if (!layer) {
        layer = doc.Vectors().EditLayers(DocEditCount::NotCounted)->AddNewLayer();
        if (layer)
            layer->m_name = name;
    }
    return layer;
}

std::string LayerNameArgument(const std::string &line, const char *fallback)
{
    std::string word, name;
    ScanFields(line, {{'s', &word}, {'s', &name, 127}});
    return name.empty() ? fallback : name;
}

BOOL ConvertImage(CZelDoc &doc, const ScriptLine &l)
{
    const CRasterImage &image = doc.Raster().Image();
    const std::string &upper = l.upper;
    if (Found(upper, "GREYSCALE") || Found(upper, "GRAYSCALE")) {
        if (image.IsRGB())
            return doc.Raster().Apply(CImageOp::RGBToGrey()) == 1;
        if (image.IsPalette())
            return doc.Raster().Apply(CImageOp::PaletteToGrey()) != 0;
        if (image.IsBilevel())
            return doc.Raster().Apply(CImageOp::ConvertBilevelToGrey()) == 1;
        if (IsGrey16(image))
            return doc.Raster().Apply(CImageOp::Grey16ToGrey8()) != 0;
        return WrongImageKind(l, image, "RGB, palette, bi-level and 16-bit grey images");
    }
    if (Found(upper, "BILEVEL")) {
        if (!image.IsGrey())
            return WrongImageKind(l, image, "grey images");
        return doc.Raster().Apply(CImageOp::GreyToBilevel(RECT{0, 0, 0, 0})) == 1;
    }
    if (Found(upper, "COLOR8")) {
        if (!image.IsRGB())
            return WrongImageKind(l, image, "RGB images");
        return doc.Raster().Apply(CImageOp::RGBToPalette()) == 1;
    }
    // An RGB image is 24-bit colour already; nothing converts to it.
    if (Found(upper, "COLOR24"))
        return image.IsRGB() ? TRUE : Refuse(l, "no image is converted to 24-bit colour, and the document holds " +
                                                    ImageKind(image) + ".");
    return BadArguments(l, "the line names no conversion");
}

BOOL ResampleImage(CZelDoc &doc, const ScriptLine &l)
{
    std::string word, direction;
    int factor = 1;
    if (ScanFields(l.text, {{'s', &word}, {'s', &direction}, {'d', &factor}}) != 3)
        return BadArguments(l, "the line names no direction and factor");
    if (factor < 2)
        factor = 2;
    const BOOL shrink = Found(l.upper, "UP") ? FALSE : TRUE;
    return doc.Raster().Apply(CImageOp::ResampleImage(shrink, factor)) == 1;
}

// The image in the format its name's extension says, as File > Save
// Image As tells them apart (never TIFF bytes under another format's
// name); TIFF with the script's own compression: CCITT G4 for 1-bit
// images, none for the others. Staged into the set that places it with
// its georeference files.
bool WriteScriptImage(const std::string &path, const CRasterImage &image, SafeFileSet &set)
{
    if (ImageSaveFormatFor(path.c_str()) != ImageSaveFormat::Tiff)
        return SaveImageFile(path.c_str(), image, CImageFileReporter(), &set) == 1;
    return WriteTiffImage(path.c_str(), &image, image.IsBilevel() ? TIFF_COMPRESS_CCITT_G4 : TIFF_COMPRESS_NONE,
                          &set) == 1;
}

BOOL SaveImage(CZelDoc &doc, const ScriptLine &l)
{
    if (!doc.Raster().Image().pixels || doc.Settings().imagePath.empty())
        return Refuse(l, "no image is open.");
    if (FoundAfterStart(l.upper, "GEOTIFF"))
        doc.Georef().SyncGeoTiffGeoreference(kGeoTiffToImage);
    if (Found(l.upper, "OVERWRITE"))
        return SaveImageOverItsFile(doc, WriteScriptImage);
    const CFilePath source(doc.Settings().imagePath);
    const std::string copy = source.GetDriveDir() + source.Title() + "_0.tif";
    return doc.WriteImageAndGeoreference(
        copy, [&](SafeFileSet &set, const CRasterImage &image) { return WriteScriptImage(copy, image, set); });
}

BOOL SaveWorldFile(CZelDoc &doc, const ScriptLine &l)
{
    const bool tab = Found(l.upper, "TAB");
    const std::string target = ImagePathWithExtension(doc, l, tab ? "TAB" : "TFW");
    if (target.empty() || !doc.SaveImageFirst(tab ? "the raster table" : "the world file"))
        return FALSE;
    if (doc.Georef().ControlPoints().GetCount() >= 3) {
        // The table names the image it registers, not itself.
        const std::string imageName = CFilePath(doc.Settings().imagePath).GetFileName();
        return doc.Georef().ControlPoints().SaveGeoreferenceFile(target.c_str(), imageName.c_str(), tab ? TRUE : FALSE,
                                                     TableCoordSys(doc.Georef()));
    }
    if (doc.Georef().WorldFile().IsPresent()) {
        // A raster table needs tie points; six world-file lines under a
        // ".TAB" name would mislead every program that reads it.
        if (tab) {
            Ui().Message("SaveWorldFile TAB: a raster table needs 3 or more control points.", MsgIcon::Error);
            return FALSE;
        }
        return doc.Georef().WorldFile().WriteWorldFile(target.c_str());
    }
    return Refuse(l, "the document has no georeference to write: neither 3 or more control points nor a world "
                     "file.");
}

BOOL ExportVector(CZelDoc &doc, const ScriptLine &l)
{
    // Every word after the command is a mapping, "Region" or the file type;
    // a word that is none of them fails the line rather than be taken for
    // a project. Without a type word the project is saved.
    const std::vector<const CVectorWriter *> writers = BatchLineWriters();
    std::vector<std::string> formatWords;
    for (const CVectorWriter *writer : writers)
        formatWords.push_back(FormatWord(*writer));
    const CVectorWriter *format = nullptr;
    bool project = false, regions = false;
    const std::vector<std::string> fields = SplitWords(l.upper);
    for (size_t i = 1; i < fields.size(); i++) {
        if (fields[i][0] == ';')
            break; // a comment after the command
        // The editor's example writes the optional word as "[Region]".
        std::string w = fields[i];
        if (w.size() > 2 && w.front() == '[' && w.back() == ']')
            w = w.substr(1, w.size() - 2);
        if (w == "BILINEAR" || w == "TRIANGULATE")
            continue;
        if (w == "REGION" || w == "REGIONS") {
            regions = true;
            continue;
        }
        const CVectorWriter *named = nullptr;
        for (size_t f = 0; f < formatWords.size(); f++)
            if (w == formatWords[f])
                named = writers[f];
        if ((named || w == "PRJ") && (format || project))
            return BadArguments(l, "the line names two file types");
        if (named) {
            format = named;
            continue;
        }
        if (w == "PRJ") {
            project = true;
            continue;
        }
        std::string known;
        for (const std::string &f : formatWords)
            known += f + ", ";
        return BadArguments(l, "\"" + fields[i] + "\" is no mapping, \"Region\" or file type (" + known + "PRJ)");
    }
    // A project opened from a file, or saved to one, is saved back to it.
    if (!format && !doc.Settings().projectPath.empty() && doc.Raster().Image().pixels)
        return doc.Project().SaveProject(doc.Settings().projectPath.c_str());
    std::string target =
        ImagePathWithExtension(doc, l, format ? FormatWord(*format).c_str() : "PRJ", NamedFileGoes::BesideProject);
    if (target.empty())
        return FALSE;
    if (!format) {
        // The shapefile's coordinate system under the lower-case name is no
        // project of another case to replace: the project takes its own.
        const std::string own = WithExtension(doc.Settings().imagePath, "PRJ");
        if (target != own) {
            FilePtr fp(OpenRegularFile(target));
            char head[256];
            const size_t n = fp ? std::fread(head, 1, sizeof head, fp.get()) : 0;
            if (n > 0 && LooksLikeProjectionText(std::string(head, n)))
                target = own;
        }
        return doc.Project().SaveProject(target.c_str());
    }
    if (!CheckGeoreferenceLoaded(doc))
        return FALSE;
    const int code = format->Id();
    const bool mapped = doc.Georef().ControlPoints().GetCount() >= 3 || doc.Georef().WorldFile().m_type != 0;
    return doc.ExportVector(target.c_str(), code, CVectorExport::BatchLines(regions ? TRUE : FALSE, mapped));
}

BOOL LoadColorFeatures(CZelDoc &doc, const ScriptLine &l)
{
    std::string word, path;
    ScanFields(l.text, {{'s', &word}, {'s', &path, 255}});
    const size_t open = path.find('"');
    if (open != std::string::npos) {
        path.erase(0, open + 1);
        const size_t close = path.find('"');
        if (close != std::string::npos)
            path.erase(close);
    }
    if (path.empty())
        return BadArguments(l, "the line names no file");
    GuardRunInput(path);
    // A failed read keeps the features there were.
    CColorFeatureArray features;
    if (!ReadColorFeatureFile(features, path))
        return FALSE;
    doc.Raster().EditThresholds()->colourFeatures = features;
    return TRUE;
}

BOOL SaveNotes(CZelDoc &doc, const ScriptLine &l)
{
    std::string target = l.argument;
    if (target.empty())
        target = ImagePathWithExtension(doc, l, "NTS", NamedFileGoes::BesideProject);
    if (target.empty())
        return FALSE;
    double x[4], y[4];
    if (doc.Georef().ControlPoints().GetCount() >= 3 && doc.Georef().FitBilinearTransform(x, y))
        return doc.Vectors().EditNotes(DocEditCount::NotCounted)->WriteNtsFileMapped(target.c_str(), x, y, 4);
    return doc.Vectors().EditNotes(DocEditCount::NotCounted)->WriteNtsFile(target.c_str());
}

// A filter of the Image menu; a refusal or failure says why.
BOOL RunFilter(CZelDoc &doc, const ScriptLine &l, ImageCommand command, const char *works)
{
    const ImageCommandResult result = RunImageCommand(doc, command);
    switch (result.outcome) {
    case ImageCommandResult::Done:
        return TRUE;
    case ImageCommandResult::Refused:
        return result.message ? Refuse(l, result.message) : WrongImageKind(l, doc.Raster().Image(), works);
    case ImageCommandResult::Stopped:
        return Refuse(l, "stopped; the image is as it was.");
    case ImageCommandResult::Failed:
        break;
    }
    return Refuse(l, result.message ? result.message : "the filter failed (not enough memory); the image is as it was.");
}

// The image commands, one operation each.
BOOL Run(CZelDoc &doc, const ScriptLine &l)
{
    const CRasterImage &image = doc.Raster().Image();
    const std::string &line = l.text;
    const std::string &upper = l.upper;
    const int command = l.command;
    std::string word;
    // All but the three that set the document's values work on pixels.
    if (!image.pixels && command != SCRIPT_IMAGE_SET_THRESH && command != SCRIPT_IMAGE_PICK_COLOR &&
        command != SCRIPT_IMAGE_SET_ROI)
        return Refuse(l, "no image is open.");
    switch (command) {
    case SCRIPT_IMAGE_ROI_CROP:
        return doc.Raster().Apply(CImageOp::CropImageByROI()) != 0;
    case SCRIPT_IMAGE_CONVERT:
        return ConvertImage(doc, l);
    case SCRIPT_IMAGE_SET_ROI: {
        RECT r{0, 0, 0, 0};
        if (ScanFields(line, {{'s', &word}, {'d', &r.left}, {'d', &r.top}, {'d', &r.right}, {'d', &r.bottom}}) != 5)
            return BadArguments(l, "the line does not hold four whole numbers");
        doc.AddROIRect(r);
        return TRUE;
    }
    case SCRIPT_IMAGE_FLIP:
        if (Found(upper, "VERT"))
            return doc.Raster().Apply(CImageOp::FlipImage(1)) != 0;
        if (Found(upper, "HOR"))
            return doc.Raster().Apply(CImageOp::FlipImage(0)) != 0;
        return BadArguments(l, "the line names no direction");
    case SCRIPT_IMAGE_WARP:
        return doc.Raster().Apply(CImageOp::WarpImage(Found(upper, "TRI") ? TRUE : FALSE, FALSE)) != 0;
    case SCRIPT_IMAGE_TRANSPOSE:
        return doc.Raster().Apply(CImageOp::TransposeImage()) == 1;
    case SCRIPT_IMAGE_NEGATE:
        return RunFilter(doc, l, ImageCommand::Negate, "any image but an RGB one");
    case SCRIPT_IMAGE_ROTATE: {
        float angle = 0.0f;
        if (ScanFields(line, {{'s', &word}, {'f', &angle}}) != 2)
            return BadArguments(l, "the line names no angle");
        return doc.Raster().Apply(CImageOp::RotateImage(angle)) == 1;
    }
    case SCRIPT_IMAGE_PICK_COLOR: {
        int value = 0;
        if (ScanFields(line, {{'s', &word}, {'d', &value}}) == 2)
            return doc.Raster().EditThresholds()->AddSelectedClass(value) != 0;
        return doc.Raster().EditThresholds()->ClearSelectedClasses() != 0;
    }
    case SCRIPT_IMAGE_DESPECKLE:
        return RunFilter(doc, l, ImageCommand::Despeckle, "bi-level, grey and RGB images");
    case SCRIPT_MAP_PIXELS: {
        int low = 0, high = 0, fill = 0;
        if (ScanFields(line, {{'s', &word}, {'d', &low}, {'d', &high}, {'d', &fill}}) != 4)
            return BadArguments(l, "the line does not hold three whole numbers");
        if (!doc.Raster().Image().IsGrey() && !doc.Raster().Image().IsPalette() && !doc.Raster().Image().IsClassified())
            return WrongImageKind(l, image, "grey, palette and classified images");
        return doc.Raster().Apply(CImageOp::MapPixelValues(low, high, fill)) != 0;
    }
    case SCRIPT_IMAGE_SMOOTH:
        // A bilevel image is dilated whatever the words.
        if (Found(upper, "MEDIAN") || image.IsBilevel())
            return RunFilter(doc, l, ImageCommand::MedianFilter, "bi-level, grey and RGB images");
        if (Found(upper, "AVERAGE"))
            return RunFilter(doc, l, ImageCommand::AverageFilter, "bi-level, 8-bit grey and RGB images");
        return BadArguments(l, "the line names no filter");
    case SCRIPT_IMAGE_CROP: {
        RECT r{0, 0, 0, 0};
        if (ScanFields(line, {{'s', &word}, {'d', &r.left}, {'d', &r.top}, {'d', &r.right}, {'d', &r.bottom}}) != 5)
            return BadArguments(l, "the line does not hold four whole numbers");
        return doc.Raster().Apply(CImageOp::CropImage(r)) != 0;
    }
    case SCRIPT_IMAGE_RESAMPLE:
        return ResampleImage(doc, l);
    case SCRIPT_IMAGE_REMOVE_BACKGROUND: {
        if (!image.IsGrey())
            return WrongImageKind(l, image, "grey images");
        int size = 20;
        if (ScanFields(line, {{'s', &word}, {'d', &size}}) != 2)
            size = 20;
        return doc.Raster().Apply(CImageOp::RemoveBackground(size)) == 1;
    }
    case SCRIPT_IMAGE_EDGE:
        return RunFilter(doc, l, Found(upper, "SOBEL") ? ImageCommand::SobelEdge : ImageCommand::GradientEdge,
                         "8-bit grey images");
    case SCRIPT_IMAGE_PROPAGATE:
        return RunFilter(doc, l, ImageCommand::EdgePropagate, "8-bit grey images");
    case SCRIPT_IMAGE_SET_THRESH: {
        int low = 0, high = 150;
        ScanFields(line, {{'s', &word}, {'d', &low}, {'d', &high}});
        // Kept to the grey range the threshold tables are indexed by.
        doc.Raster().EditThresholds()->SetGreyThreshold(low, high);
        return TRUE;
    }
    case SCRIPT_IMAGE_CLASSIFICATION: {
        int classes = 5, iterations = 10;
        ScanFields(line, {{'s', &word, 31}, {'d', &classes}, {'d', &iterations}});
        if (!image.IsRGB() && !image.IsPalette())
            return WrongImageKind(l, image, "RGB and palette images");
        if (classes < 1)
            return BadArguments(l, FormatC("%d classes: the image is classified into 1 or more", classes));
        const int done = doc.Raster().Apply(CImageOp::ClassifyImage(classes, iterations));
        if (done < 0)
            return Refuse(l, "stopped; the image is as it was.");
        return done == 1;
    }
    default:
        return TRUE;
    }
}

// The image commands' handler: each case is one image operation.
BOOL RunImage(CZelDoc &doc, const ScriptLine &l)
{
    return Run(doc, l);
}

// The next sheet, as a window opening it would hold it: nothing of the
// sheet before is exported with it or placed by its georeference.
BOOL OpenImage(CZelDoc &doc, const ScriptLine &l)
{
    const int read = doc.ReadImageFile(l.argument.c_str(), ImageReadAs::NextSheet);
    if (!read)
        NoteWhyUnreadable(l.argument);
    return read != 0;
}

BOOL LoadControlPoints(CZelDoc &doc, const ScriptLine &l)
{
    const std::string &path = l.argument;
    std::string ext = CFilePath(path).Extension();
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A KML box is no world file: read as one it would fail with the wrong
    // reason.
    const BOOL loaded = ext.find("cpt") != std::string::npos
                            ? doc.Georef().LoadFile(GeorefFileKind::ControlPoints, path.c_str())
                        : ext == ".kml" ? doc.Georef().LoadFile(GeorefFileKind::Kml, path.c_str())
                        : ext == ".tab" ? doc.Georef().LoadFile(GeorefFileKind::Table, path.c_str())
                                        : doc.Georef().LoadFile(GeorefFileKind::WorldFile, path.c_str());
    if (!loaded)
        NoteWhyUnreadable(path);
    return loaded;
}

BOOL LoadGeoVector(CZelDoc &doc, const ScriptLine &l)
{
    // Map coordinates come into the image through the document's own
    // georeference; the script names no georeference file.
    if (doc.Georef().ControlPoints().GetCount() < 3 && !doc.Georef().WorldFile().IsPresent())
        return Refuse(l, "the document has no georeference (3 or more control points or a world file) to bring "
                         "map coordinates into the image; load one first with LoadControlPoints.");
    GuardRunInput(l.argument);
    if (doc.ImportVector(l.argument.c_str(), CVectorImport::GeoVector("", 0)))
        return TRUE;
    NoteWhyUnreadable(l.argument);
    return FALSE;
}

BOOL DetectTextBlocks(CZelDoc &doc, const ScriptLine &l)
{
    std::string word;
    int size[2] = {8, 8};
    ScanFields(l.text, {{'s', &word}, {'d', &size[0]}, {'d', &size[1]}});
    if (size[0] < 1 || size[1] < 1)
        return BadArguments(l, FormatC("a text block of %d x %d pixels: both sides are 1 or more", size[0], size[1]));
    if (doc.Vectors().Lines().IsEmpty())
        return Refuse(l, "the document has no lines to find text blocks among.");
    if (!doc.Vectors().DetectTextBlocks(size))
        return Refuse(l, FormatC("no text block of %d x %d pixels was found among the lines.", size[0], size[1]));
    return TRUE;
}

BOOL BSpline(CZelDoc &doc, const ScriptLine &l)
{
    std::string word;
    int nodes = 2;
    if (ScanFields(l.text, {{'s', &word}, {'d', &nodes}}) != 2)
        nodes = 2;
    if (!doc.Vectors().Lines().BSplineFits(1, nodes)) {
        Ui().Message(FormatC("BSpline %d: the smoothed lines would not fit in memory; use fewer nodes.", nodes),
                     MsgIcon::Error);
        return FALSE;
    }
    return doc.Vectors().EditLines()->BSplineSmoothAll(1, nodes);
}

BOOL LineDelete(CZelDoc &doc, const ScriptLine &l)
{
    std::string word;
    int a = 0, b = 0;
    const int n = ScanFields(l.text, {{'s', &word}, {'d', &a}, {'d', &b}});
    if (n < 2)
        return BadArguments(l, "the line holds no length");
    RemoveLinesCriteria criteria;
    criteria.low = n == 3 ? a : 0;
    criteria.high = n == 3 ? b : a;
    doc.Vectors().RemoveChains(criteria);
    return TRUE;
}

// The words after the command, up to a comment.
std::vector<std::string> ArgumentWords(const ScriptLine &l)
{
    std::vector<std::string> words = SplitWords(l.text);
    words.erase(words.begin());
    const auto comment = std::find_if(words.begin(), words.end(), [](const std::string &w) { return w[0] == ';'; });
    words.erase(comment, words.end());
    return words;
}

BOOL LineSnap(CZelDoc &doc, const ScriptLine &l)
{
    const std::vector<std::string> words = ArgumentWords(l);
    if (words.empty())
        return BadArguments(l, "the line holds no distance");
    double distance = 0.0;
    if (!ParseDouble(words[0], &distance) || !std::isfinite(distance))
        return BadArguments(l, "\"" + words[0] + "\" is no distance");
    if (words.size() > 1)
        return BadArguments(l, "\"" + words[1] + "\" follows the distance");
    if (distance < 0.0)
        return Refuse(l, "a distance of " + words[0] + " pixels: line ends are snapped within 0 pixels or more.");
    doc.Vectors().SnapChains(static_cast<int>(std::min(distance, 1e9)));
    return TRUE;
}

using A = ScriptArgs;
using L = const ScriptLine &;

// Every command of the language, in the editor's order.
const ScriptCommandInfo kCommands[] = {
    {SCRIPT_OPEN_IMAGE, "OpenImage", A::RestAfterBlank, "OpenImage Drive:\\FilePath\\FileName.tif",
     "OpenImage Drive:\\FilePath\\FileName.tif", OpenImage},
    {SCRIPT_LOAD_CONTROL_POINTS, "LoadControlPoints", A::RestAfterBlank,
     "LoadControlPoints Drive:\\FilePath\\FileName.cpt", "LoadControlPoints Drive:\\FilePath\\FileName.cpt",
     LoadControlPoints},
    {SCRIPT_SAVE_CONTROL_POINTS, "SaveControlPoints", A::RestAfterBlank,
     "SaveControlPoints Drive:\\FilePath\\FileName.cpt", "SaveControlPoints Drive:\\FilePath\\FileName.cpt",
     [](CZelDoc &doc, L l) -> BOOL { return doc.Georef().SaveControlPointFile(l.argument.c_str()); }},
    {SCRIPT_LOAD_VECTOR, "LoadVector", A::RestAfterBlank, "LoadVector [filename]",
     "LoadVector [filename]",
     [](CZelDoc &doc, L l) -> BOOL {
         GuardRunInput(l.argument);
         if (doc.ImportVector(l.argument.c_str()))
             return TRUE;
         NoteWhyUnreadable(l.argument);
         return FALSE;
     }},
    {SCRIPT_LOAD_GEO_VECTOR, "LoadGeoVector", A::RestAfterBlank, "LoadGeoVector [filename]",
     "LoadGeoVector [filename]",
     LoadGeoVector},
    {SCRIPT_ROI_FROM_POLYGONS, "ROIFromPolygons", A::Words, "ROIFromPolygons", "ROIFromPolygons",
     [](CZelDoc &doc, L l) -> BOOL {
         if (doc.ROIFromPolygons() > 0)
             return TRUE;
         return Refuse(l, "the current layer holds no closed lines to make regions of interest of.");
     }},
    {SCRIPT_IMAGE_SET_ROI, "ImageSetROI", A::Words, "ImageSetROI 0 0 0 0",
     "ImageSetROI left top right bottom", RunImage},
    {SCRIPT_IMAGE_FLIP, "ImageFlip", A::Words, "ImageFlip Vertical", "ImageFlip Vertical/Horizontal",
     RunImage},
    {SCRIPT_IMAGE_TRANSPOSE, "ImageTranspose", A::Words, "ImageTranspose", "ImageTranspose",
     RunImage},
    {SCRIPT_IMAGE_NEGATE, "ImageNegate", A::Words, "ImageNegate", "ImageNegate", RunImage},
    {SCRIPT_IMAGE_ROTATE, "ImageRotate", A::Words, "ImageRotate 90", "ImageRotate Angle(degree)",
     RunImage},
    {SCRIPT_IMAGE_DESPECKLE, "ImageDespeckle", A::Words, "ImageDespeckle", "ImageDespeckle",
     RunImage},
    {SCRIPT_IMAGE_SMOOTH, "ImageSmooth", A::Words, "ImageSmooth Average", "ImageSmooth Median/Average",
     RunImage},
    {SCRIPT_IMAGE_WARP, "ImageWarp", A::Words, "ImageWarp BiLinear", "ImageWarp BiLinear/Triangulate",
     RunImage},
    {SCRIPT_IMAGE_CROP, "ImageCrop", A::Words, "ImageCrop 0 0 0 0", "ImageCrop left top right bottom",
     RunImage},
    {SCRIPT_IMAGE_ROI_CROP, "ImageROICrop", A::Words, "ImageROICrop", "ImageROICrop", RunImage},
    {SCRIPT_IMAGE_RESAMPLE, "ImageResample", A::Words, "ImageResample down 2",
     "ImageResample down/up factor", RunImage},
    {SCRIPT_IMAGE_REMOVE_BACKGROUND, "ImageRemoveBackground", A::Words, "ImageRemoveBackground 25",
     "ImageRemoveBackground [filtersize(in pixels)]", RunImage},
    {SCRIPT_IMAGE_EDGE, "ImageEdge", A::Words, "ImageEdge gradient", "ImageEdge sobel/gradient", RunImage},
    {SCRIPT_IMAGE_PROPAGATE, "ImagePropagate", A::Words, "ImagePropagate", "ImagePropagate", RunImage},
    {SCRIPT_IMAGE_SET_THRESH, "ImageSetThresh", A::Words, "ImageSetThresh 0 150",
     "ImageSetThresh Low High", RunImage},
    {SCRIPT_IMAGE_PICK_COLOR, "ImagePickColor", A::Words, "ImagePickColor 51",
     "ImagePickColor [Color]", RunImage},
    {SCRIPT_LOAD_COLOR_FEATURE, "LoadColorFeature", A::Words, "LoadColorFeature FilePath",
     "LoadColorFeature FilePath", LoadColorFeatures},
    {SCRIPT_IMAGE_CLASSIFICATION, "ImageClassification", A::Words, "ImageClassification 5 10",
     "ImageClassification NumClass Iterations", RunImage},
    {SCRIPT_IMAGE_CONVERT, "ImageConvert", A::Words, "ImageConvert BiLevel",
     "ImageConvert Color8/Color24/GreyScale/BiLevel", RunImage},
    {SCRIPT_MAP_PIXELS, "MapPixels", A::Words, "MapPixels 0 150 0", "MapPixels LowOld HighOld New",
     RunImage},
    {SCRIPT_SAVE_IMAGE, "SaveImage", A::Words, "SaveImage geotiff overwrite",
     "SaveImage geotiff overwrite", SaveImage},
    {SCRIPT_SET_CUR_LAYER, "SetCurLayer", A::Words, "SetCurLayer 10", "SetCurLayer layerID",
     [](CZelDoc &doc, L l) -> BOOL {
         const std::string name = LayerNameArgument(l.text, "Unknown");
         if (FindOrAddLayer(doc, name)) {
             doc.Vectors().SetCurrentLayer(name);
             doc.UpdateLayerBox();
         }
         return TRUE;
     }},
    {SCRIPT_VECTORIZE, "Vectorize", A::Words, "Vectorize Map Center UserThresh",
     "Vectorize Map/CAD, Center/Boundary, UserThresh",
     [](CZelDoc &doc, L l) -> BOOL {
         if (!doc.Raster().HasImage())
             return Refuse(l, "no image is open.");
         VectorizeParams params; // the whole workspace, no training rectangle
         params.mode = FoundAfterStart(l.upper, "BOUND") ? TraceMode::Outline : TraceMode::CentreLine;
         params.source = FoundAfterStart(l.upper, "CAD") ? ImageSource::CadDrawing : ImageSource::Map;
         params.useStoredThreshold = FoundAfterStart(l.upper, "THRESH");
         params.useRoi = !doc.Vectors().ROI().IsEmpty();
         const std::string unset = WhyNoThreshold(doc.Raster().Image(), doc.Raster().Thresholds(), params);
         if (!unset.empty())
             return Refuse(l, unset);
         return doc.Vectorize(params) == VectorizeResult::Done;
     }},
    {SCRIPT_LINE_SMOOTH, "LineSmooth", A::Words, "LineSmooth 1.0", "LineSmooth threshold",
     [](CZelDoc &doc, L l) -> BOOL {
         std::string word;
         float tolerance = 1.0f;
         if (ScanFields(l.text, {{'s', &word}, {'f', &tolerance}}) != 2)
             tolerance = 1.0f;
         doc.Vectors().SmoothChains(RECT{0, 0, 0, 0}, tolerance);
         return TRUE;
     }},
    {SCRIPT_BSPLINE, "BSpline", A::Words, "BSpline 2", "BSpline NumNodes", BSpline},
    {SCRIPT_LINE_SNAP, "LineSnap", A::Words, "LineSnap 2.0", "LineSnap threshold", LineSnap},
    {SCRIPT_LINE_DELETE, "LineDelete", A::Words, "LineDelete 0 10", "LineDelete minLength maxlength",
     LineDelete},
    {SCRIPT_DELETE_ALL_LINES, "DeleteAllLines", A::Words, "DeleteAllLines", "DeleteAllLines",
     [](CZelDoc &doc, L) -> BOOL {
         doc.Vectors().EditLines()->DeleteAll();
         return TRUE;
     }},
    {SCRIPT_SET_LAYER, "SetLayer", A::Words, "SetLayer 10", "SetLayer layerID",
     [](CZelDoc &doc, L l) -> BOOL {
         const CLayer *layer = FindOrAddLayer(doc, LayerNameArgument(l.text, "Unknown"));
         doc.Vectors().EditLines()->SetLayerInRect(layer ? layer->m_id : 0, layer ? layer->m_color : RGB(0, 255, 0), 0,
                                    RECT{0, 0, 0, 0});
         return TRUE;
     }},
    {SCRIPT_DELETE_LAYER, "DeleteLayer", A::Words, "DeleteLayer 10", "DeleteLayer layerID",
     [](CZelDoc &doc, L l) -> BOOL {
         const CLayer *layer =
             doc.Vectors().EditLayers(DocEditCount::NotCounted)->FindLayerByName(LayerNameArgument(l.text, "0"));
         if (layer)
             doc.Vectors().DeleteLayer(layer->m_id);
         return TRUE;
     }},
    {SCRIPT_CREATE_POLYGONS, "CreatePolygons", A::Words, "CreatePolygons 2", "CreatePolygons threshold",
     [](CZelDoc &doc, L l) -> BOOL {
         std::string word;
         int gap = 2;
         if (ScanFields(l.text, {{'s', &word}, {'d', &gap}}) != 2)
             gap = 2;
         doc.Vectors().CreatePolygons(gap, TRUE);
         return TRUE;
     }},
    {SCRIPT_LOAD_OCR, "LoadOCR", A::RestAfterWord, "LoadOCR Drive:\\FilePath\\FileName.OCR",
     "LoadOCR Drive:\\FilePath\\FileName.OCR",
     [](CZelDoc &doc, L l) -> BOOL {
         GuardRunInput(l.argument);
         if (doc.Vectors().EditCharacters(DocEditCount::NotCounted)->ReadOcrFile(l.argument.c_str()))
             return TRUE;
         NoteWhyUnreadable(l.argument);
         return FALSE;
     }},
    {SCRIPT_DETECT_TEXT_BLOCK, "DetectTextBlock", A::Words, "DetectTextBlock 16 24",
     "DetectTextBlock width(in pixels) height(in pixels)", DetectTextBlocks},
    {SCRIPT_OCR_CONVERT, "OCRConvert", A::Words, "OCRConvert", "OCRConvert",
     [](CZelDoc &doc, L) -> BOOL { return doc.Vectors().ConvertTextBlocksToNotes() != 0; }},
    {SCRIPT_SAVE_NOTES, "SaveNotes", A::RestAfterWord, "SaveNotes [filename]", "SaveNotes [filename]",
     SaveNotes},
    {SCRIPT_SAVE_TEXT_BLOCKS, "SaveTextBlocks", A::RestAfterWord, "SaveTextBlocks [filename]",
     "SaveTextBlocks [filename]",
     [](CZelDoc &doc, L l) -> BOOL {
         std::string target = l.argument;
         if (target.empty())
             target = ImagePathWithExtension(doc, l, "BLK", NamedFileGoes::BesideProject);
         return !target.empty() && doc.Vectors().EditTextBlocks(DocEditCount::NotCounted)->WriteBlkFile(target.c_str());
     }},
    {SCRIPT_MIF_COORDSYS, "MIFCoordSys", A::RestKeepingBlanks,
     "MIFCoordSys CoordSys Earth \"Mercator\", 10, 62, \"m\", 0",
     "MIFCoordSys CoordSys Earth Projection type, datum, unitname,...",
     [](CZelDoc &doc, L l) -> BOOL {
         doc.Georef().SetMifCoordSys(l.argument);
         return TRUE;
     }},
    {SCRIPT_EXPORT_VECTOR, "ExportVector", A::Words, "ExportVector BiLinear [Region] SHP",
     "ExportVector BiLinear/Triangulate [Region] FileType(SHP/GEN/DXF/MIF/PRJ)",
     ExportVector},
    {SCRIPT_SAVE_WORLD_FILE, "SaveWorldFile", A::Words, "SaveWorldFile TFW", "SaveWorldFile TFW/TAB",
     SaveWorldFile},
    {SCRIPT_FILE_CLOSE, "FileClose", A::Words, "FileClose", "FileClose",
     [](CZelDoc &doc, L) -> BOOL {
         doc.DeleteContents();
         return TRUE;
     }},
};

static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == SCRIPT_COMMAND_COUNT, "one entry per command");

// The entries by ScriptCommand, entry 0 empty.
const std::vector<const ScriptCommandInfo *> &ByCommand()
{
    static const std::vector<const ScriptCommandInfo *> index = [] {
        static const ScriptCommandInfo none{SCRIPT_NONE, "", ScriptArgs::Words, "", "", nullptr};
        std::vector<const ScriptCommandInfo *> byCommand(SCRIPT_COMMAND_COUNT + 1, &none);
        for (const ScriptCommandInfo &c : kCommands)
            byCommand[static_cast<size_t>(c.command)] = &c;
        return byCommand;
    }();
    return index;
}

// The argument of a rest-of-line command, cut where its word ends.
std::string ArgumentOf(const ScriptCommandInfo &c, const std::string &line)
{
    const size_t word = std::char_traits<char>::length(c.word);
    switch (c.args) {
    case ScriptArgs::RestAfterBlank:
        return RestOfLine(line, word + 1);
    case ScriptArgs::RestAfterWord:
        return RestOfLine(line, word);
    case ScriptArgs::RestKeepingBlanks:
        return RestOfLine(line, word + 1, true);
    case ScriptArgs::Words:
        break;
    }
    return std::string();
}

} // namespace

const std::vector<ScriptCommandInfo> &ScriptCommands()
{
    static const std::vector<ScriptCommandInfo> commands(std::begin(kCommands), std::end(kCommands));
    return commands;
}

const ScriptCommandInfo &GetScriptCommandInfo(int command)
{
    if (command < 0 || command > SCRIPT_COMMAND_COUNT)
        command = SCRIPT_NONE;
    return *ByCommand()[static_cast<size_t>(command)];
}

static std::string FirstScriptWord(const std::string &line)
{
    const std::string s = SkipBlanks(line);
    size_t end = 0;
    while (end < s.size() && !IsBlank(s[end]) && s[end] != '\r')
        end++;
    return s.substr(0, end);
}

int FindScriptCommand(const std::string &line)
{
    if (line.empty() || line[0] == ';')
        return SCRIPT_NONE;
    // Only the first word names the command: a command's keyword inside
    // another word ("LineSnapp", "FooSnapBar"), in a path or in a comment
    // after the command runs nothing.
    const std::string first = AsciiUpper(FirstScriptWord(line));
    for (int c = 1; c <= SCRIPT_COMMAND_COUNT; c++)
        if (first == AsciiUpper(GetScriptCommandInfo(c).word))
            return c;
    return SCRIPT_NONE;
}

bool IsScriptComment(const std::string &line)
{
    return line.empty() || line[0] == ';' || line.find_first_not_of(" \t\r") == std::string::npos;
}

BOOL CZelDoc::ExecuteScriptLine(const char *line)
{
    if (!line)
        return TRUE;
    const std::string text = line;
    if (IsScriptComment(text))
        return TRUE;
    // Script files hold command lines of a bounded length; a longer one was
    // not written by the editor, and what it would do is anyone's guess.
    if (text.size() > CMacroList::kMaxLineLength) {
        Ui().Message(FormatC("The script line is longer than %d characters and is not run: %.60s...",
                             static_cast<int>(CMacroList::kMaxLineLength), line),
                     MsgIcon::Error);
        return FALSE;
    }
    // A line that names no command (a misspelt one) did not do what its
    // writer meant.
    const int command = FindScriptCommand(text);
    if (command == SCRIPT_NONE) {
        Ui().Message(FormatC("\"%.60s\" is not a script command; the line is not run.", FirstScriptWord(text).c_str()),
                     MsgIcon::Error);
        return FALSE;
    }
    const ScriptCommandInfo &info = GetScriptCommandInfo(command);
    const std::string upper = AsciiUpper(text);
    const ScriptLine scriptLine{command, text, upper, ArgumentOf(info, text)};
    // A command that takes the rest of its line needs it, except the two
    // that name their file after the image without one.
    if (info.args != ScriptArgs::Words && scriptLine.argument.empty() && command != SCRIPT_SAVE_NOTES &&
        command != SCRIPT_SAVE_TEXT_BLOCKS)
        return BadArguments(scriptLine, command == SCRIPT_MIF_COORDSYS ? "the line holds no CoordSys clause"
                                                                       : "the line names no file");
    const std::string fileErrorBefore = LastFileError();
    ReasonWatch watch;
    BOOL ok;
    {
        ScopedUi scope(watch);
        ok = info.run(*this, scriptLine) ? TRUE : FALSE;
    }
    // Whatever the line touched, a tool of a view on this document must
    // not keep pointers into it.
    NoteChange();
    // A failure always says why: the operation's own message, the file that
    // could not be read or written with the system's reason, or else which
    // command failed.
    if (!ok && !watch.Reported()) {
        const std::string file = LastFileError();
        if (!file.empty() && file != fileErrorBefore)
            Ui().Message(std::string(info.word) + ": " + file, MsgIcon::Error);
        else
            Ui().Message(FormatC("%s did not succeed on this document.", info.word), MsgIcon::Error);
    }
    return ok;
}

std::string ScriptLineForLog(const std::string &line)
{
    if (line.size() <= CMacroList::kMaxLineLength)
        return line;
    return line.substr(0, 60) + "...";
}

int RunScript(CZelDoc &doc, const std::vector<std::string> &lines, const ScriptLineReport &report, bool *stopped)
{
    const auto commands = std::count_if(lines.begin(), lines.end(),
                                        [](const std::string &line) { return !IsScriptComment(line); });
    // A bar over the whole script keeps Esc heard between its lines, not
    // only inside the operations that show progress of their own.
    CZelProgress progress;
    progress.SetRange(0, static_cast<int>(std::min<ptrdiff_t>(commands, INT32_MAX)));
    if (stopped)
        *stopped = false;
    int failed = 0, done = 0;
    // What the script reads as its data no line of it replaces.
    const ScopedRunInputs inputs;
    for (const std::string &line : lines) {
        if (IsScriptComment(line))
            continue;
        if (progress.Cancelled()) {
            if (stopped)
                *stopped = true;
            break;
        }
        const BOOL ok = doc.ExecuteScriptLine(line.c_str());
        if (!ok)
            failed++;
        if (report)
            report(ScriptLineForLog(line), ok);
        progress.SetPos(++done);
    }
    return failed;
}
