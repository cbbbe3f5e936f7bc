// Image > Color Features... opens the modeless "Extract Image Color
// Features" dialog of a view. The window belongs to the Qt dialogs above
// the view; the desktop program installs the maker, and without one the
// command opens nothing.
#ifndef ZEL_VIEW_FEATUREDIALOGS_H
#define ZEL_VIEW_FEATUREDIALOGS_H

#include <functional>

class CZelView;
class QWidget;

// Makes the dialog for the view, as a window the view owns (not shown yet).
using FeatureDialogMaker = std::function<QWidget *(CZelView &)>;
FeatureDialogMaker &FeatureDialogFactory();

#endif
