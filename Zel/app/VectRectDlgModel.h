// "Define Vector Data Window" (View > Resize Workspace): the four edges of
// the workspace of a document without an image, and its "Default" button.
// Qt-free; the widget (app/ui/VectRectDlg.h) binds its edits to it.
#ifndef ZEL_APP_VECTRECTDLGMODEL_H
#define ZEL_APP_VECTRECTDLGMODEL_H

#include <string>

#include "platform/WinTypes.h"

class CZelDoc;

class CVectRectDlgModel {
public:
    // The fields, in image pixels (right and bottom inclusive, as the
    // workspace is).
    enum Field { kLeft, kTop, kRight, kBottom, kFieldCount };

    // Edges beyond this would overflow the view's extent arithmetic
    // (width + 1 in 32 bits).
    static constexpr long kLimit = 1000000000L;

    explicit CVectRectDlgModel(const CZelDoc *doc) : m_doc(doc) {}

    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;

    void SetRect(const RECT &r);
    RECT Rect() const { return RECT{m_left, m_top, m_right, m_bottom}; }

    // "Default": the union of the bounds of the document's lines, of its
    // points and of its workspace.
    void Default();

    // OK: takes the texts of the four fields (Field order); false, with the
    // message to show and the field to correct, when one is not an integer
    // within +-kLimit or when right is not greater than left or bottom not
    // greater than top. The fields keep their values then.
    bool TakeFields(const std::string texts[kFieldCount], std::string *message, int *badField);

private:
    const CZelDoc *m_doc;
};

#endif
