// The two dialogs of the polygon builder as models without Qt (shown by the
// generic line dialog widget, vector/ui/LineParamDlgs.h):
//
// "Create Closed Polygons" closes the current layer's lines into polygons
// as the script's CreatePolygons does (BuildPolygonLayer) and puts them on a
// layer of their own, "Polygon<id>", the list's polygon layer; the layer's
// closed lines that are polygons of it are merged into it, and the person
// is told how many rings were merged.
// Apply builds them at once to preview the result and can be pressed only
// once; OK builds them unless Apply did; Cancel after an Apply takes the
// polygons and their layer away again, so the lines are as they were.
//
// "Label Polygons with Points" only asks which lines take the IDs of the
// points; the command labels them after OK.
#ifndef ZEL_VECTOR_POLYGONDLGMODELS_H
#define ZEL_VECTOR_POLYGONDLGMODELS_H

#include <functional>
#include <utility>
#include <vector>

#include "vector/ChainList.h"
#include "vector/LineParamDlgModels.h"

class CLayerList;

class CPolygonDlg : public CLineDlgModel {
public:
    // lines: the document's lines of the visible layers; layers: its table.
    CPolygonDlg(CChainList &lines, CLayerList &layers);

    int m_tolerance;         // gap tolerance in pixels
    BOOL m_split = FALSE;    // "Split Intersections"
    BOOL m_noOverlap = TRUE; // "No Overlap Outlines": drop results of negative area

    bool Applied() const { return m_applied; }
    bool ApplyEnabled() const override { return !m_applied; }
    // The id of the layer the polygons went to; -1 before a build.
    int NewLayerId() const { return m_newLayer; }

    // The tolerance the dialog opens with: the last one used in this run.
    static int &LastTolerance();

    // Called when a layer was added or removed, so that the layer box follows.
    std::function<void()> m_onLayersChanged;

    static const char *const kHelpText;

protected:
    void Apply() override;
    bool Ok() override;
    void Cancel() override;
    void Help() override;

private:
    void Build();
    // The closed lines merged into the polygons back where they were.
    void GiveBackMerged();
    void LayersChanged() const;

    CChainList &m_lines;
    CLayerList &m_layers;
    bool m_applied = false;
    int m_newLayer = -1;
    // What Cancel gives back: the number of lines before the polygons were
    // appended, the closed lines merged into them with the places they had,
    // and whether polygons were built before.
    int m_linesBefore = 0;
    CChainList m_merged;
    std::vector<size_t> m_mergedFrom;
    int m_builtBefore = 0;
};

class CPolyLabelDlg : public CLineDlgModel {
public:
    CPolyLabelDlg();
    int m_choice = 0; // 0 "Closed Polygon Only", 1 "All Lines"
    BOOL ClosedOnly() const { return m_choice == 0; }
};

#endif
