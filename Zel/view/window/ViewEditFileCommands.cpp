// The view's Edit and File commands that hand the document's bulk
// deletions and side files (layers, notes, characters, text blocks) to
// app/SideFileCommands, with their update rules; and the two operations
// the Smooth Lines and Remove Lines dialogs call on the view.
#include "view/window/ViewEditFileCommands.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "app/ImageCommands.h"
#include "app/SideFileCommands.h"
#include "app/ZelDoc.h"
#include "platform/FilePath.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "vectorize/OcrDlgModel.h"
#include "view/ToolRouter.h"
#include "view/window/View.h"

namespace {

bool ToolModeIsOneOf(const CZelView &view, std::initializer_list<unsigned> modes)
{
    const unsigned mode = view.GetToolMode();
    for (unsigned m : modes)
        if (m == mode)
            return true;
    return false;
}

} // namespace

void CZelView::SmoothLines(float tolerance, RECT area)
{
    if (!m_doc)
        return;
    m_doc->Settings().smoothTolerance = tolerance;
    {
        CBusyCursor busy;
        m_doc->Vectors().SmoothChains(area, tolerance);
    }
    Invalidate();
}

void CZelView::RemoveLines(int minimum, int maximum, RECT area, int mode)
{
    if (!m_doc)
        return;
    {
        CBusyCursor busy;
        RemoveLinesCriteria criteria;
        criteria.low = minimum;
        criteria.high = maximum;
        criteria.area = area;
        criteria.mode = mode;
        m_doc->Vectors().RemoveChains(criteria);
    }
    Invalidate();
}

namespace {

void RegisterEditCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    const auto doc = [v]() { return v->GetDocument(); };

    // The attribute file opens in the user's editor for its type; what the
    // desktop answers is not waited for.
    commands.On(
        ID_EDIT_ATTRIBUTE_FILE,
        [doc]() {
            if (doc() && !doc()->Settings().attributePath.empty())
                QDesktopServices::openUrl(
                    QUrl::fromLocalFile(QString::fromStdString(doc()->Settings().attributePath)));
        },
        [doc](CCmdUI &ui) { ui.Enable(doc() && !doc()->Settings().attributePath.empty()); });
    commands.On(
        ID_EDIT_DELETE_LINES,
        [v, doc]() {
            if (doc() && DeleteLinesCommand(*doc(), v->GetSelectionRect(), v->Tools().HoldsUndoOn(kDocLines)))
                v->Invalidate();
        },
        [v, doc](CCmdUI &ui) {
            ui.Enable(doc() && !doc()->Vectors().Lines().IsEmpty() &&
                      !ToolModeIsOneOf(*v, {kToolLine, kToolLineAttributes}));
        });
    commands.On(
        ID_EDIT_DELETE_POINTS,
        [v, doc]() {
            if (doc() && DeletePointsCommand(*doc(), v->Tools().HoldsUndoOn(kDocPoints)))
                v->Invalidate();
        },
        [v, doc](CCmdUI &ui) {
            ui.Enable(doc() && !doc()->Vectors().Points().IsEmpty() && v->GetToolMode() != kToolPoints);
        });
    commands.On(
        ID_EDIT_DELETE_TEXT_BLOCKS,
        [v, doc]() {
            if (doc() && DeleteTextBlocksCommand(*doc(), v->GetSelectionRect()))
                v->Invalidate();
        },
        [doc](CCmdUI &ui) { ui.Enable(doc() && !doc()->Vectors().TextBlocks().IsEmpty()); });
    // The world transform goes; a geo-coded display falls back to pixels.
    // Nothing drawn depends on it, so no repaint.
    commands.On(
        ID_EDIT_DELETE_TFW,
        [v, doc]() {
            if (!doc())
                return;
            // Closing offers to save the removal: the project still holds
            // the old transform.
            doc()->Georef().EditWorldFile(DocEditCount::NotCounted)->Remove();
            if (v->Port().m_coordMode == kCoordGeo)
                v->Port().m_coordMode = kCoordImage;
        },
        [doc](CCmdUI &ui) { ui.Enable(doc() && doc()->Georef().WorldFile().m_type != 0); });
    // Deleting and loading in the dialog change the trained set at once.
    commands.On(
        ID_EDIT_OCR_SIGNATURES,
        [doc]() {
            COcrDialogs *dialogs = Prompts<COcrDialogs>::Get();
            if (!doc() || !dialogs)
                return;
            COcrDlgModel model(*doc()->Vectors().EditCharacters(DocEditCount::NotCounted));
            dialogs->RunOcrDlg(model);
        },
        [doc](CCmdUI &ui) { ui.Enable(doc() && doc()->Vectors().Characters().GetCount() > 0); });
    // Cut shares Copy's handler but is never enabled; Paste does nothing.
    commands.On(
        ID_EDIT_CUT, [v]() { v->Commands().Execute(ID_EDIT_COPY); }, [](CCmdUI &ui) { ui.Enable(false); });
    commands.On(
        ID_EDIT_PASTE, []() {}, [](CCmdUI &ui) { ui.Enable(false); });
    commands.On(
        ID_VIEW_OVERLAYS, []() {}, [](CCmdUI &) {});

