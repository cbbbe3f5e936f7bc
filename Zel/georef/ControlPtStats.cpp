/*
 * Checks control points against the bilinear transform fitted to all of them, and holds one
 * point's four coordinates while they are edited. The report must be opened first: the fit leaves
 * its coefficients in the point list's cache, and each later selection computes its texts from
 * that cache. The editing half converts between numbers and text with the converters' shared
 * helpers, which also tell the user of a refused entry.
 */
#include "georef/ControlPtStats.h"

#include <cmath>

#include "georef/CoordDlgSupport.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

CtrlPtResidual ComputeCtrlPtResidual(const CControlPt &pt, const double a[4], const double b[4])
{
    CtrlPtResidual r;
    const double sx = pt.m_sourceX, sy = pt.m_sourceY;
    // The constant comes last, after the x, y and xy terms. With a = {2, 0, 0.01, 100} and the
    // source (10, 20), calculatedX is 20 + 0 + 2 + 100 = 122; a target of 121.5 then gives errorX
    // 0.5.
    r.calculatedX = a[0] * sx + a[1] * sy + a[2] * sx * sy + a[3];
    r.calculatedY = b[0] * sx + b[1] * sy + b[2] * sx * sy + b[3];
    r.errorX = std::fabs(r.calculatedX - pt.m_targetX);
    r.errorY = std::fabs(r.calculatedY - pt.m_targetY);
    return r;
}

bool CCtrlPtStatModel::Open()
{
    // Cleared before the fit, so that a failed reopening leaves none of the previous report
    // behind.
    m_entries.clear();
    m_selection = -1;
    for (std::string &f : m_fields)
        f.clear();
    if (!m_points.FitBilinear()) {
        Ui().Message("Error calculate transformation parameters.", MsgIcon::None);
        return false;
    }
    for (int i = 0; i < m_points.GetCount(); i++)
        m_entries.push_back(FormatC("%d", i));
    // Needs the entries filled above, since Select takes its range from them.
    Select(0);
    return true;
}

bool CCtrlPtStatModel::Select(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return false;
    const CControlPt *pt = m_points.GetAt(index);
    if (!pt)
        return false;
    m_selection = index;
    ShowPoint(*pt);
    return true;
}

void CCtrlPtStatModel::ShowPoint(const CControlPt &pt)
{
    // The fit includes the point itself, so three points all read 0.
    const CtrlPtResidual r = ComputeCtrlPtResidual(pt, m_points.m_cacheX, m_points.m_cacheY);
    m_fields[kSourceX] = FormatC("%.1f", pt.m_sourceX);
    m_fields[kSourceY] = FormatC("%.1f", pt.m_sourceY);
    m_fields[kTargetX] = FormatC("%.5f", pt.m_targetX);
    m_fields[kTargetY] = FormatC("%.5f", pt.m_targetY);
    m_fields[kCalculatedX] = FormatC("%.5f", r.calculatedX);
    m_fields[kCalculatedY] = FormatC("%.5f", r.calculatedY);
    m_fields[kErrorX] = FormatC("%.5f", r.errorX);
    m_fields[kErrorY] = FormatC("%.5f", r.errorY);
}

void CCtrlPtDlgModel::ShowPoint(const CControlPt &pt)
{
    m_value[kFromX] = pt.m_sourceX;
    m_value[kFromY] = pt.m_sourceY;
    m_value[kToX] = pt.m_targetX;
    m_value[kToY] = pt.m_targetY;
}

void CCtrlPtDlgModel::ApplyTo(CControlPt &pt) const
{
    pt = CControlPt(m_value[kFromX], m_value[kFromY], m_value[kToX], m_value[kToY]);
}

std::string CCtrlPtDlgModel::FieldText(Field f) const
{
    return FormatCoordNumber(m_value[f]);
}

bool CCtrlPtDlgModel::TakeField(Field f, const std::string &text)
{
    return ParseCoordNumber(text, &m_value[f]);
}

bool CCtrlPtDlgModel::TakeFields(const std::string texts[kFieldCount])
{
    // All or nothing: a refused field keeps the others as they were.
    double values[kFieldCount];
    for (int i = 0; i < kFieldCount; i++) {
        values[i] = m_value[i];
        if (!ParseCoordNumber(texts[i], &values[i]))
            return false;
    }
    for (int i = 0; i < kFieldCount; i++)
        m_value[i] = values[i];
    return true;
}
