// The line editor's questions (Label Contours' values, the snap distance
// and the smoothing threshold) asked through the view's line dialogs, so
// that they look, check their ranges and are scripted in tests like every
// other line dialog.
#include "view/LineDialogs.h"
#include "view/LineTool.h"
#include "vectorize/LineFollower.h"
#include "view/window/TraceEscape.h"
#include "view/window/View.h"
#include "vector/LineParamDlgModels.h"
#include "vector/SnapDlgModels.h"

namespace {

// Null when the host's drawing view is not a CZelView; the prompts below then answer false, just
// as they do after Cancel.
CZelView *ViewOf(ToolHost &host)
{
    return dynamic_cast<CZelView *>(&host.GetDrawingView());
}

} // namespace

// Fills the service slots shared by the line tools. Repeated calls are harmless: the tracing slots
// are set once, and each prompt goes only into an empty slot, so one installed earlier stays.
void InstallLineToolPrompts()
{
    CChainToolServices &s = CChainTool::Services();
    // A flag and not a test for an empty slot: the first call replaces whatever tracers are there,
    // and later calls leave the slots alone.
    static bool escapeInstalled = false;
    if (!escapeInstalled) {
        escapeInstalled = true;
        // Esc stops a follower while it runs.
        s.traceLine = [](CChain *line, const int prev[2], const int click[2], const CRasterImage *image,
                         int32_t range, double tolerance) {
            // The scope object lives until the return value is computed, so it covers the whole
            // trace.
            CTraceEscapeScope escape;
            return TraceLineFromPoint(line, prev, click, image, range, tolerance);
        };
        s.traceAcross = [](const int p0[2], const int p1[2], CChainList *list, const CRasterImage *image,
                           int32_t range, int layer, double tolerance) {
            CTraceEscapeScope escape;
            return TraceLinesAcrossSegment(p0, p1, list, image, range, layer, tolerance);
        };
    }
    if (!s.contourValues)
        s.contourValues = [](ToolHost &host, long total, float &start, float &increment) {
            CZelView *view = ViewOf(host);
            CContourDlg dlg(total);
            dlg.m_start = start;
            dlg.m_increment = increment;
            if (!view || !RunLineDialog(*view, dlg))
                return false;
            // Written back only after OK, so Cancel leaves the caller's values as they were.
            start = dlg.m_start;
            increment = dlg.m_increment;
            return true;
        };
    if (!s.smoothingTolerance)
        s.smoothingTolerance = [](ToolHost &host, double &tolerance) {
            CZelView *view = ViewOf(host);
            CTraceSmoothDlg dlg(tolerance);
            if (!view || !RunLineDialog(*view, dlg))
                return false;
            tolerance = dlg.m_threshold;
            return true;
        };
    if (!s.snapDistance)
        s.snapDistance = [](ToolHost &host, int &distance) {
            CZelView *view = ViewOf(host);
            // Raised to 1 before the cast, since a negative int would turn into a huge unsigned:
            // -3 and 0 open the dialog on 1, 5 on 5.
            CSnapPolyDlg dlg(distance < 1 ? 1u : static_cast<unsigned>(distance));
            if (!view || !RunLineDialog(*view, dlg))
                return false;
            distance = dlg.EditorDistance();
            return true;
        };
}