    // Importing replaces lines and points under an editing tool's picks.
    commands.OnUpdate(ID_FILE_IMPORT_VECTOR, [v](CCmdUI &ui) {
        ui.Enable(!ToolModeIsOneOf(*v, {kToolLine, kToolPoints, kToolLineAttributes, kToolPointAttributes}));
    });

}

// A command of a side file of the document (layers, notes, characters,
// text blocks): what it runs, when it is enabled (nullptr: always) and the
// overlay a load that read something switches on (nullptr: none).
struct SideFileCommand {
    int id;
    bool (*run)(CZelDoc &doc);
    bool (*enabled)(CZelDoc &doc);
    BOOL DisplayOptions::*shows;
};

bool HasTextBlocks(CZelDoc &doc) { return !doc.Vectors().TextBlocks().IsEmpty(); }
bool HasCharacters(CZelDoc &doc) { return doc.Vectors().Characters().GetCount() > 0; }

const SideFileCommand kSideFileCommands[] = {
    // --- File > Layer ---
    {ID_FILE_LOAD_LAYERS, RunLoadLayersCommand, [](CZelDoc &doc) { return doc.Vectors().Layers().GetCount() < 2; },
     nullptr},
    {ID_FILE_SAVE_LAYERS, RunSaveLayersCommand, nullptr, nullptr},
    // --- File > OCR and Text ---
    {ID_FILE_LOAD_NOTES, RunLoadNotesCommand,
     [](CZelDoc &doc) {
         return doc.Raster().Image().pixels || !doc.Vectors().Lines().IsEmpty() || !doc.Vectors().Points().IsEmpty();
     },
     &DisplayOptions::notes},
    {ID_FILE_SAVE_NOTES, RunSaveNotesCommand, [](CZelDoc &doc) { return !doc.Vectors().Notes().IsEmpty(); }, nullptr},
    {ID_FILE_LOAD_OCR, RunLoadOcrCommand,
     [](CZelDoc &doc) { return HasTextBlocks(doc) && doc.Raster().Image().pixels != nullptr; }, nullptr},
    {ID_FILE_SAVE_OCR, RunSaveOcrCommand, HasCharacters, nullptr},
    {ID_FILE_LOAD_TEXT_BLOCKS, RunLoadTextBlocksCommand, [](CZelDoc &doc) { return !doc.Vectors().Lines().IsEmpty(); },
     &DisplayOptions::textBlocks},
    {ID_FILE_SAVE_TEXT_BLOCKS, RunSaveTextBlocksCommand, HasTextBlocks, nullptr},
};

void RegisterSideFileCommands(CZelView &view)
{
    CZelView *v = &view;
    for (const SideFileCommand &command : kSideFileCommands) {
        auto run = [v, command]() {
            CZelDoc *doc = v->GetDocument();
            if (doc && command.run(*doc) && command.shows) {
                v->Options().*command.shows = TRUE;
                v->Invalidate();
            }
        };
        if (!command.enabled) {
            view.Commands().On(command.id, run);
            continue;
        }
        view.Commands().On(command.id, run, [v, command](CCmdUI &ui) {
            ui.Enable(v->GetDocument() && command.enabled(*v->GetDocument()));
        });
    }
}

void RegisterImageFileCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    const auto doc = [v]() { return v->GetDocument(); };

    // --- File: the image itself ---
    // Reload Image reads the image file again (the reader reports failures).
    commands.On(
        ID_FILE_RELOAD_IMAGE,
        [v, doc]() {
            CZelDoc *d = doc();
            if (!d || d->Settings().imagePath.empty())
                return;
            {
                CBusyCursor busy;
                if (!ReloadImage(*d))
                    return;
            }
            v->RefreshImageDisplay();
        },
        [doc](CCmdUI &ui) {
            ui.Enable(doc() && doc()->Raster().Image().pixels && !doc()->Settings().imagePath.empty());
        });
    // Save Image As: the image under a new name, which the window then bears.
    commands.On(
        ID_FILE_SAVE_IMAGE_AS,
        [doc]() {
            CZelDoc *d = doc();
            if (!d)
                return;
            std::string proposed = d->Settings().imagePath;
            if (!proposed.empty()) {
                CFilePath p(proposed);
                p.SetExtension("");
                proposed = p.GetFullPath();
            }
            std::string path = Ui().ChooseSaveFile(
                "Save As", "TIFF Files (*.tif)|PNG Files (*.png)|JPEG Files (*.jpg)", proposed);
            if (path.empty())
                return;
            if (CFilePath(path).Extension().empty())
                path += ".tif";
            if (!d->OnSaveDocument(path.c_str()))
                return;
            if (CZelDoc::Hooks().addRecentFile)
                CZelDoc::Hooks().addRecentFile(path.c_str());
        },
        [doc](CCmdUI &ui) { ui.Enable(doc() && doc()->Raster().Image().pixels); });
}

} // namespace

void RegisterEditFileCommands(CZelView &view)
{
    RegisterEditCommands(view);
    RegisterSideFileCommands(view);
    RegisterImageFileCommands(view);
}
