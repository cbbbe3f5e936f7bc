#include "vector/PolygonDlgModels.h"

#include <new>

#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/PolyganList.h"

const char *const CPolygonDlg::kHelpText = "Lines are connected to form a polygon if their ends are within the "
                                           "maximum distance value. Too big value can cause wrong lines connected.";

int &CPolygonDlg::LastTolerance()
{
    static int tolerance = 1;
    return tolerance;
}

CPolygonDlg::CPolygonDlg(CChainList &lines, CLayerList &layers)
    : CLineDlgModel(131, "Create Closed Polygons"), m_tolerance(LastTolerance()), m_lines(lines), m_layers(layers)
{
    m_hasApply = true;
    m_hasHelp = true;
    m_corner = true;
    // The window around a line end is (2 x tolerance + 1) pixels square: a
    // negative tolerance has no window, a very large one a quadratic search.
    AddRanged(DlgFieldKind::Int, 167, "Enter Maximum Gap Tolerance for Polygon Closing:", &m_tolerance,
              kMinGapTolerance, kMaxGapTolerance);
    Add(DlgFieldKind::Check, 269, "Split Intersections", &m_split);
    Add(DlgFieldKind::Check, 331, "No Overlap Outlines", &m_noOverlap);
}

void CPolygonDlg::LayersChanged() const
{
    if (m_onLayersChanged)
        m_onLayersChanged();
}

void CPolygonDlg::Build()
{
    CLayer *layer = m_layers.AddNewLayer();
    if (!layer)
        return;
    layer->m_name = FormatC("Polygon%d", layer->m_id);
    const int newLayer = layer->m_id;
    const COLORREF newColor = layer->m_color;
    LayersChanged();

    CBusyCursor busy;
    LastTolerance() = m_tolerance;
    const int source = m_layers.GetCurrentLayerId();
    const CLayer *current = m_layers.GetCurrentLayer();
    const int penStyle = current ? current->m_style : 0;

    m_builtBefore = m_lines.PolygonsBuilt();

    // The builder works on copies of the layer's lines: the document's own
    // lines stay where they are, but for the closed ones the polygon layer
    // now holds, which are merged into it as the script merges them, and
    // only the new layer's lines are a polygon layer's edges.
    CChainList output;
    int merged = 0;
    try {
        CPolygonLayerBuild how;
        how.layer = source;
        how.tolerance = m_tolerance;
        how.split = m_split;
        how.noOverlap = m_noOverlap;
        how.merged = &merged;
        BuildPolygonLayer(m_lines, how, output);
        merged += TakeRingsBuiltOver(output, m_lines, source, m_merged, m_mergedFrom);
    } catch (const std::bad_alloc &) {
        output.DeleteAll();
        GiveBackMerged();
        merged = 0;
        Ui().Message("Out of memory.", MsgIcon::Error);
    }
    TellMergedRings(merged);
    m_linesBefore = m_lines.GetCount();
    output.SetLayerInRect(newLayer, newColor, penStyle, RECT{0, 0, 0, 0});
    m_lines.TakeAll(output);
    m_lines.SetPolygonsBuilt(1);
    m_newLayer = newLayer;
    m_applied = true;
    LinesChanged();
}

void CPolygonDlg::Apply()
{
    if (!m_applied)
        Build();
}

bool CPolygonDlg::Ok()
{
    if (!m_applied)
        Build();
    return true;
}

void CPolygonDlg::Cancel()
{
    if (!m_applied)
        return;
    // The polygons are the lines appended after those there were.
    int index = 0;
    const int before = m_linesBefore;
    m_lines.EraseIf([&index, before](const CChain *) { return index++ >= before; });
    GiveBackMerged();
    m_lines.SetPolygonsBuilt(m_builtBefore);
    m_layers.DeleteLayerById(m_newLayer);
    m_newLayer = -1;
    m_applied = false;
    LayersChanged();
    LinesChanged();
}

void CPolygonDlg::GiveBackMerged()
{
    if (!m_mergedFrom.empty())
        m_lines.PutBackAt(m_merged, m_mergedFrom);
    m_mergedFrom.clear();
}

void CPolygonDlg::Help()
{
    Ui().Message(kHelpText, MsgIcon::Information);
}

CPolyLabelDlg::CPolyLabelDlg() : CLineDlgModel(153, "Label Polygons with Points")
{
    AddRadio(232, {"Closed Polygon Only", "All Lines"}, &m_choice);
}
