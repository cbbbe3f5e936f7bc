#include "app/ZelDoc.h"

#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/FilePath.h"
#include "platform/SafeFile.h"
#include "platform/UiHelpers.h"
#include "georef/CoordSystem.h"
#include "georef/GeoTiffGeoref.h"
#include "georef/GeorefEdits.h"
#include "raster/RasterImage.h"
#include "platform/AsciiText.h"

namespace {

RECT UnionOf(const RECT &a, const RECT &b)
{
    RECT u;
    UnionRect(&u, &a, &b);
    return u;
}

} // namespace

CDocumentHooks &CZelDoc::Hooks()
{
    static CDocumentHooks hooks;
    return hooks;
}

bool IsProjectPath(const char *path)
{
    const std::string u = AsciiUpper(path);
    for (const char *tag : {".PRJ", ".PBK"}) {
        const size_t at = u.find(tag, 1);
        if (at != std::string::npos)
            return true;
    }
    return false;
}

CZelDoc::CZelDoc()
{
    UpdateLayerBox();
    // A new document is what a new document's files would hold.
    m_project.NoteSaved();
}

CZelDoc::~CZelDoc()
{
    DetachFrom3DView();
    DeleteContents();
}

DocParts DocPartOf(const CZelDoc &doc, const void *object)
{
    const CDocVectors &v = doc.Vectors();
    const auto is = [object](const auto &part) { return object == static_cast<const void *>(&part); };
    if (is(doc.Raster().Image()))
        return kDocImage;
    if (is(v.Lines()) || is(v.Lines(OnLayers::Hidden)) || is(v.ROI()))
        return kDocLines;
    if (is(v.Points()) || is(v.Points(OnLayers::Hidden)))
        return kDocPoints;
    if (is(v.Notes()) || is(v.Notes(OnLayers::Hidden)))
        return kDocNotes;
    if (is(v.TextBlocks()) || is(v.Symbols()))
        return kDocTextBlocks;
    if (is(doc.Georef().ControlPoints()))
        return kDocControlPoints;
    return kDocOther;
}

void CZelDoc::DeleteContents()
{
    NoteChange();
    {
        auto image = m_raster.EditImage(DocEditCount::NotCounted);
        FreeRasterImage(&*image);
    }
    m_imageIsMask = false;
    m_scanUnderMask = nullptr;
    m_vectors.DeleteFeatures();
    m_georef.EditControlPoints(DocEditCount::NotCounted)->RemoveAll();
    m_georef.EditWorldFile(DocEditCount::NotCounted)->Reset();
}

BOOL CZelDoc::OnNewDocument()
{
    NoteChange();
    DeleteContents();
    m_workspace = RECT{0, 0, 2047, 2047};
    m_vectors.EditLines(DocEditCount::NotCounted)->SetPickRadiusForImage(2048, 2048);
    m_project.NoteSaved();
    return TRUE;
}

void CZelDoc::Report(const std::string &text, MsgIcon icon) const
{
    Ui().Message(text, icon, "");
}

void CZelDoc::SetPickRadiusFromWorkspace()
{
    // Imported data far apart give a workspace wider than an int counts.
    const auto span = [](LONG from, LONG to) {
        const int64_t n = static_cast<int64_t>(to) - from + 1;
        return static_cast<int>(std::min<int64_t>(std::max<int64_t>(n, 1), INT_MAX));
    };
    m_vectors.EditLines(DocEditCount::NotCounted)
        ->SetPickRadiusForImage(span(m_workspace.left, m_workspace.right), span(m_workspace.top, m_workspace.bottom));
}

