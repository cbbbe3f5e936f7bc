// The status-bar progress bar of a list writer: range 0 to count / 20, one
// step at items 0, 20, 40, ... of the list.
#ifndef ZEL_FORMATS_LISTPROGRESS_H
#define ZEL_FORMATS_LISTPROGRESS_H

#include "platform/UiHelpers.h"

class CListProgress {
public:
    explicit CListProgress(int count)
    {
        m_bar.SetRange(0, count / 20);
        m_bar.SetStep(1);
    }
    void At(int index)
    {
        if (index % 20 == 0)
            m_bar.StepIt();
    }

private:
    CZelProgress m_bar;
};

#endif
