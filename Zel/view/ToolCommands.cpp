/*
 * Fills the command table with the view's tool commands, most of them from two tables: one for the
 * editors, one for their sub-commands. Each handler asks the router for the current tool and mode
 * when it runs, so the menus follow the router and nothing is remembered here. Editor commands end
 * in the router's SetTool and sub-commands in its Command, so a sub-command works only once its
 * mode is current. The region-of-interest shapes differ in starting their own tool first.
 */
#include "view/ToolCommands.h"

#include "app/ZelDoc.h"
#include "res/Resource.h"

// A string resource's id doubles as the command id, so it shares one number space with the real
// commands in the table. The extern declaration in the header gives this const external linkage;
// without it the name would be local to this file.
const int kIdleMessageCommand = IDS_IDLEMESSAGE;

namespace {

// What the document must hold before an editor's item is enabled. Nothing is met even without a
// document; the others need one.
enum class Needs { Nothing, Lines, Points, ImagePixels };

// How an editor's menu item switches.
enum class Switch {
    // This tests the mode alone, so it switches off even when the router has no tool object.
    Toggle,         // off when its mode is current, else on
    ToggleWithTool, // the same, but only a current tool of the mode switches off
    PointEditor,    // off only when the point editor is the current tool
    On,             // always a fresh tool, never off
};

struct EditorCommand {
    int id;
    // Compared with the router's current mode and also handed to SetTool, so it must be one of the
    // router's mode values.
    unsigned mode;
    Switch how;
    Needs needs;
    // When false, the update rule never touches the item's check; the notes editor is the one such
    // row.
    bool showCheck;
};

// Each row becomes one command. The pan row joins Switch::On with a check: choosing the checked
// item again sets the pan tool once more and does not return to the region tool.
const EditorCommand kEditors[] = {
    {ID_EDIT_LINE_EDITOR, kToolLine, Switch::Toggle, Needs::Nothing, true},
    {ID_EDIT_CTRLPT_EDITOR, kToolControlPoints, Switch::Toggle, Needs::Nothing, true},
    {ID_EDIT_POINT_EDITOR, kToolPoints, Switch::PointEditor, Needs::Nothing, true},
    {ID_EDIT_TEXT_BLOCK_EDITOR, kToolTextBlocks, Switch::ToggleWithTool, Needs::Lines, true},
    {ID_EDIT_NOTES_EDITOR, kToolNotes, Switch::On, Needs::Nothing, false},
    {ID_EDIT_LINE_ATTRIBUTES, kToolLineAttributes, Switch::Toggle, Needs::Lines, true},
    {ID_EDIT_POINT_ATTRIBUTES, kToolPointAttributes, Switch::Toggle, Needs::Points, true},
    {ID_EDIT_IMAGE_EDITOR, kToolPixel, Switch::ToggleWithTool, Needs::ImagePixels, true},
    {ID_VIEW_PAN, kToolPan, Switch::On, Needs::Nothing, true},
};

// What else a sub-command needs besides its tool.
enum class Extra { None, Undo, IndexedImage };

// A sub-command is enabled while the tool of its type (kAnyType: any tool)
// is current in its mode.
constexpr int kAnyType = -1;
// Both type and mode must match, because a mode can be current with a tool of another type.
// ID_BLOCK_ADD needs the text block tool itself, while ID_BLOCK_REMOVE, with kAnyType, needs just
// a tool in mode kToolTextBlocks.
struct SubCommand {
    int id;
    int type;
    unsigned mode;
    Extra extra;
};

// A new sub-command needs a row here to be registered; the loop in AddToolCommands gives every row
// the same pair of handlers.
const SubCommand kSubCommands[] = {
    // Line editor.
    {ID_LINE_NEW, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_AUTO_TRACE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_FREE_TRACE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_MULTI_TRACE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_BOUNDARY_TRACE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_NEW_RECTANGLE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_NEW_CIRCLE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_SMOOTH, kAnyType, kToolLine, Extra::None},
    {ID_LINE_BSPLINE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_SET_SMOOTHING, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_ADD_NODE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_MOVE_NODE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_DELETE_NODE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_JOIN, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_CLOSE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_MOVE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_COPY, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_SPLIT, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_REVERSE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_DELETE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_DELETE_ALL, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_SNAP_NODE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_SNAP_END, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_SNAP_LINE, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_SNAP_DISTANCE, kAnyType, kToolLine, Extra::None},
    {ID_LINE_LABEL_CONTOURS, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_HIGHLIGHT, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_INTERSECTION_SYMBOL, kAnyType, kToolLine, Extra::None},
    {ID_LINE_SET_LAYER, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_FORM_POLYGON, kTypeLine, kToolLine, Extra::None},
    {ID_LINE_UNDELETE, kTypeLine, kToolLine, Extra::None},
    // Control point editor.
    {ID_CTRLPT_NEW, kTypeControlPoint, kToolControlPoints, Extra::None},
    {ID_CTRLPT_MOVE, kTypeControlPoint, kToolControlPoints, Extra::None},
    {ID_CTRLPT_MODIFY, kTypeControlPoint, kToolControlPoints, Extra::None},
    {ID_CTRLPT_DELETE, kTypeControlPoint, kToolControlPoints, Extra::None},
    {ID_CTRLPT_CHECK, kTypeControlPoint, kToolControlPoints, Extra::None},
    {ID_CTRLPT_PICK, kTypeControlPoint, kToolControlPoints, Extra::None},
    // Point editor.
    {ID_POINT_NEW, kTypePoint, kToolPoints, Extra::None},
    {ID_POINT_DELETE, kTypePoint, kToolPoints, Extra::None},
    {ID_POINT_MOVE, kTypePoint, kToolPoints, Extra::None},
    {ID_POINT_SET_ID, kTypePoint, kToolPoints, Extra::None},
    {ID_POINT_ASSIGN_ID, kTypePoint, kToolPoints, Extra::None},
    {ID_POINT_SHOW_ID, kTypePoint, kToolPoints, Extra::None},
    {ID_POINT_SET_LAYER, kTypePoint, kToolPoints, Extra::None},
    // Text block editor.
    {ID_BLOCK_DELETE_TEXT_LINES, kTypeTextBlock, kToolTextBlocks, Extra::None},
    {ID_BLOCK_DELETE_ALL, kAnyType, kToolTextBlocks, Extra::None},
    {ID_BLOCK_ADD, kTypeTextBlock, kToolTextBlocks, Extra::None},
    {ID_BLOCK_REMOVE, kAnyType, kToolTextBlocks, Extra::None},
    {ID_BLOCK_GROUP, kTypeTextBlock, kToolTextBlocks, Extra::None},
    {ID_BLOCK_UNGROUP, kTypeTextBlock, kToolTextBlocks, Extra::None},
    {ID_BLOCK_TRAIN_OCR, kTypeTextBlock, kToolTextBlocks, Extra::None},
    {ID_BLOCK_TEST_OCR, kTypeTextBlock, kToolTextBlocks, Extra::None},
    {ID_BLOCK_UNDELETE, kTypeTextBlock, kToolTextBlocks, Extra::Undo},
    // Text notes editor.
    {ID_NOTE_ADD, kTypeNote, kToolNotes, Extra::None},
    {ID_NOTE_DELETE, kTypeNote, kToolNotes, Extra::None},
    {ID_NOTE_MODIFY, kTypeNote, kToolNotes, Extra::None},
    {ID_NOTE_MOVE, kTypeNote, kToolNotes, Extra::None},
    {ID_NOTE_ROTATE, kTypeNote, kToolNotes, Extra::None},
    {ID_NOTE_SET_LAYER, kTypeNote, kToolNotes, Extra::None},
    // Image editor.
    {ID_PIXEL_SHOW_VALUE, kTypePixel, kToolPixel, Extra::None},
    {ID_PIXEL_DRAW_VALUE, kTypePixel, kToolPixel, Extra::None},
    {ID_PIXEL_DRAW_LINE, kTypePixel, kToolPixel, Extra::None},
    {ID_PIXEL_FILL, kTypePixel, kToolPixel, Extra::None},
    {ID_PIXEL_MAP_VALUES, kTypePixel, kToolPixel, Extra::IndexedImage},
    {ID_PIXEL_UNDO_FILL, kTypePixel, kToolPixel, Extra::Undo},
};

// The null test comes first in each case that reads the document, so the update rules may pass on
// whatever GetDocument returns.
bool Has(const CZelDoc *doc, Needs needs)
{
    switch (needs) {
    case Needs::Nothing: return true;
    case Needs::Lines: return doc && !doc->Vectors().Lines().IsEmpty();
    case Needs::Points: return doc && !doc->Vectors().Points().IsEmpty();
    case Needs::ImagePixels: return doc && doc->Raster().Image().pixels;
    }
    return false;
}

bool SubCommandEnabled(const SubCommand &c, CToolRouter &router, ToolHost &host)
{
    CTool *tool = router.GetTool();
    // The null test must stay ahead of GetType. Callers also rely on it: a true result means that
    // the router has a tool.
    if (!tool || router.GetMode() != c.mode || (c.type != kAnyType && tool->GetType() != c.type))
        return false;
    switch (c.extra) {
    case Extra::None: return true;
    // The same test that enables Edit > Undo, so the two are available together while the tool is
    // current.
    case Extra::Undo: return router.CanUndo() != FALSE;
    case Extra::IndexedImage: {
        const CZelDoc *doc = host.GetDocument();
        // Grey, palette and classified images qualify; an image of another kind, or no document,
        // leaves the command greyed.
        return doc && (doc->Raster().Image().IsGrey() || doc->Raster().Image().IsPalette() ||
                       doc->Raster().Image().IsClassified());
    }
    }
    return false;
}

} // namespace