BOOL CZelDoc::OnOpenDocument(const char *path)
{
    NoteChange();
    CBusyCursor busy;
    if (!IsProjectPath(path) && VectorFormats().ReaderForPath(path ? path : "")) {
        // A vector file opens as a document of its data alone.
        if (!ImportVector(path))
            return FALSE;
        m_settings.pathName = path;
        return TRUE;
    }
    if (IsProjectPath(path)) {
        if (!OpenProject(path))
            return FALSE;
    } else {
        // The image is read into a scratch record first, so that a file that
        // cannot be read leaves the document exactly as it was.
        CRasterImage image;
        CImageReadInfo info;
        if (!ReadDocumentImage(path, &image, Reporter(), &info)) {
            Report("Error reading image file.", MsgIcon::Warning);
            return FALSE;
        }
        auto target = m_raster.EditImage(DocEditCount::NotCounted);
        MoveImageRecord(&image, &*target);
        m_imageFrameChanged = FALSE;
        m_settings.imagePath = path;
        AfterImageRead(info);
    }
    // Its outcome does not decide the opening: the loaders report their own failures.
    Georef().OpenGeoreferenceCompanion(path);
    if (m_raster.HasImage())
        m_workspace = RECT{0, 0, m_raster.Image().width - 1, m_raster.Image().height - 1};
    SetPickRadiusFromWorkspace();
    UpdateLayerBox();
    m_settings.pathName = path;
    // A sheet or project just opened holds what its files hold: the
    // project, the image's georeference (its GeoTIFF keys, a companion file
    // accepted), and what opening worked out from them (the pick radius of
    // the image's size). Only a later change of it is unsaved.
    m_project.NoteSaved();
    return TRUE;
}

int CZelDoc::OpenNextSheet(const char *path)
{
    NoteChange();
    DeleteContents();
    m_vectors.EditTextBlocks(DocEditCount::NotCounted)->DeleteAll();
    m_vectors.EditSymbols(DocEditCount::NotCounted)->DeleteAll();
    m_vectors.EditTriangles(DocEditCount::NotCounted)->RemoveAll();
    m_vectors.EditROI(DocEditCount::NotCounted)->DeleteAll();
    m_georef.SetMifCoordSys("");
    m_georef.SetCoordSys("");
    // The files of the sheet before name nothing of this one.
    for (std::string *p : {&m_settings.vectorPath, &m_settings.pointPath, &m_settings.controlPointPath,
                           &m_settings.projectPath, &m_settings.attributePath, &m_settings.worldFilePath,
                           &m_settings.pathName})
        p->clear();
    SetImageModified(FALSE);
    m_settings.imagePath = path ? path : "";
    CImageReadInfo info;
    {
        auto image = m_raster.EditImage(DocEditCount::NotCounted);
        if (!ReadDocumentImage(path, &*image, Reporter(), &info))
            return 0;
    }
    AfterImageRead(info);
    // Its outcome does not decide the opening: the loaders report their own failures.
    Georef().OpenGeoreferenceCompanion(path);
    UpdateWorkspaceRect();
    SetPickRadiusFromWorkspace();
    UpdateLayerBox();
    m_settings.pathName = m_settings.imagePath;
    // A sheet or project just opened holds what its files hold: the
    // project, the image's georeference (its GeoTIFF keys, a companion file
    // accepted), and what opening worked out from them (the pick radius of
    // the image's size). Only a later change of it is unsaved.
    m_project.NoteSaved();
    return 1;
}

int CZelDoc::ReadImageFile(const char *path, ImageReadAs as)
{
    if (as == ImageReadAs::NextSheet)
        return OpenNextSheet(path);
    if (as == ImageReadAs::RecoveredCopy) {
        const std::string kept = m_settings.imagePath;
        // Tried quietly first, so that a copy that cannot be read leaves the
        // image read with the project.
        CRasterImage probe;
        if (!path || LoadImageFile(path, &probe, CImageFileReporter(true)) != 1 || !ReadImageFile(path))
            return 0;
        m_settings.imagePath = kept;
        SetImageModified(TRUE);
        m_imageFrameChanged = TRUE;
        return 1;
    }
    NoteChange();
    m_imageFrameChanged = FALSE;
    m_imageIsMask = false;
    m_scanUnderMask = nullptr;
    m_settings.imagePath = path ? path : "";
    CImageReadInfo info;
    {
        auto image = m_raster.EditImage(DocEditCount::NotCounted);
        image->Free();
        if (!ReadDocumentImage(path, &*image, Reporter(), &info))
            return 0;
    }
    AfterImageRead(info);
    // The frame is the image's, whatever a project read before said.
    UpdateWorkspaceRect();
    SetPickRadiusFromWorkspace();
    return 1;
}

