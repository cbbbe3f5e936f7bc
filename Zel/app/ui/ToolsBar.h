// The "View Tools" bar with its layer box: the box lists the layers of the
// active image document that are on and makes the chosen one current.
// Docked at the left or right the bar lays out vertically and hides the box.
#ifndef ZEL_APP_UI_TOOLSBAR_H
#define ZEL_APP_UI_TOOLSBAR_H

#include <functional>

#include <QComboBox>
#include <QStringList>
#include <QToolBar>

#include "platform/WinTypes.h"

class CZelDoc;
class QWidgetAction;

// The combo box's select-string rule: the first item, searching from the
// item after `startAfter` and wrapping round to the top, whose text begins
// with `prefix` (letter case ignored); -1 when none does.
int SelectStringIndex(const QStringList &items, const QString &prefix, int startAfter);

class CLayerBox : public QComboBox {
    Q_OBJECT

public:
    explicit CLayerBox(QWidget *parent = nullptr);

    // Refills the box from a document's layer table; TRUE when an item was
    // selected, FALSE for no document.
    BOOL Fill(CZelDoc *doc);
    QStringList Items() const;

    // What a choice acts on: the active image document (null when there is
    // none), and giving the keyboard back to its view.
    std::function<CZelDoc *()> activeDocument;
    std::function<void()> focusView;

private:
    void OnChosen(int index);
};

class CToolsBar : public QToolBar {
    Q_OBJECT

public:
    explicit CToolsBar(QWidget *parent = nullptr);

    CLayerBox *LayerBox() const { return m_box; }
    // Puts the box at the bar's current end, as the next "button".
    void AddLayerBox();
    bool IsVertical() const { return m_vertical != 0; }
    void SetHorizontalLayout();
    void SetVerticalLayout();

private:
    CLayerBox *m_box;
    QWidgetAction *m_boxAction = nullptr;
    int m_vertical = 0;
};

#endif
