/*
 * Passes busy-cursor, progress and status calls to whatever services Ui() returns at the time of
 * each call. The two classes pair begin and end calls through object lifetime, and CZelProgress
 * keeps its own range, position and step.
 */
#include "platform/UiHelpers.h"

#include "platform/UiServices.h"

CBusyCursor::CBusyCursor()
{
    Ui().BeginBusy();
}

CBusyCursor::~CBusyCursor()
{
    Ui().EndBusy();
}

CZelProgress::CZelProgress()
{
    Ui().ProgressBegin(m_low, m_high);
}

CZelProgress::~CZelProgress()
{
    Ui().ProgressEnd();
}

void CZelProgress::SetRange(int low, int high)
{
    // The constructor has already begun progress, so this begins it again with no end between.
    m_low = low;
    m_high = high;
    m_pos = low;
    Ui().ProgressBegin(low, high);
}

void CZelProgress::SetPos(int position)
{
    m_pos = position;
    Ui().ProgressSetPos(position);
}

void CZelProgress::SetStep(int step)
{
    m_step = step;
}

void CZelProgress::StepIt()
{
    // The bar wraps to its low end after its high end.
    m_pos += m_step;
    // With range 0 to 100, position 95 and step 10, 105 becomes 0 + (105 - 100 - 1) = 4.
    if (m_pos > m_high)
        m_pos = m_low + (m_pos - m_high - 1);
    Ui().ProgressSetPos(m_pos);
}

void SetStatusText(const std::string &text)
{
    Ui().SetStatusText(text);
}

bool CZelProgress::Cancelled() const
{
    return Ui().ProgressCancelled();
}
