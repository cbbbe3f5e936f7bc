/*
 * Ties each overlay menu command to one BOOL of DisplayOptions and works out how its menu item
 * looks. OverlaySwitch hands out the address of the switch so that a caller can invert it in
 * place, while OverlayCommandState just reads the switches and combines them with the facts on
 * which data exist. The id table and the two switch statements cover the same commands, so a new
 * command needs an entry in all three.
 */
#include "view/OverlayCommands.h"

#include "res/Resource.h"

namespace {

const int kOverlayIds[16] = {
    ID_OVERLAY_LINES,      ID_OVERLAY_IMAGE,       ID_OVERLAY_NOTES,      ID_OVERLAY_NOTE_BOXES,
    ID_OVERLAY_CTRLPTS,    ID_OVERLAY_CTRLPT_IDS,  ID_OVERLAY_LINE_NODES, ID_OVERLAY_LINE_ENDS,
    ID_OVERLAY_POINTS,     ID_OVERLAY_TEXT_BLOCKS, ID_OVERLAY_ROI,        ID_OVERLAY_LINE_IDS,
    ID_OVERLAY_POINT_IDS,  ID_OVERLAY_TRIANGLES,   ID_OVERLAY_SYMBOLS,    ID_OVERLAY_LINE_WIDTH,
};

} // namespace

const int *OverlayCommandIds(int *count)
{
    // The count repeats the table's size as a literal; change both together.
    if (count)
        *count = 16;
    return kOverlayIds;
}

BOOL *OverlaySwitch(DisplayOptions &o, int id)
{
    switch (id) {
    case ID_OVERLAY_LINES: return &o.lines;
    case ID_OVERLAY_IMAGE: return &o.image;
    case ID_OVERLAY_NOTES: return &o.notes;
    case ID_OVERLAY_NOTE_BOXES: return &o.noteBoxes;
    case ID_OVERLAY_CTRLPTS: return &o.controlPoints;
    case ID_OVERLAY_CTRLPT_IDS: return &o.controlPointIds;
    case ID_OVERLAY_LINE_NODES: return &o.lineNodes;
    case ID_OVERLAY_LINE_ENDS: return &o.lineEnds;
    case ID_OVERLAY_POINTS: return &o.points;
    case ID_OVERLAY_TEXT_BLOCKS: return &o.textBlocks;
    case ID_OVERLAY_ROI: return &o.imageROI;
    case ID_OVERLAY_LINE_IDS: return &o.lineIds;
    case ID_OVERLAY_POINT_IDS: return &o.pointIds;
    case ID_OVERLAY_TRIANGLES: return &o.triangulation;
    case ID_OVERLAY_SYMBOLS: return &o.intersectionSymbols;
    case ID_OVERLAY_LINE_WIDTH: return &o.lineWidth;
    default: return nullptr;
    }
}

bool OverlayCommandState(int id, const OverlayFacts &f, const DisplayOptions &o, CommandState *state)
{
    CommandState s;
    s.setCheck = true;
    // Most items: enabled while their data exist, ticked while they also show.
    auto byData = [&](bool exists, BOOL on) {
        s.enabled = exists;
        s.check = exists && on ? 1 : 0;
    };
    switch (id) {
    case ID_OVERLAY_LINES: byData(f.lines, o.lines); break;
    case ID_OVERLAY_IMAGE: byData(f.image, o.image); break;
    case ID_OVERLAY_NOTES: byData(f.notes, o.notes); break;
    // Boxes depend on the notes being shown, not just present. The tick follows its own switch
    // even while disabled: notes off with noteBoxes on gives a grey, ticked item.
    case ID_OVERLAY_NOTE_BOXES:
        s.enabled = o.notes && f.notes;
        s.check = o.noteBoxes ? 1 : 0;
        break;
    case ID_OVERLAY_CTRLPTS: byData(f.controlPoints, o.controlPoints); break;
    case ID_OVERLAY_CTRLPT_IDS:
        s.enabled = f.controlPoints;
        s.check = o.controlPointIds ? 1 : 0;
        break;
    // These three need the lines to be shown before they can be used, but keep their tick while
    // the lines are merely hidden.
    case ID_OVERLAY_LINE_NODES:
    case ID_OVERLAY_LINE_ENDS:
    case ID_OVERLAY_LINE_IDS: {
        const BOOL on = id == ID_OVERLAY_LINE_NODES ? o.lineNodes : id == ID_OVERLAY_LINE_ENDS ? o.lineEnds : o.lineIds;
        s.enabled = f.lines && o.lines;
        s.check = f.lines && on ? 1 : 0;
        break;
    }
    case ID_OVERLAY_POINTS: byData(f.points, o.points); break;
    case ID_OVERLAY_TEXT_BLOCKS: byData(f.textBlocks, o.textBlocks); break;
    case ID_OVERLAY_ROI: byData(f.roi, o.imageROI); break;
    case ID_OVERLAY_POINT_IDS: byData(f.points, o.pointIds); break;
    case ID_OVERLAY_TRIANGLES: byData(f.triangles, o.triangulation); break;
    case ID_OVERLAY_SYMBOLS: byData(f.symbols, o.intersectionSymbols); break;
    // Without lines setCheck is false, so the item keeps whatever tick it had.
    case ID_OVERLAY_LINE_WIDTH:
        s.enabled = f.lines;
        s.setCheck = f.lines;
        s.check = o.lineWidth ? 1 : 0;
        break;
    // Returns before the assignment below, so the caller's state is left untouched.
    default: return false;
    }
    *state = s;
    return true;
}