void CZelDoc::AfterImageRead(const CImageReadInfo &info)
{
    // An RGB image is shown through the palette of its most frequent colours.
    m_raster.RebuildDisplayPalette();
    // A GeoTIFF's georeference replaces the document's, unless the document
    // already has a full set of control points and a world transform.
    if (info.fileType == IMAGE_FILE_TIFF &&
        !(m_georef.ControlPoints().GetCount() >= 4 && m_georef.WorldFile().m_type == 3))
        Georef().SyncGeoTiffGeoreference(1);
}

BOOL CZelDoc::OnSaveDocument(const char *path)
{
    // Only a TIFF carries the georeference.
    if (ImageSaveFormatFor(path) == ImageSaveFormat::Tiff &&
        (m_georef.ControlPoints().GetCount() > 3 || m_georef.WorldFile().IsPresent())) {
        if (Ui().AskYesNo("Save image as GeoTIFF?", Answer::Yes) == Answer::Yes)
            Georef().SyncGeoTiffGeoreference(0);
    }
    int ok;
    {
        CBusyCursor busy;
        ok = WriteImageAndGeoreference(path ? path : "", [&](SafeFileSet &set, const CRasterImage &image) {
            return SaveImageFile(path, image, Reporter(), &set) == 1;
        });
    }
    if (!ok)
        return FALSE;
    m_settings.imagePath = path;
    SetImageModified(FALSE);
    // Whichever command asked for the name (Save Image As, or the question
    // before saving a project), the windows bear the image's new name.
    if (Hooks().imageRenamed)
        Hooks().imageRenamed(this, path);
    return TRUE;
}

BOOL CZelDoc::SaveModified()
{
    if (!Project().AskSaveProject())
        return FALSE;
    return AskSaveImage();
}

BOOL CZelDoc::AskSaveImage()
{
    if (!m_imageModified)
        return TRUE;
    if (Ui().AskYesNo("Image has been modified. Save?", Answer::No) != Answer::Yes)
        return TRUE;
    return SaveImageAsChosen();
}

BOOL CZelDoc::SaveImageAsChosen()
{
    const std::string proposed = m_settings.imagePath.empty() ? "*.tif" : m_settings.imagePath;
    const std::string chosen = Ui().ChooseSaveFile("Save Image", "TIFF Files (*.tif) |*.tif||", proposed);
    if (chosen.empty())
        return FALSE;
    if (OnSaveDocument(chosen.c_str()))
        return TRUE;
    Report("Error saving image.", MsgIcon::Warning);
    return FALSE;
}

BOOL CZelDoc::SaveImageFirst(const std::string &what, ImageFit fit, std::string *besideImage)
{
    const bool unsaved = m_imageFrameChanged || (fit == ImageFit::Pixels && m_imageModified);
    if (!unsaved || !m_raster.HasImage() || m_settings.imagePath.empty())
        return TRUE;
    const std::string name = CFilePath(m_settings.imagePath).GetFileName();
    const std::string why =
        m_imageFrameChanged ? "The image " + name +
                                  " was turned, flipped, cropped or resized and is not saved: its file holds the "
                                  "image as it was, which " + what + " would not fit."
                            : "The image " + name + " was changed and is not saved: its file holds the pixels as "
                                                    "they were, and " + what + " names that file for its pixels.";
    if (m_quiet) {
        Report(why + " Save the image first (SaveImage OVERWRITE).", MsgIcon::Error);
        return FALSE;
    }
    if (Ui().AskYesNo(why + " Save the image first?", Answer::Yes) != Answer::Yes)
        return FALSE;
    const std::string before = m_settings.imagePath;
    if (!SaveImageAsChosen())
        return FALSE;
    // What was to go beside the old file goes beside the new one: the old
    // file's companions describe the old file.
    if (besideImage && m_settings.imagePath != before &&
        WithExtension(*besideImage, "") == WithExtension(before, ""))
        *besideImage = WithExtension(m_settings.imagePath, "") + CFilePath(*besideImage).Extension();
    return TRUE;
}

