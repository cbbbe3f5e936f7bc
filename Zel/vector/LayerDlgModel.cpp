/*
 * Carries out what the layer dialogs ask for, on a layer table and on the document's lines, points
 * and notes. The management model copies the document's table when it is built, edits that copy by
 * row, and writes it back only in Commit. Some edits reach the document earlier: ApplyToDocument
 * sorts its features by the copy, while recolouring and deletion change the feature lists at once.
 * The manipulate model keeps no copy and works on the document's table and lists directly. Row
 * numbers coming from a dialog are checked before they are used as indexes.
 */
#include "vector/LayerDlgModel.h"

#include <algorithm>

#include "platform/UiServices.h"

namespace {

void Say(const std::string &text, MsgIcon icon = MsgIcon::None)
{
    Ui().Message(text, icon);
}

} // namespace

// The current mark appears only on a layer that is on: flags 7 give "On.C.L", while 6 (current and
// locked, but not on) give "Off.L".
std::string LayerFlagText(const CLayer &layer)
{
    std::string text = layer.IsOn() ? "On" : "Off";
    if (layer.IsOn() && layer.IsCurrent())
        text += ".C";
    if (layer.IsLocked())
        text += ".L";
    return text;
}

// --- Layer Management ---

CLayerManModel::CLayerManModel(const LayerDocument &doc) : m_doc(doc)
{
    // A new list already holds the default layer "0", so it is emptied first; without a document
    // the dialog then has no rows.
    m_work.RemoveAll();
    if (m_doc.layers)
        m_work = *m_doc.layers;
}

void CLayerManModel::SetName(const std::string &name)
{
    // The limit counts bytes. Shorter and empty names pass unchanged, since substr from position 0
    // is valid for any length.
    m_name = name.substr(0, kMaxNameLength);
}

// Drops rows outside the table, which GetAt would answer with an exception, and repeats, which
// would flip a toggled layer back. The order of first appearance is kept, so with 3 rows {2, 2,
// -1, 5, 0} becomes {2, 0}.
std::vector<int> CLayerManModel::ValidRows(const std::vector<int> &rows, int count)
{
    std::vector<int> valid;
    for (int r : rows)
        if (r >= 0 && r < count && std::find(valid.begin(), valid.end(), r) == valid.end())
            valid.push_back(r);
    return valid;
}

// Passes the working copy, not the document's table, so the views follow the dialog before OK
// while the stored table stays as it was.
void CLayerManModel::ApplyToDocument()
{
    if (m_doc.layers && m_doc.applyVisibility)
        m_doc.applyVisibility(m_work);
}

// The only layer takes every new line and point, and OK wants a layer on:
// switched off it would leave the dialog with nothing to close on.
bool CLayerManModel::RefuseOnlyLayerOff()
{
    // A single layer that is already off passes, so the same button can switch it on again.
    if (RowCount() != 1 || !m_work.GetAt(0).IsOn())
        return false;
    Say(kOnlyLayerStaysOn);
    return true;
}

// Each selected row flips by itself, so a mixed selection stays mixed. Switching the current layer
// off also clears its current bit, which can leave the table without a current layer until
// MakeCurrent or Commit picks one.
BOOL CLayerManModel::OnOff(const std::vector<int> &rows)
{
    const std::vector<int> sel = ValidRows(rows, RowCount());
    if (!sel.empty() && RefuseOnlyLayerOff())
        return FALSE;
    for (int r : sel) {
        CLayer &l = m_work.GetAt(r);
        l.SetOn(!l.IsOn());
    }
    ApplyToDocument();
    return !sel.empty();
}

BOOL CLayerManModel::AllOnOff()
{
    if (RowCount() == 0 || RefuseOnlyLayerOff())
        return FALSE;
    // The first row decides for all: On, Off, Off turns everything off, and Off, On, On turns
    // everything on.
    const BOOL on = !m_work.GetAt(0).IsOn();
    for (int i = 0; i < RowCount(); i++)
        m_work.GetAt(i).SetOn(on);
    ApplyToDocument();
    return TRUE;
}

BOOL CLayerManModel::MakeCurrent(const std::vector<int> &rows)
{
    const std::vector<int> sel = ValidRows(rows, RowCount());
    if (sel.size() != 1)
        return FALSE;
    // By row, not by name: with two layers of one name the chosen one
    // becomes current.
    for (int i = 0; i < RowCount(); i++)
        m_work.GetAt(i).SetCurrent(FALSE);
    CLayer &l = m_work.GetAt(sel[0]);
    l.SetOn(TRUE);
    l.SetCurrent(TRUE);
    return TRUE;
}

// The lock bits change only in the working copy and reach the document's table with Commit.
BOOL CLayerManModel::LockUnlock(const std::vector<int> &rows)
{
    const std::vector<int> sel = ValidRows(rows, RowCount());
    for (int r : sel) {
        CLayer &l = m_work.GetAt(r);
        l.SetLocked(!l.IsLocked());
    }
    return !sel.empty();
}

