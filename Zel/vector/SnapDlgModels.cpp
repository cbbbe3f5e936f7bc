/*
 * Lets a snapping distance be tried on the lines and taken back again. The two dialogs that change
 * lines take a backup in their constructor, before anything can move; Apply refuses to run without
 * it, and Cancel restores from it only once an Apply has run. A changed field marks the last
 * result as outdated, so OK snaps again only when the values shown have not been applied. The
 * dialog at the end just collects a number.
 */
#include "vector/SnapDlgModels.h"

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/EndSnap.h"
#include "vector/Layer.h"

namespace {

constexpr const char *kNoBackup = "Not enough memory.";

} // namespace

// --- Snap Lines ------------------------------------------------------------------------

CSnapThreshDialog::CSnapThreshDialog(CChainList &lines, const CLayerList &layers, const RECT &workspace)
    : CLineDlgModel(115, "Snap Lines"), m_lines(lines), m_layers(layers), m_workspace(workspace), m_backup(lines)
{
    m_hasApply = true;
    m_corner = true;
    AddRanged(DlgFieldKind::UInt, 113, "Enter distance threshold for snapping (pixels):", &m_distance, 1, 5000);
    Add(DlgFieldKind::Check, 231, "Only snap lines with same ID", &m_sameId);
    m_backup.Take();
}

void CSnapThreshDialog::FieldChanged(int)
{
    // m_tried stays set, because the lines still carry the earlier snap and Cancel has to undo it.
    m_applied = false;
}

void CSnapThreshDialog::Snap()
{
    {
        // The inner block ends the busy cursor before LinesChanged runs.
        CBusyCursor busy;
        SnapLines(m_lines, m_layers, m_workspace, static_cast<int>(m_distance), m_sameId);
    }
    m_applied = true;
    m_tried = true;
    LinesChanged();
}

void CSnapThreshDialog::Apply()
{
    // Cancel must be able to give the lines back before anything is tried.
    if (!m_backup.Taken()) {
        Ui().Message(kNoBackup, MsgIcon::Error);
        return;
    }
    Snap();
}

bool CSnapThreshDialog::Ok()
{
    if (!m_applied)
        Snap();
    return true;
}

void CSnapThreshDialog::Cancel()
{
    if (!m_tried || !m_backup.Taken())
        return;
    m_backup.RestoreByMoving();
    LinesChanged();
}

// --- Snap Line Ends --------------------------------------------------------------------

CSnapEndsDlg::CSnapEndsDlg(CChainList &lines) : CLineDlgModel(219, "Snap Line Ends"), m_lines(lines), m_backup(lines)
{
    m_hasApply = true;
    m_corner = true;
    AddRanged(DlgFieldKind::Float, 113, "Snapping Tolerance:", &m_tolerance, 0, 100000);
    m_backup.Take();
}

void CSnapEndsDlg::FieldChanged(int)
{
    // -1 lies below the field's range of 0 to 100000, so it differs from every tolerance that can
    // be entered and OK will snap.
    m_appliedTolerance = -1.0f;
}

void CSnapEndsDlg::Apply()
{
    if (!m_backup.Taken()) {
        Ui().Message(kNoBackup, MsgIcon::Error);
        return;
    }
    {
        CBusyCursor busy;
        m_appliedTolerance = m_tolerance;
        m_tried = true;
        m_lines.MoveEndsToNeighbours(m_tolerance);
    }
    LinesChanged();
}

bool CSnapEndsDlg::Ok()
{
    // After Apply with 5 and no further change, 5 equals 5 and the lines are left as they are.
    if (m_tolerance != m_appliedTolerance) {
        {
            CBusyCursor busy;
            m_lines.MoveEndsToNeighbours(m_tolerance);
        }
        LinesChanged();
    }
    return true;
}

void CSnapEndsDlg::Cancel()
{
    if (!m_tried || !m_backup.Taken())
        return;
    m_backup.RestoreByMoving();
    LinesChanged();
}

// --- Snap Distance ---------------------------------------------------------------------

CSnapPolyDlg::CSnapPolyDlg(unsigned distance) : CLineDlgModel(182, "Snap Distance"), m_distance(distance)
{
    AddRanged(DlgFieldKind::UInt, 167, "Enter Snap Distance (in Pixels):", &m_distance, 1, 1000);
}
