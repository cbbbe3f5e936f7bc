// The view's in-place text field for the tools (CToolTextField on a
// QLineEdit): a single-line field with a frame, a child of the view's
// drawing area, focused whenever it is placed.
#ifndef ZEL_VIEW_VIEWTEXTFIELD_H
#define ZEL_VIEW_VIEWTEXTFIELD_H

#include <memory>
#include <string>

#include "view/Tool.h"

class QWidget;

std::unique_ptr<CToolTextField> MakeViewTextField(QWidget *parent, const RECT &clientRect, const std::string &text);

#endif