BOOL CZelDoc::WriteImageAndGeoreference(const std::string &path,
                                        const std::function<bool(SafeFileSet &, const CRasterImage &)> &stage)
{
    CZelDoc &doc = *this;
    ForgetFileError();
    SafeFileSet set;
    CRasterImage scratch;
    const CRasterImage *image = path.empty() ? nullptr : ImageToSave(scratch);
    if (!image || !stage(set, *image))
        return FALSE;
    if (!StageImageCompanions(doc, set, path, doc.Settings().imagePath, doc.IsImageModified() != FALSE))
        return FALSE;
    if (!set.Commit()) {
        doc.Report(WriteFailureMessage("The image " + CFilePath(path).GetFileName() +
                                   " and its georeference files could not be written; the files are as they were."),
               MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

void CZelDoc::SetImageModified(BOOL flag)
{
    m_imageModified = flag;
    if (!flag)
        m_imageFrameChanged = FALSE;
}

BOOL TakeUpRecoveredWork(CZelDoc &doc, const std::string &project, const std::string &editedImage)
{
    doc.Settings().projectPath = project;
    doc.Settings().pathName = project;
    const bool imageRead =
        !CFilePath(editedImage).Exists() || doc.ReadImageFile(editedImage.c_str(), ImageReadAs::RecoveredCopy);
    // Recovered work is unsaved work: closing the window asks about it.
    doc.Project().ForgetSaved();
    return imageRead ? TRUE : FALSE;
}

BOOL CZelDoc::UpdateWorkspaceRect()
{
    if (m_raster.HasImage()) {
        m_workspace = RECT{0, 0, m_raster.Image().width - 1, m_raster.Image().height - 1};
        return TRUE;
    }
    const RECT features = UnionOf(m_vectors.Lines().GetBoundingRect(), m_vectors.Points().GetBoundingRect());
    RECT r;
    const BOOL result = UnionRect(&r, &features, &m_workspace);
    m_workspace = r;
    return result;
}

BOOL CZelDoc::SetWorkspaceRect(RECT *rect)
{
    if (!rect || m_raster.HasImage())
        return FALSE;
    // A reversed rectangle is accepted once its corners are put in order.
    RECT r = *rect;
    NormalizeRect(&r);
    if (IsRectEmpty(&r))
        return FALSE;
    *rect = r;
    m_workspace = r;
    return TRUE;
}

void CZelDoc::UpdateLayerBox()
{
    if (Hooks().updateLayerBox)
        Hooks().updateLayerBox(this);
}

void CZelDoc::DetachFrom3DView()
{
    if (Hooks().detachFrom3DView)
        Hooks().detachFrom3DView(this);
}

BOOL CDocGeoref::FitBilinearTransform(double xCoef[4], double yCoef[4])
{
    int order = 4;
    return ::FitBilinearTransform(m_controlPts, xCoef, yCoef, &order);
}

int CDocGeoref::SyncGeoTiffGeoreference(int direction)
{
    // The image's georeference keys, not its pixels: nothing to count.
    auto image = m_doc.Raster().EditImage(DocEditCount::NotCounted);
    const int result = ::SyncGeoTiffGeoreference(*image, m_controlPts, m_tfw, direction);
    // The coordinate system travels with the georeference: the file's
    // becomes the document's, and the document's (when it knows one) is
    // what the keys will name.
    if (direction == kGeoTiffFromImage) {
        if (image->geoCrsCode > 0)
            m_coordSys = CoordSysFromEpsg(image->geoCrsCode);
    } else if (!m_coordSys.empty()) {
        bool geographic = false;
        image->geoCrsCode = CoordSysEpsgCode(m_coordSys, &geographic);
        image->geoModelType = image->geoCrsCode > 0 ? (geographic ? 2 : 1) : 0;
    }
    return result;
}
