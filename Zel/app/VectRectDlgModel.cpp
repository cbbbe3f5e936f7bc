/*
 * Holds the four edges as plain integers between the document and the dialog's text fields.
 * SetRect and Default fill them from rectangles, TakeFields from typed text after checking it, and
 * Rect gives them back as one rectangle.
 */
#include "app/VectRectDlgModel.h"

#include <cstdio>

#include "app/ZelDoc.h"
#include "platform/TextFile.h"

void CVectRectDlgModel::SetRect(const RECT &r)
{
    m_left = r.left;
    m_top = r.top;
    m_right = r.right;
    m_bottom = r.bottom;
}

void CVectRectDlgModel::Default()
{
    if (!m_doc)
        return;
    const RECT lines = m_doc->Vectors().Lines().GetBoundingRect();
    const RECT points = m_doc->Vectors().Points().GetBoundingRect();
    RECT r;
    // UnionRect ignores an empty rectangle, so a list without extent does not pull the result
    // towards the origin.
    UnionRect(&r, &lines, &points);
    UnionRect(&r, &r, &m_doc->Workspace());
    SetRect(r);
}

bool CVectRectDlgModel::TakeFields(const std::string texts[kFieldCount], std::string *message, int *badField)
{
    const auto refuse = [message, badField](const std::string &text, int field) {
        if (message)
            *message = text;
        if (badField)
            *badField = field;
        return false;
    };
    // Parsed into a local array first, so a refusal at any later check leaves the members
    // untouched.
    long values[kFieldCount];
    for (int i = 0; i < kFieldCount; i++) {
        if (!ParseInt(texts[i], &values[i]))
            return refuse("Please enter an integer.", i);
        if (values[i] < -kLimit || values[i] > kLimit) {
            char text[96];
            std::snprintf(text, sizeof text, "Please enter an integer between %ld and %ld.", -kLimit, kLimit);
            return refuse(text, i);
        }
    }
    // An empty or reversed window would leave the workspace as it was
    // without a word; say which edge is wrong instead.
    if (values[kRight] <= values[kLeft])
        return refuse("Right must be greater than Left.", kRight);
    if (values[kBottom] <= values[kTop])
        return refuse("Bottom must be greater than Top.", kBottom);
    // The casts cannot lose digits: the range check has limited each value to 1000000000 either
    // way, which fits a 32-bit int.
    m_left = static_cast<int>(values[kLeft]);
    m_top = static_cast<int>(values[kTop]);
    m_right = static_cast<int>(values[kRight]);
    m_bottom = static_cast<int>(values[kBottom]);
    return true;
}
