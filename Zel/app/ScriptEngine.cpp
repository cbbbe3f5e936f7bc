#include "app/ScriptEngine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "app/ImageCommands.h"
#include "app/MacroList.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "georef/GeoTiffGeoref.h"
#include "platform/FilePath.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/ColourFeatures.h"
#include "raster/ImageConvert.h"
#include "raster/ImageGeometry.h"
#include "raster/JpegFile.h"
#include "raster/PngFile.h"
#include "raster/TiffFile.h"
#include "platform/AsciiText.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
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

// The image path with another extension; empty without an image path.
std::string ImagePathWithExtension(const CZelDoc &doc, const char *extension)
{
    if (doc.ImagePath().empty())
        return std::string();
    CFilePath path(doc.ImagePath());
    path.SetExtension(extension);
    return path.GetFullPath();
}

// The image written in the format its name's extension says; a name
// without a writable image extension is refused (TIFF data under another
// format's name would be unreadable to whoever trusts the name).
BOOL WriteImageByExtension(const std::string &path, const CRasterImage &image)
{
    const std::string ext = AsciiUpper(CFilePath(path).Extension());
    if (ext == ".TIF" || ext == ".TIFF")
        return WriteTiffImage(path.c_str(), &image, image.IsBilevel() ? TIFF_COMPRESS_CCITT_G4 : TIFF_COMPRESS_NONE) ==
               1;
    if (ext == ".JPG" || ext == ".JPEG")
        return (image.IsGrey() || image.IsRGB()) && WriteJpegImage(path.c_str(), 50, &image) == JPEG_OK;
    if (ext == ".PNG")
        return WritePngImage(path.c_str(), &image) == 1;
    Ui().Message("SaveImage: no image format is written under the extension of " + path + ".", MsgIcon::Error);
    return FALSE;
}