BOOL CLayerManModel::ChooseColor(const std::vector<int> &rows)
{
    const std::vector<int> sel = ValidRows(rows, RowCount());
    if (sel.empty()) {
        Say("Select layer item first");
        return FALSE;
    }
    COLORREF color = 0;
    if (!Ui().ChooseColour(&color))
        return FALSE;
    // Lines and points are recoloured by layer id at once, without waiting for Commit.
    for (int r : sel) {
        CLayer &l = m_work.GetAt(r);
        l.m_color = color;
        if (m_doc.lines)
            m_doc.lines->SetLayerColor(l.m_id, color);
        if (m_doc.points)
            m_doc.points->SetLayerColor(l.m_id, color);
    }
    ApplyToDocument();
    return TRUE;
}

BOOL CLayerManModel::ChooseLineType(const std::vector<int> &rows, CLayerStylePrompts &prompts, BOOL paperSpace,
                                    float resolution, const std::string &unitName)
{
    const std::vector<int> sel = ValidRows(rows, RowCount());
    if (sel.empty()) {
        Say("Select layer item first");
        return FALSE;
    }
    // With resolution 1 and the unit "Pixel" the width conversions in both directions stay in
    // pixels.
    const float res = paperSpace ? resolution : 1.0f;
    const std::string unit = paperSpace ? unitName : std::string("Pixel");
    // The chooser starts from the first selected row, and its answer is then given to every
    // selected row.
    const CLayer &first = m_work.GetAt(sel[0]);
    int style = first.m_style;
    float width = first.GetWidthInUnits(res, unit);
    if (!prompts.ChooseLineType(style, width, unit))
        return FALSE;
    for (int r : sel) {
        CLayer &l = m_work.GetAt(r);
        l.m_style = style;
        l.SetWidthFromDisplayUnits(res, width, unit);
    }
    ApplyToDocument();
    return TRUE;
}

BOOL CLayerManModel::ChooseFillHatch(const std::vector<int> &rows, CLayerStylePrompts &prompts)
{
    const std::vector<int> sel = ValidRows(rows, RowCount());
    if (sel.empty()) {
        Say("Select layer item first");
        return FALSE;
    }
    int hatch = m_work.GetAt(sel[0]).m_hatch;
    if (!prompts.ChooseFillHatch(hatch))
        return FALSE;
    for (int r : sel)
        m_work.GetAt(r).m_hatch = hatch;
    return TRUE;
}

BOOL CLayerManModel::AddLayer()
{
    if (m_name.empty()) {
        Say("Please type new layer name in the edit box to create.");
        return FALSE;
    }
    if (m_work.HasLayerName(m_name)) {
        Say("Layer " + m_name + " is existed");
        return FALSE;
    }
    // The new layer is appended, so its row is RowCount() - 1, which MakeCurrent relies on below.
    CLayer *layer = m_work.AddNewLayer();
    if (!layer) {
        Say("Out of memory.", MsgIcon::Error);
        return FALSE;
    }
    layer->m_name = m_name;
    m_name.clear();
    MakeCurrent({RowCount() - 1});
    return TRUE;
}

// The chosen row is left out of the search for duplicates, so a layer can change just the letter
// case of its own name, "roads" to "Roads".
BOOL CLayerManModel::Rename(const std::vector<int> &rows)
{
    const std::vector<int> sel = ValidRows(rows, RowCount());
    if (sel.empty()) {
        Say("Please select a layer to rename", MsgIcon::Information);
        return FALSE;
    }
    if (sel.size() > 1) {
        Say("Please select only one layer to rename", MsgIcon::Information);
        return FALSE;
    }
    CLayer &layer = m_work.GetAt(sel[0]);
    if (layer.IsDefault()) {
        Say("Default layer can not be renamed", MsgIcon::Error);
        return FALSE;
    }
    if (m_name.empty()) {
        Say("Please type new layer name in the edit box to change.");
        return FALSE;
    }
    // A second layer of the same name could no longer be told apart in the
    // layer box, the layer files or the exports.
    for (int i = 0; i < RowCount(); i++)
        if (i != sel[0] && LayerNamesEqual(m_work.GetAt(i).m_name, m_name)) {
            Say("Layer " + m_name + " is existed");
            return FALSE;
        }
    layer.m_name = m_name;
    ApplyToDocument();
    return TRUE;
}

