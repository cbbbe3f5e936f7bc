/*
 * Runs the three orientation buttons over lines, points and notes by handing Apply one small
 * function per list type. Apply picks the lists that take part, runs the functions on them and
 * reports the combined result once through m_onChanged. The lists are held as plain pointers and
 * must outlive the model, while the workspace is a copy taken at construction.
 */
#include "vector/FlipDlgModel.h"

#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"

CFlipDlgModel::CFlipDlgModel(CChainList *lines, CPtList *points, CNoteList *notes, const RECT &workspace)
    : m_lineList(lines), m_pointList(points), m_noteList(notes), m_workspace(workspace)
{
    m_lines = lines && !lines->IsEmpty() ? TRUE : FALSE;
    m_points = points && !points->IsEmpty() ? TRUE : FALSE;
    m_notes = notes && !notes->IsEmpty() ? TRUE : FALSE;
}

template <class LineOp, class PointOp, class NoteOp>
int CFlipDlgModel::Apply(LineOp line, PointOp point, NoteOp note)
{
    // One missing list stops the whole press, whichever boxes are ticked.
    if (!m_lineList || !m_pointList || !m_noteList)
        return kFlipNone;
    // An empty list is left alone so that a press does not mark unchanged
    // data as modified.
    int changed = kFlipNone;
    if (m_lines && !m_lineList->IsEmpty()) {
        line(*m_lineList);
        changed |= kFlipLines;
    }
    if (m_points && !m_pointList->IsEmpty()) {
        point(*m_pointList);
        changed |= kFlipPoints;
    }
    if (m_notes && !m_noteList->IsEmpty()) {
        note(*m_noteList);
        changed |= kFlipNotes;
    }
    // One notification covers the press: with lines and notes changed, it carries 1 | 4 = 5.
    if (changed && m_onChanged)
        m_onChanged(changed);
    return changed;
}

int CFlipDlgModel::FlipVertical()
{
    const RECT &r = m_workspace;
    return Apply([&r](CChainList &l) { l.FlipVertical(r); }, [&r](CPtList &p) { p.FlipVertical(r); },
                 [&r](CNoteList &n) { n.FlipVertical(r); });
}

int CFlipDlgModel::FlipHorizontal()
{
    const RECT &r = m_workspace;
    return Apply([&r](CChainList &l) { l.FlipHorizontal(r); }, [&r](CPtList &p) { p.FlipHorizontal(r); },
                 [&r](CNoteList &n) { n.FlipHorizontal(r); });
}

int CFlipDlgModel::RotateXY()
{
    return Apply([](CChainList &l) { l.SwapXY(); }, [](CPtList &p) { p.SwapXY(); }, [](CNoteList &n) { n.SwapXY(); });
}