// A layer by name, added when the table has none of that name (null when
// no layer can be made).
CLayer *FindOrAddLayer(CZelDoc &doc, const std::string &name)
{
    CLayer *layer = doc.EditLayers(DocEditCount::NotCounted)->FindLayerByName(name);
    if (!layer) {
        layer = doc.EditLayers(DocEditCount::NotCounted)->AddNewLayer();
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

BOOL ConvertImage(CZelDoc &doc, const std::string &upper)
{
    const CRasterImage &image = doc.Image();
    if (Found(upper, "GREYSCALE") || Found(upper, "GRAYSCALE")) {
        if (image.IsRGB())
            return doc.RGBToGrey() == 1;
        if (image.IsPalette())
            return doc.PaletteToGrey() != 0;
        if (image.IsBilevel())
            return doc.ConvertBilevelToGrey() == 1;
        if (IsGrey16(image))
            return doc.Grey16ToGrey8() != 0;
        return FALSE;
    }
    if (Found(upper, "BILEVEL"))
        return doc.GreyToBilevel(RECT{0, 0, 0, 0}) == 1;
    if (Found(upper, "COLOR8"))
        return image.IsRGB() && doc.RGBToPalette() == 1;
    return TRUE;
}

BOOL ResampleImage(CZelDoc &doc, const std::string &line, const std::string &upper)
{
    std::string word, direction;
    int factor = 1;
    if (ScanFields(line, {{'s', &word}, {'s', &direction}, {'d', &factor}}) != 3)
        return FALSE;
    if (factor < 2)
        factor = 2;
    const BOOL shrink = Found(upper, "UP") ? FALSE : TRUE;
    return doc.ResampleImage(shrink, factor) == 1;
}

BOOL SaveImage(CZelDoc &doc, const std::string &upper)
{
    if (!doc.Image().pixels || doc.ImagePath().empty())
        return FALSE;
    if (FoundAfterStart(upper, "GEOTIFF"))
        doc.SyncGeoTiffGeoreference(kGeoTiffToImage);
    if (Found(upper, "OVERWRITE"))
        return WriteImageByExtension(doc.ImagePath(), doc.Image());
    const CFilePath source(doc.ImagePath());
    const std::string target = source.GetDriveDir() + source.Title() + "_0.tif";
    return WriteTiffImage(target.c_str(), &doc.Image(),
                          doc.Image().IsBilevel() ? TIFF_COMPRESS_CCITT_G4 : TIFF_COMPRESS_NONE) == 1;
}

BOOL SaveWorldFile(CZelDoc &doc, const std::string &upper)
{
    const bool tab = Found(upper, "TAB");
    const std::string target = ImagePathWithExtension(doc, tab ? "TAB" : "TFW");
    if (target.empty())
        return FALSE;
    if (doc.ControlPoints().GetCount() >= 3) {
        // The table names the image it registers, not itself.
        const std::string imageName = CFilePath(doc.ImagePath()).GetFileName();
        return doc.ControlPoints().SaveGeoreferenceFile(target.c_str(), imageName.c_str(), tab ? TRUE : FALSE,
                                                     doc.TableCoordSys());
    }
    if (doc.WorldFile().IsPresent()) {
        // A raster table needs tie points; six world-file lines under a
        // ".TAB" name would mislead every program that reads it.
        if (tab) {
            Ui().Message("SaveWorldFile TAB: a raster table needs 3 or more control points.", MsgIcon::Error);
            return FALSE;
        }
        return doc.WorldFile().WriteWorldFile(target.c_str());
    }
    return FALSE;
}

BOOL ExportVector(CZelDoc &doc, const std::string &upper)
{
    // The first format word found, by writer code, names the writer; with
    // none the project is saved.
    const CVectorWriter *format = nullptr;
    for (const CVectorWriter *writer : BatchLineWriters())
        if (Found(upper, FormatWord(*writer).c_str())) {
            format = writer;
            break;
        }
    const std::string target = ImagePathWithExtension(doc, format ? FormatWord(*format).c_str() : "PRJ");
    if (target.empty()) {
        Ui().Message("ExportVector: the document has no image path to name the file after.", MsgIcon::Error);
        return FALSE;
    }
    if (!format)
        return doc.SaveProject(target.c_str());
    if (!doc.CheckGeoreferenceLoaded())
        return FALSE;
    const int code = format->Id();
    const BOOL regions = Found(upper, "REGION") ? TRUE : FALSE;
    if (doc.ControlPoints().GetCount() >= 3 || doc.WorldFile().m_type != 0)
        return doc.BatchExportGeoVector(target.c_str(), code, regions);
    return doc.BatchExportVector(target.c_str(), code, regions);
}

BOOL LoadColorFeatures(CZelDoc &doc, const std::string &line)
{
    std::string word, path;
    ScanFields(line, {{'s', &word}, {'s', &path, 255}});
    const size_t open = path.find('"');
    if (open != std::string::npos) {
        path.erase(0, open + 1);
        const size_t close = path.find('"');
        if (close != std::string::npos)
            path.erase(close);
    }
    if (path.empty())
        return TRUE;
    // A failed read keeps the features there were.
    CColorFeatureArray features;
    if (!ReadColorFeatureFile(features, path))
        return FALSE;
    doc.SetColourFeatures(features);
    return TRUE;
}

BOOL SaveNotes(CZelDoc &doc, const std::string &argument)
{
    std::string target = argument;
    if (target.empty())
        target = ImagePathWithExtension(doc, "NTS");
    if (target.empty())
        return FALSE;
    double x[4], y[4];
    if (doc.ControlPoints().GetCount() >= 3 && doc.FitBilinearTransform(x, y))
        return doc.EditNotes(DocEditCount::NotCounted)->WriteNtsFileMapped(target.c_str(), x, y, 4);
    return doc.EditNotes(DocEditCount::NotCounted)->WriteNtsFile(target.c_str());
}

// The image commands, one operation each.
BOOL Run(CZelDoc &doc, int command, const std::string &line, const std::string &upper)
{
    const CRasterImage &image = doc.Image();
    std::string word;
    switch (command) {
    case SCRIPT_IMAGE_ROI_CROP:
        return doc.CropImageByROI() != 0;
    case SCRIPT_IMAGE_CONVERT:
        return ConvertImage(doc, upper);
    case SCRIPT_IMAGE_SET_ROI: {
        RECT r{0, 0, 0, 0};
        if (ScanFields(line, {{'s', &word}, {'d', &r.left}, {'d', &r.top}, {'d', &r.right}, {'d', &r.bottom}}) != 5)
            return FALSE;
        doc.AddROIRect(r);
        return TRUE;
    }
    case SCRIPT_IMAGE_FLIP:
        if (Found(upper, "VERT"))
            return doc.FlipImage(1) != 0;
        if (Found(upper, "HOR"))
            return doc.FlipImage(0) != 0;
        return FALSE;
    case SCRIPT_IMAGE_WARP:
        return doc.WarpImage(Found(upper, "TRI") ? TRUE : FALSE, FALSE) != 0;
    case SCRIPT_IMAGE_TRANSPOSE:
        return doc.TransposeImage() == 1;
    case SCRIPT_IMAGE_NEGATE:
        return RunImageCommand(doc, ImageCommand::Negate).Succeeded();
    case SCRIPT_IMAGE_ROTATE: {
        float angle = 0.0f;
        if (ScanFields(line, {{'s', &word}, {'f', &angle}}) != 2)
            return TRUE;
        return doc.RotateImage(angle) == 1;
    }
    case SCRIPT_IMAGE_PICK_COLOR: {
        int value = 0;
        if (ScanFields(line, {{'s', &word}, {'d', &value}}) == 2)
            return doc.AddSelectedClass(value) != 0;
        return doc.ClearSelectedClasses() != 0;
    }
    case SCRIPT_IMAGE_DESPECKLE:
        return RunImageCommand(doc, ImageCommand::Despeckle).Succeeded();
    case SCRIPT_MAP_PIXELS: {
        int low = 0, high = 0, fill = 0;
        if (ScanFields(line, {{'s', &word}, {'d', &low}, {'d', &high}, {'d', &fill}}) != 4)
            return TRUE;
        return doc.MapPixelValues(low, high, fill) != 0;
    }
    case SCRIPT_IMAGE_SMOOTH:
        // A bilevel image is dilated whatever the words.
        if (Found(upper, "MEDIAN") || image.IsBilevel())
            return RunImageCommand(doc, ImageCommand::MedianFilter).Succeeded();
        if (Found(upper, "AVERAGE"))
            return RunImageCommand(doc, ImageCommand::AverageFilter).Succeeded();
        return FALSE;
    case SCRIPT_IMAGE_CROP: {
        RECT r{0, 0, 0, 0};
        if (ScanFields(line, {{'s', &word}, {'d', &r.left}, {'d', &r.top}, {'d', &r.right}, {'d', &r.bottom}}) != 5)
            return FALSE;
        return doc.CropImage(r) != 0;
    }
    case SCRIPT_IMAGE_RESAMPLE:
        return ResampleImage(doc, line, upper);
    case SCRIPT_IMAGE_REMOVE_BACKGROUND: {
        if (!image.IsGrey())
            return FALSE;
        int size = 20;
        if (ScanFields(line, {{'s', &word}, {'d', &size}}) != 2)
            size = 20;
        return doc.RemoveBackground(size) == 1;
    }
    case SCRIPT_IMAGE_EDGE:
        return RunImageCommand(doc, Found(upper, "SOBEL") ? ImageCommand::SobelEdge : ImageCommand::GradientEdge)
            .Succeeded();
    case SCRIPT_IMAGE_PROPAGATE:
        return RunImageCommand(doc, ImageCommand::EdgePropagate).Succeeded();
    case SCRIPT_IMAGE_SET_THRESH: {
        int low = 0, high = 150;
        ScanFields(line, {{'s', &word}, {'d', &low}, {'d', &high}});
        // Kept to the grey range the threshold tables are indexed by.
        doc.SetGreyThreshold(low, high);
        return TRUE;
    }
    case SCRIPT_IMAGE_CLASSIFICATION: {
        int classes = 5, iterations = 10;
        ScanFields(line, {{'s', &word, 31}, {'d', &classes}, {'d', &iterations}});
        return doc.ClassifyImage(classes, iterations) == 1;
    }
    default:
        return TRUE;
    }
}

// The image commands' handler: each case is one image operation.
BOOL RunImage(CZelDoc &doc, const ScriptLine &l)
{
    return Run(doc, l.command, l.text, l.upper);
}

BOOL OpenImage(CZelDoc &doc, const ScriptLine &l)
{
    if (l.argument.empty())
        return TRUE;
    const int read = doc.ReadImageFile(l.argument.c_str());
    if (doc.Image().pixels)
        doc.UpdateWorkspaceRect();
    doc.EditLines()->DeleteAll();
    return read != 0;
}

BOOL LoadControlPoints(CZelDoc &doc, const ScriptLine &l)
{
    const std::string &path = l.argument;
    if (path.empty())
        return TRUE;
    std::string ext = CFilePath(path).Extension();
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext.find("cpt") != std::string::npos)
        return doc.LoadControlPointFile(path.c_str());
    // A KML box is no world file: read as one it would fail with the
    // wrong reason.
    if (ext == ".kml")
        return doc.LoadKmlFile(path.c_str());
    return doc.LoadWorldFile(path.c_str());
}

BOOL BSpline(CZelDoc &doc, const ScriptLine &l)
{
    std::string word;
    int nodes = 2;
    if (ScanFields(l.text, {{'s', &word}, {'d', &nodes}}) != 2)
        nodes = 2;
    if (!doc.Lines().BSplineFits(1, nodes)) {
        Ui().Message(FormatC("BSpline %d: the smoothed lines would not fit in memory; use fewer nodes.", nodes),
                     MsgIcon::Error);
        return FALSE;
    }
    return doc.EditLines()->BSplineSmoothAll(1, nodes);
}

BOOL LineDelete(CZelDoc &doc, const ScriptLine &l)
{
    std::string word;
    int a = 0, b = 0;
    const int n = ScanFields(l.text, {{'s', &word}, {'d', &a}, {'d', &b}});
    if (n < 2)
        return FALSE;
    RemoveLinesCriteria criteria;
    criteria.low = n == 3 ? a : 0;
    criteria.high = n == 3 ? b : a;
    doc.RemoveChains(criteria);
    return TRUE;
}

using A = ScriptArgs;
using L = const ScriptLine &;

// Every command of the language, in the editor's order.
const ScriptCommandInfo kCommands[] = {
    {SCRIPT_OPEN_IMAGE, "OPENIMAGE", "OpenImage", A::RestAfterBlank, "OpenImage Drive:\\FilePath\\FileName.tif",
     "OpenImage Drive:\\FilePath\\FileName.tif", OpenImage},
    {SCRIPT_LOAD_CONTROL_POINTS, "LOADCONTROL", "LoadControlPoints", A::RestAfterBlank,
     "LoadControlPoints Drive:\\FilePath\\FileName.cpt", "LoadControlPoints Drive:\\FilePath\\FileName.cpt",
     LoadControlPoints},
    {SCRIPT_SAVE_CONTROL_POINTS, "SAVECONTROL", "SaveControlPoints", A::RestAfterBlank,
     "SaveControlPoints Drive:\\FilePath\\FileName.cpt", "SaveControlPoints Drive:\\FilePath\\FileName.cpt",
     [](CZelDoc &doc, L l) -> BOOL {
         return l.argument.empty() ? TRUE : doc.SaveControlPointFile(l.argument.c_str());
     }},
    {SCRIPT_LOAD_VECTOR, "LOADVECTOR", "LoadVector", A::RestAfterBlank, "LoadVector [filename]",
     "LoadVector [filename]",
     [](CZelDoc &doc, L l) -> BOOL { return l.argument.empty() ? TRUE : doc.ImportVector(l.argument.c_str()); }},
    {SCRIPT_LOAD_GEO_VECTOR, "LOADGEOVECTOR", "LoadGeoVector", A::RestAfterBlank, "LoadGeoVector [filename]",
     "LoadGeoVector [filename]",
     [](CZelDoc &doc, L l) -> BOOL {
         return l.argument.empty() ? TRUE : doc.ImportGeoVector(l.argument.c_str(), "", 0);
     }},
    {SCRIPT_ROI_FROM_POLYGONS, "ROIFROMPOLYGON", "ROIFromPolygons", A::Words, "ROIFromPolygons", "ROIFromPolygons",
     [](CZelDoc &doc, L) -> BOOL { return doc.ROIFromPolygons() > 0; }},
    {SCRIPT_IMAGE_SET_ROI, "IMAGESETROI", "ImageSetROI", A::Words, "ImageSetROI 0 0 0 0",
     "ImageSetROI left top right bottom", RunImage},
    {SCRIPT_IMAGE_FLIP, "IMAGEFLIP", "ImageFlip", A::Words, "ImageFlip Vertical", "ImageFlip Vertical/Horizontal",
     RunImage},
    {SCRIPT_IMAGE_TRANSPOSE, "IMAGETRANSPOSE", "ImageTranspose", A::Words, "ImageTranspose", "ImageTranspose",
     RunImage},
    {SCRIPT_IMAGE_NEGATE, "IMAGENEGATE", "ImageNegate", A::Words, "ImageNegate", "ImageNegate", RunImage},
    {SCRIPT_IMAGE_ROTATE, "IMAGEROTATE", "ImageRotate", A::Words, "ImageRotate 90", "ImageRotate Angle(degree)",
     RunImage},
    {SCRIPT_IMAGE_DESPECKLE, "IMAGEDESPECKLE", "ImageDespeckle", A::Words, "ImageDespeckle", "ImageDespeckle",
     RunImage},
    {SCRIPT_IMAGE_SMOOTH, "IMAGESMOOTH", "ImageSmooth", A::Words, "ImageSmooth Average", "ImageSmooth Median/Average",
     RunImage},
    {SCRIPT_IMAGE_WARP, "IMAGEWARP", "ImageWarp", A::Words, "ImageWarp BiLinear", "ImageWarp BiLinear/Triangulate",
     RunImage},
    {SCRIPT_IMAGE_CROP, "IMAGECROP", "ImageCrop", A::Words, "ImageCrop 0 0 0 0", "ImageCrop left top right bottom",
     RunImage},
    {SCRIPT_IMAGE_ROI_CROP, "IMAGEROICROP", "ImageROICrop", A::Words, "ImageROICrop", "ImageROICrop", RunImage},
    {SCRIPT_IMAGE_RESAMPLE, "IMAGERESAMPLE", "ImageResample", A::Words, "ImageResample down 2",
     "ImageResample down/up factor", RunImage},
    {SCRIPT_IMAGE_REMOVE_BACKGROUND, "BACKGROUND", "ImageRemoveBackground", A::Words, "ImageRemoveBackground 25",
     "ImageRemoveBackground [filtersize(in pixels)]", RunImage},
    {SCRIPT_IMAGE_EDGE, "EDGE", "ImageEdge", A::Words, "ImageEdge gradient", "ImageEdge sobel/gradient", RunImage},
    {SCRIPT_IMAGE_PROPAGATE, "PROPAGATE", "ImagePropagate", A::Words, "ImagePropagate", "ImagePropagate", RunImage},
    {SCRIPT_IMAGE_SET_THRESH, "SETTHRESH", "ImageSetThresh", A::Words, "ImageSetThresh 0 150",
     "ImageSetThresh Low High", RunImage},
    {SCRIPT_IMAGE_PICK_COLOR, "IMAGEPICKCOLOR", "ImagePickColor", A::Words, "ImagePickColor 51",
     "ImagePickColor [Color]", RunImage},
    {SCRIPT_LOAD_COLOR_FEATURE, "LOADCOLOR", "LoadColorFeature", A::Words, "LoadColorFeature FilePath",
     "LoadColorFeature FilePath", [](CZelDoc &doc, L l) -> BOOL { return LoadColorFeatures(doc, l.text); }},
    {SCRIPT_IMAGE_CLASSIFICATION, "CLASSIF", "ImageClassification", A::Words, "ImageClassification 5 10",
     "ImageClassification NumClass Iterations", RunImage},
    {SCRIPT_IMAGE_CONVERT, "IMAGECONVERT", "ImageConvert", A::Words, "ImageConvert BiLevel",
     "ImageConvert Color8/Color24/GreyScale/BiLevel", RunImage},
    {SCRIPT_MAP_PIXELS, "MAPPIXEL", "MapPixels", A::Words, "MapPixels 0 150 0", "MapPixels LowOld HighOld New",
     RunImage},
    {SCRIPT_SAVE_IMAGE, "SAVEIMAGE", "SaveImage", A::Words, "SaveImage geotiff overwrite",
     "SaveImage geotiff overwrite", [](CZelDoc &doc, L l) -> BOOL { return SaveImage(doc, l.upper); }},
    {SCRIPT_SET_CUR_LAYER, "SETCURLAYER", "SetCurLayer", A::Words, "SetCurLayer 10", "SetCurLayer layerID",
     [](CZelDoc &doc, L l) -> BOOL {
         const std::string name = LayerNameArgument(l.text, "Unknown");
         if (FindOrAddLayer(doc, name)) {
             doc.SetCurrentLayer(name);
             doc.UpdateLayerBox();
         }
         return TRUE;
     }},
    {SCRIPT_VECTORIZE, "VECTORIZ", "Vectorize", A::Words, "Vectorize Map Center UserThresh",
     "Vectorize Map/CAD, Center/Boundary, UserThresh",
     [](CZelDoc &doc, L l) -> BOOL {
         return doc.VectorizeImage(RECT{0, 0, 0, 0}, FoundAfterStart(l.upper, "THRESH") ? TRUE : FALSE,
                                   FoundAfterStart(l.upper, "BOUND") ? TRUE : FALSE,
                                   doc.ROI().IsEmpty() ? FALSE : TRUE,
                                   FoundAfterStart(l.upper, "CAD") ? TRUE : FALSE) == TRUE;
     }},
    {SCRIPT_LINE_SMOOTH, "LINESMOOTH", "LineSmooth", A::Words, "LineSmooth 1.0", "LineSmooth threshold",
     [](CZelDoc &doc, L l) -> BOOL {
         std::string word;
         float tolerance = 1.0f;
         if (ScanFields(l.text, {{'s', &word}, {'f', &tolerance}}) != 2)
             tolerance = 1.0f;
         doc.SmoothChains(RECT{0, 0, 0, 0}, tolerance);
         return TRUE;
     }},
    {SCRIPT_BSPLINE, "BSPLINE", "BSpline", A::Words, "BSpline 2", "BSpline NumNodes", BSpline},
    {SCRIPT_LINE_SNAP, "SNAP", "LineSnap", A::Words, "LineSnap 2.0", "LineSnap threshold",
     [](CZelDoc &doc, L l) -> BOOL {
         std::string word;
         float distance = 0.0f;
         if (ScanFields(l.text, {{'s', &word}, {'f', &distance}}) != 2)
             return FALSE;
         doc.SnapChains(static_cast<int>(std::max(std::min(distance, 1e9f), -1e9f)));
         return TRUE;
     }},
    {SCRIPT_LINE_DELETE, "LINEDELETE", "LineDelete", A::Words, "LineDelete 0 10", "LineDelete minLength maxlength",
     LineDelete},
    {SCRIPT_DELETE_ALL_LINES, "DELETEALLLINES", "DeleteAllLines", A::Words, "DeleteAllLines", "DeleteAllLines",
     [](CZelDoc &doc, L) -> BOOL {
         doc.EditLines()->DeleteAll();
         return TRUE;
     }},
    {SCRIPT_SET_LAYER, "SETLAYER", "SetLayer", A::Words, "SetLayer 10", "SetLayer layerID",
     [](CZelDoc &doc, L l) -> BOOL {
         const CLayer *layer = FindOrAddLayer(doc, LayerNameArgument(l.text, "Unknown"));
         doc.EditLines()->SetLayerInRect(layer ? layer->m_id : 0, layer ? layer->m_color : RGB(0, 255, 0), 0,
                                    RECT{0, 0, 0, 0});
         return TRUE;
     }},
    {SCRIPT_DELETE_LAYER, "DELETELAYER", "DeleteLayer", A::Words, "DeleteLayer 10", "DeleteLayer layerID",
     [](CZelDoc &doc, L l) -> BOOL {
         const CLayer *layer =
             doc.EditLayers(DocEditCount::NotCounted)->FindLayerByName(LayerNameArgument(l.text, "0"));
         if (layer)
             doc.DeleteLayer(layer->m_id);
         return TRUE;
     }},
    {SCRIPT_CREATE_POLYGONS, "POLYGON", "CreatePolygons", A::Words, "CreatePolygons 2", "CreatePolygons threshold",
     [](CZelDoc &doc, L l) -> BOOL {
         std::string word;
         int gap = 2;
         if (ScanFields(l.text, {{'s', &word}, {'d', &gap}}) != 2)
             gap = 2;
         doc.CreatePolygons(gap, TRUE);
         return TRUE;
     }},
    {SCRIPT_LOAD_OCR, "LOADOCR", "LoadOCR", A::RestAfterWord, "LoadOCR Drive:\\FilePath\\FileName.OCR",
     "LoadOCR Drive:\\FilePath\\FileName.OCR",
     [](CZelDoc &doc, L l) -> BOOL {
         return l.argument.empty() ? TRUE
                                   : doc.EditCharacters(DocEditCount::NotCounted)->ReadOcrFile(l.argument.c_str());
     }},
    {SCRIPT_DETECT_TEXT_BLOCK, "DETECTTEXTB", "DetectTextBlock", A::Words, "DetectTextBlock 16 24",
     "DetectTextBlock width(in pixels) height(in pixels)",
     [](CZelDoc &doc, L l) -> BOOL {
         std::string word;
         int size[2] = {8, 8};
         ScanFields(l.text, {{'s', &word}, {'d', &size[0]}, {'d', &size[1]}});
         return doc.DetectTextBlocks(size);
     }},
    {SCRIPT_OCR_CONVERT, "OCRCONVERT", "OCRConvert", A::Words, "OCRConvert", "OCRConvert",
     [](CZelDoc &doc, L) -> BOOL { return doc.ConvertTextBlocksToNotes() != 0; }},
    {SCRIPT_SAVE_NOTES, "SAVENOTES", "SaveNotes", A::RestAfterWord, "SaveNotes [filename]", "SaveNotes [filename]",
     [](CZelDoc &doc, L l) -> BOOL { return SaveNotes(doc, l.argument); }},
    {SCRIPT_SAVE_TEXT_BLOCKS, "SAVETEXTBLOCKS", "SaveTextBlocks", A::RestAfterWord, "SaveTextBlocks [filename]",
     "SaveTextBlocks [filename]",
     [](CZelDoc &doc, L l) -> BOOL {
         std::string target = l.argument;
         if (target.empty())
             target = ImagePathWithExtension(doc, "BLK");
         return !target.empty() && doc.EditTextBlocks(DocEditCount::NotCounted)->WriteBlkFile(target.c_str());
     }},
    {SCRIPT_MIF_COORDSYS, "MIFCOORDSYS", "MIFCoordSys", A::RestKeepingBlanks,
     "MIFCoordSys CoordSys Earth \"Mercator\", 10, 62, \"m\", 0",
     "MIFCoordSys CoordSys Earth Projection type, datum, unitname,...",
     [](CZelDoc &doc, L l) -> BOOL {
         if (!l.argument.empty())
             doc.SetMifCoordSys(l.argument);
         return TRUE;
     }},
    {SCRIPT_EXPORT_VECTOR, "EXPORTVECTOR", "ExportVector", A::Words, "ExportVector BiLinear [Region] SHP",
     "ExportVector BiLinear/Triangulate [Region] FileType(SHP/GEN/DXF/MIF/PRJ)",
     [](CZelDoc &doc, L l) -> BOOL { return ExportVector(doc, l.upper); }},
    {SCRIPT_SAVE_WORLD_FILE, "SAVEWORLD", "SaveWorldFile", A::Words, "SaveWorldFile TFW", "SaveWorldFile TFW/TAB",
     [](CZelDoc &doc, L l) -> BOOL { return SaveWorldFile(doc, l.upper); }},
    {SCRIPT_FILE_CLOSE, "FILECLOSE", "FileClose", A::Words, "FileClose", "FileClose",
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
        static const ScriptCommandInfo none{SCRIPT_NONE, "", "", ScriptArgs::Words, "", "", nullptr};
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

int FindScriptCommand(const std::string &line)
{
    if (line.empty() || line[0] == ';')
        return SCRIPT_NONE;
    // The first word names the command when it is a command word, so that
    // an argument holding another command's keyword changes nothing.
    const std::string s = SkipBlanks(line);
    size_t end = 0;
    while (end < s.size() && !IsBlank(s[end]))
        end++;
    const std::string first = AsciiUpper(s.substr(0, end));
    for (int c = 1; c <= SCRIPT_COMMAND_COUNT; c++)
        if (first == AsciiUpper(GetScriptCommandInfo(c).word))
            return c;
    const std::string upper = AsciiUpper(line);
    for (int c = 1; c <= SCRIPT_COMMAND_COUNT; c++)
        if (Found(upper, GetScriptCommandInfo(c).keyword))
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
    if (command == SCRIPT_NONE)
        return FALSE;
    const ScriptCommandInfo &info = GetScriptCommandInfo(command);
    const std::string upper = AsciiUpper(text);
    const ScriptLine scriptLine{command, text, upper, ArgumentOf(info, text)};
    const BOOL ok = info.run(*this, scriptLine) ? TRUE : FALSE;
    // Whatever the line touched, a tool of a view on this document must
    // not keep pointers into it.
    NoteChange();
    return ok;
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
            report(line, ok);
        progress.SetPos(++done);
    }
    return failed;
}