BOOL CLayerManModel::Delete(const std::vector<int> &rows)
{
    const std::vector<int> sel = ValidRows(rows, RowCount());
    if (sel.empty())
        return FALSE;
    if (Ui().AskYesNo("Delete selected layers and data? Current and Default layer are not deleted.", Answer::No) !=
        Answer::Yes)
        return FALSE;
    // Ids are gathered first and the layers removed afterwards, because removing one inside the
    // loop would shift the rows that sel still refers to.
    std::vector<int> ids;
    for (int r : sel) {
        const CLayer &l = m_work.GetAt(r);
        if (l.IsCurrent() || l.IsDefault())
            continue;
        if (m_doc.layers) {
            for (CChainList *list : {m_doc.lines, m_doc.hiddenLines})
                if (list)
                    list->DeleteChainsOfLayer(l.m_id);
            for (CPtList *list : {m_doc.points, m_doc.hiddenPoints})
                if (list)
                    list->DeletePointsOfLayer(l.m_id);
            for (CNoteList *list : {m_doc.notes, m_doc.hiddenNotes})
                if (list)
                    list->DeleteNotesOfLayer(l.m_id);
        }
        ids.push_back(l.m_id);
    }
    // Reported before ApplyToDocument, so that the tool has dropped its picks of deleted features
    // by the time the lists are sorted and repainted.
    if (!ids.empty() && m_doc.noteChange)
        m_doc.noteChange();
    for (int id : ids)
        m_work.DeleteLayerById(id);
    ApplyToDocument();
    return !ids.empty();
}

BOOL CLayerManModel::Commit()
{
    bool hasCurrent = false;
    for (int i = 0; i < RowCount(); i++)
        hasCurrent = hasCurrent || m_work.GetAt(i).IsCurrent();
    // Without a current layer the first one that is on takes the role: for Off, On, On that is row
    // 1. An empty table ends in the same message as one with every layer off.
    if (!hasCurrent) {
        int firstOn = -1;
        for (int i = 0; i < RowCount() && firstOn < 0; i++)
            if (m_work.GetAt(i).IsOn())
                firstOn = i;
        if (firstOn < 0) {
            Say("No current layer is selected");
            return FALSE;
        }
        MakeCurrent({firstOn});
    }
    // The table is stored before the layer box is refilled, since the box reads the document's
    // table. Without a document nothing is stored, yet the dialog may still close.
    if (m_doc.layers) {
        *m_doc.layers = m_work;
        m_stored = true;
        if (m_doc.updateLayerBox)
            m_doc.updateLayerBox();
        ApplyToDocument();
    }
    return TRUE;
}

// --- Layer Manipulate ---

CLayerOpModel::CLayerOpModel(const LayerDocument &doc) : m_doc(doc)
{
    // Names keep table order, so a position in the dialog's lists is also the table index that Run
    // expects.
    if (m_doc.layers)
        for (int i = 0; i < m_doc.layers->GetCount(); i++)
            m_names.push_back(m_doc.layers->GetAt(i).m_name);
}

BOOL CLayerOpModel::Run(const std::vector<int> &sources, int target)
{
    if (!m_doc.layers)
        return FALSE;
    const int count = m_doc.layers->GetCount();
    if (target < 0 || target >= count)
        return FALSE;
    std::vector<int> from;
    for (int s : sources)
        if (s >= 0 && s < count)
            from.push_back(s);
    if (from.empty())
        return FALSE;
    const CLayer &to = m_doc.layers->GetAt(target);
    const int toId = to.m_id;
    const COLORREF toColor = to.m_color;
    const BOOL copy = m_operation == 0;
    for (int s : from) {
        const int fromId = m_doc.layers->GetAt(s).m_id;
        // A source with the target's id is skipped, as copying would double its features in place.
        // Run still returns TRUE when this was the only source.
        if (fromId == toId)
            continue;
        if (m_lines)
            for (CChainList *list : {m_doc.lines, m_doc.hiddenLines})
                if (list)
                    list->CopyLayerChains(fromId, toId, toColor, copy);
        if (m_points)
            for (CPtList *list : {m_doc.points, m_doc.hiddenPoints})
                if (list)
                    list->CopyLayerPoints(fromId, toId, toColor, copy);
        if (m_text)
            for (CNoteList *list : {m_doc.notes, m_doc.hiddenNotes})
                if (list) {
                    list->CopyLayerNotes(fromId, toId, copy);
                    m_notesEdited = true;
                }
    }
    if (m_doc.noteChange)
        m_doc.noteChange();
    if (m_doc.applyVisibility)
        m_doc.applyVisibility(*m_doc.layers);
    return TRUE;
}

void ApplyLayerColorChoice(int choice, CLayerList &layers, CChainList &lines, CPtList &points)
{
    if (choice == 0) {
        const int id = layers.GetCurrentLayerId();
        const COLORREF color = layers.GetLayerColor(id);
        lines.SetLayerColor(id, color);
        points.SetLayerColor(id, color);
        return;
    }
    // Any choice other than 0 and 2 is handled as 1.
    const BOOL all = choice == 2;
    lines.ApplyLayerColors(layers, all);
    points.ApplyLayerColors(layers, all);
}
