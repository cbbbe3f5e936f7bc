/*
 * Writes the document's lines and points as a DEM or an ASCII grid file and passes the path to the
 * viewer hook. Both commands follow the same path: fill a model from the workspace and file name,
 * let the dialog change it, build the grid, write, then open. With no dialogs installed, the
 * model's start values are used.
 */
#include "view/window/ElevationCommands.h"

#include "app/ZelDoc.h"
#include "formats/DemDlgModel.h"
#include "formats/ElevationGrid.h"
#include "formats/GridDlgModel.h"
#include "platform/UiHelpers.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

bool HasElevationData(const CZelView &view)
{
    const CZelDoc *doc = view.GetDocument();
    // Either kind of feature is enough to enable the commands.
    return doc && (!doc->Vectors().Lines().IsEmpty() || !doc->Vectors().Points().IsEmpty());
}

void OpenWritten(const std::string &path)
{
    // With no opener set, the written file is just left on disk.
    if (ElevationFileOpener open = ElevationFileOpenerHook())
        open(path.c_str());
}

void OnCreateDem(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    CDemDlgModel model(doc->Workspace(), doc->Settings().pathName);
    CElevationGridDialogs *dialogs = Prompts<CElevationGridDialogs>::Get();
    if (dialogs && !dialogs->RunDemDlg(model))
        return;
    // Kept in a local because the grid is given its address; it must live until the file is
    // written.
    const DemHeader header = model.Header();
    BOOL written;
    {
        // The block ends the busy cursor and destroys the grid before the viewer is opened.
        CBusyCursor busy;
        CGrid grid(&doc->Vectors().Lines(), &doc->Vectors().Points(), doc->Workspace(), model.CellSize(), model.Path(),
                   &header);
        written = grid.WriteDemFile();
    }
    if (written)
        OpenWritten(model.Path());
}

void OnCreateGrid(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    CGridDlgModel model(doc->Workspace(), doc->Settings().pathName);
    CElevationGridDialogs *dialogs = Prompts<CElevationGridDialogs>::Get();
    if (dialogs && !dialogs->RunGridDlg(model))
        return;
    BOOL written;
    {
        CBusyCursor busy;
        CGrid grid(&doc->Vectors().Lines(), &doc->Vectors().Points(), doc->Workspace(), model.CellSize(), model.Path());
        written = grid.WriteAsciiGridFile();
    }
    if (written)
        OpenWritten(model.Path());
}

} // namespace

ElevationFileOpener &ElevationFileOpenerHook()
{
    // Returned by reference, so assigning to the call's result installs the opener for all views.
    static ElevationFileOpener opener = nullptr;
    return opener;
}

void RegisterElevationCommands(CZelView &view)
{
    CZelView *v = &view;
    CCommandMap &commands = view.Commands();
    const auto enabled = [v](CCmdUI &ui) { ui.Enable(HasElevationData(*v)); };
    commands.On(ID_FILE_CREATE_DEM, [v]() { OnCreateDem(*v); }, enabled);
    commands.On(ID_FILE_CREATE_GRID, [v]() { OnCreateGrid(*v); }, enabled);
}
