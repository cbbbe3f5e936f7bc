// The layer dialogs without their windows: "Layer Management" edits a
// working copy of the layer table and commits it on OK, "Layer Manipulate"
// copies or moves a layer's lines, points and notes to another layer, and
// the choice of "Set Vector Display Colors By Layer" colours lines and
// points by their layers.
//
// Rows and selections are indexes into the working copy, so that two
// layers of one name stay apart: deletion and the current layer go by
// index and id, never by name.
#ifndef ZEL_VECTOR_LAYERDLGMODEL_H
#define ZEL_VECTOR_LAYERDLGMODEL_H

#include <functional>
#include <string>
#include <vector>

#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"

// What the layer dialogs work on: the document's table and its feature
// lists (visible and hidden), and what the document does after a change.
// A null table stands for "no document".
struct LayerDocument {
    CLayerList *layers = nullptr;
    CChainList *lines = nullptr, *hiddenLines = nullptr;
    CPtList *points = nullptr, *hiddenPoints = nullptr;
    CNoteList *notes = nullptr, *hiddenNotes = nullptr;
    // Sorts the features into the visible and hidden lists by the table
    // given and repaints every view of the document.
    std::function<void(CLayerList &)> applyVisibility;
    // Refills the tool bar's layer box from the document's table.
    std::function<void()> updateLayerBox;
    // Features were deleted or replaced (the view's tool drops its picks).
    std::function<void()> noteChange;
};

// The line style and fill hatch choosers of the layer manager (the line
// parameter dialogs). Each returns false when cancelled.
class CLayerStylePrompts {
public:
    virtual ~CLayerStylePrompts() = default;
    // style and width in, the choice out; unitName names the width's unit.
    virtual bool ChooseLineType(int &style, float &width, const std::string &unitName) = 0;
    virtual bool ChooseFillHatch(int &hatch) = 0;
};

// The flag column of a layer row: "On" or "Off", ".C" when current, ".L"
// when locked (On.C.L, Off.L).
std::string LayerFlagText(const CLayer &layer);

inline constexpr char kOnlyLayerStaysOn[] = "The only layer stays on: new lines and points go into it.";

// "Layer Management".
class CLayerManModel {
public:
    static constexpr size_t kMaxNameLength = 12;

    // Copies every layer of the document's table (nothing without one).
    explicit CLayerManModel(const LayerDocument &doc);

    const CLayerList &Work() const { return m_work; }
    CLayerList &Work() { return m_work; }
    int RowCount() const { return m_work.GetCount(); }

    // The name edit ("&Add Layer", "&Rename"); longer names are cut.
    void SetName(const std::string &name);
    const std::string &Name() const { return m_name; }

    // The buttons, each with the selected rows. TRUE when something changed.
    // Both refuse to switch the only layer off, saying kOnlyLayerStaysOn.
    BOOL OnOff(const std::vector<int> &rows);
    BOOL AllOnOff();
    BOOL MakeCurrent(const std::vector<int> &rows);
    BOOL LockUnlock(const std::vector<int> &rows);
    // The colour chooser of UiServices, starting at black.
    BOOL ChooseColor(const std::vector<int> &rows);
    // Line style and width in the units the view shows: paperSpace uses
    // the document's resolution and unit name, otherwise pixels.
    BOOL ChooseLineType(const std::vector<int> &rows, CLayerStylePrompts &prompts, BOOL paperSpace,
                        float resolution, const std::string &unitName);
    BOOL ChooseFillHatch(const std::vector<int> &rows, CLayerStylePrompts &prompts);
    // Adds a layer named by the edit, makes it current and clears the edit.
    BOOL AddLayer();
    BOOL Rename(const std::vector<int> &rows);
    // After the question: every selected layer that is neither current nor
    // "0" loses its lines, points and notes in the document at once and
    // leaves the working copy.
    BOOL Delete(const std::vector<int> &rows);
    // OK: FALSE (the dialog stays) when no layer is on.
    BOOL Commit();
    // Whether Commit stored the working copy as the document's table (a
    // change of the table, which the edit of it the dialog ran in marks).
    bool Stored() const { return m_stored; }

private:
    bool RefuseOnlyLayerOff();
    void ApplyToDocument();
    static std::vector<int> ValidRows(const std::vector<int> &rows, int count);

    LayerDocument m_doc;
    CLayerList m_work;
    std::string m_name;
    bool m_stored = false;
};

// "Layer Manipulate".
class CLayerOpModel {
public:
    explicit CLayerOpModel(const LayerDocument &doc);

    // The names of the document's layers in table order (both lists).
    const std::vector<std::string> &Names() const { return m_names; }

    BOOL m_lines = TRUE, m_points = TRUE, m_text = TRUE;
    int m_operation = 0; // 0 copy, 1 move

    // OK: FALSE (the dialog stays open) without a source or a target.
    BOOL Run(const std::vector<int> &sources, int target);
    // Whether a Run copied or moved notes (a change of the note lists, which
    // the edits of them the dialog ran in mark; lines and points mark their
    // own lists).
    bool NotesEdited() const { return m_notesEdited; }

private:
    LayerDocument m_doc;
    std::vector<std::string> m_names;
    bool m_notesEdited = false;
};

// "Set Vector Display Colors By Layer": 0 the current layer's lines and
// points take its colour, 1 every other line and point takes its layer's
// colour, 2 every line and point does.
void ApplyLayerColorChoice(int choice, CLayerList &layers, CChainList &lines, CPtList &points);

#endif