// The handlers copy their table row but keep references to the router and host, which they use
// long after this function has returned.
void AddToolCommands(CCommandMap &commands, CToolRouter &router, ToolHost &host)
{
    for (const EditorCommand &e : kEditors) {
        commands.On(
            e.id,
            [&router, e] {
                // Tested here as well as in the update rule, so running the command for an
                // unavailable tool changes nothing.
                if (!CToolRouter::IsToolAvailable(e.mode))
                    return;
                // Switching off means going back to the region tool. With kToolLine current, the
                // line editor's item gives off = true and sets kToolRegion; from any other mode it
                // sets kToolLine. The point editor's item, chosen in mode kToolPoints while a tool
                // of another type is current, leaves off false and so sets kToolPoints again.
                bool off = false;
                switch (e.how) {
                case Switch::Toggle: off = router.GetMode() == e.mode; break;
                case Switch::ToggleWithTool: off = router.GetTool() && router.GetMode() == e.mode; break;
                case Switch::PointEditor: off = router.GetToolType() == kTypePoint && router.GetMode() == e.mode; break;
                case Switch::On: break;
                }
                router.SetTool(off ? kToolRegion : e.mode);
            },
            [&router, &host, e](CCmdUI &ui) {
                // Availability and the document's contents both count: the text block editor stays
                // greyed until the document has at least one line.
                ui.Enable(CToolRouter::IsToolAvailable(e.mode) && Has(host.GetDocument(), e.needs));
                if (e.showCheck)
                    ui.SetCheck(router.GetTool() && router.GetMode() == e.mode ? 1 : 0);
            });
    }

    for (const SubCommand &c : kSubCommands) {
        commands.On(
            c.id,
            [&router, &host, c] {
                // The enable rule is applied again at the moment of the command, since the tool or
                // mode may have changed after the menu was last updated.
                if (SubCommandEnabled(c, router, host))
                    router.Command(static_cast<UINT>(c.id));
            },
            [&router, &host, c](CCmdUI &ui) {
                const bool on = SubCommandEnabled(c, router, host);
                ui.Enable(on);
                // GetTool is followed only when on is true, which guarantees a tool. The value -1
                // means no check to show, so SetCheck is then not called; 0 and 1 are passed on.
                const int check = on ? router.GetTool()->GetCommandCheck(static_cast<UINT>(c.id)) : -1;
                if (check >= 0)
                    ui.SetCheck(check);
            });
    }

    // The shapes of the region-of-interest tool start it when needed.
    for (int id : {ID_ROI_RECTANGLE, ID_ROI_CIRCLE, ID_ROI_POLYGON}) {
        commands.On(
            id,
            [&router, id] {
                if (!CToolRouter::IsToolAvailable(kToolROI))
                    return;
                // SetTool must come before Command, which goes to the current tool. If the
                // region-of-interest tool is already current it is left in place, and only its
                // shape command is sent.
                if (router.GetToolType() != kTypeROI || router.GetMode() != kToolROI)
                    router.SetTool(kToolROI);
                router.Command(static_cast<UINT>(id));
            },
            [&router, &host, id](CCmdUI &ui) {
                const CZelDoc *doc = host.GetDocument();
                // Needs an image with pixels but no current tool, unlike the sub-commands above,
                // because the command starts the tool itself.
                ui.Enable(CToolRouter::IsToolAvailable(kToolROI) && doc && doc->Raster().Image().pixels);
                // The check follows the shape of a current region-of-interest tool.
                if (router.GetToolType() == kTypeROI && router.GetMode() == kToolROI) {
                    const int check = router.GetTool()->GetCommandCheck(static_cast<UINT>(id));
                    if (check >= 0)
                        ui.SetCheck(check);
                }
            });
    }
    commands.On(
        ID_ROI_CLEAR_ALL,
        [&host] {
            if (CZelDoc *doc = host.GetDocument()) {
                // Works on the document directly, so it needs no region-of-interest tool. The
                // repaint is requested afterwards to take the deleted shapes off the window.
                doc->Vectors().EditROI()->DeleteAll();
                host.Invalidate();
            }
        },
        [&host](CCmdUI &ui) {
            const CZelDoc *doc = host.GetDocument();
            ui.Enable(doc && !doc->Vectors().ROI().IsEmpty());
        });

    // Enabled with any current tool, whatever its type or mode.
    commands.On(
        ID_TOOL_DONE, [&router] { router.Done(); }, [&router](CCmdUI &ui) { ui.Enable(router.GetTool() != nullptr); });
    commands.On(
        ID_EDIT_UNDO, [&router] { router.Undo(); }, [&router](CCmdUI &ui) { ui.Enable(router.CanUndo() != FALSE); });

    // Has an update rule and no action: whoever asks for this id's state receives the hint as its
    // text. The empty string is set explicitly when there is no tool, so the hint of an earlier
    // tool does not linger.
    commands.OnUpdate(kIdleMessageCommand, [&router](CCmdUI &ui) {
        const CTool *tool = router.GetTool();
        ui.SetText(tool ? tool->GetStatusHint() : std::string());
    });
}
