/*
 * Provides a tool bar with a combo box of a document's layers that are on. Fill rebuilds the list
 * and selects the current layer; a user's choice travels the other way, through OnChosen into the
 * document the activeDocument callback names. The bar creates the box hidden, and it appears only
 * once AddLayerBox has wrapped it in an action, whose visibility then follows the bar's
 * orientation.
 */
#include "app/ui/ToolsBar.h"

#include <QWidgetAction>

#include "app/ZelDoc.h"
#include "app/ui/Resources.h"
#include "res/Resource.h"

int SelectStringIndex(const QStringList &items, const QString &prefix, int startAfter)
{
    const int n = items.size();
    if (n == 0)
        return -1;
    // With three items, startAfter 0 tries 1, 2, 0; startAfter 2 wraps to 0, and a negative value
    // also starts at 0.
    const int first = (startAfter < 0 ? 0 : startAfter + 1) % n;
    for (int k = 0; k < n; k++) {
        const int i = (first + k) % n;
        if (items[i].startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

CLayerBox::CLayerBox(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("layerBox"));
    setEditable(false);
    setMaxVisibleItems(8);
    addItem(QString::fromStdString(LoadResString(IDS_DEFAULT_LAYER)));
    setCurrentIndex(0);
    // The activated signal comes only from the user, so the index changes made by Fill do not
    // write back to the document.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &CLayerBox::OnChosen);
}

QStringList CLayerBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); i++)
        items << itemText(i);
    return items;
}

BOOL CLayerBox::Fill(CZelDoc *doc)
{
    if (!doc)
        return FALSE;
    clear();
    const CLayerList &layers = doc->Vectors().Layers();
    for (int i = 0; i < layers.GetCount(); i++)
        if (layers.GetAt(i).IsOn())
            addItem(QString::fromStdString(layers.GetAt(i).m_name));
    std::string current;
    layers.GetCurrentLayerName(current);
    const int index = SelectStringIndex(Items(), QString::fromStdString(current), 0);
    // An index of -1 leaves the box with nothing selected.
    setCurrentIndex(index);
    return index >= 0;
}

void CLayerBox::OnChosen(int index)
{
    CZelDoc *doc = activeDocument ? activeDocument() : nullptr;
    if (!doc || index < 0)
        return;
    doc->Vectors().SetCurrentLayer(itemText(index).toStdString());
    if (focusView)
        focusView();
}

CToolsBar::CToolsBar(QWidget *parent) : QToolBar(parent), m_box(new CLayerBox(this))
{
    setObjectName(QStringLiteral("viewTools"));
    m_box->setFixedWidth(142);
    m_box->hide();
    connect(this, &QToolBar::orientationChanged, this, [this](Qt::Orientation o) {
        if (o == Qt::Vertical)
            SetVerticalLayout();
        else
            SetHorizontalLayout();
    });
}

void CToolsBar::AddLayerBox()
{
    // A second call must not wrap the same box in another action.
    if (m_boxAction)
        return;
    m_boxAction = new QWidgetAction(this);
    m_boxAction->setDefaultWidget(m_box);
    addAction(m_boxAction);
    SetHorizontalLayout();
}

void CToolsBar::SetHorizontalLayout()
{
    m_vertical = 0;
    // Inside a tool bar a widget is shown and hidden through its action, not directly.
    if (m_boxAction)
        m_boxAction->setVisible(true);
}

void CToolsBar::SetVerticalLayout()
{
    m_vertical = 1;
    if (m_boxAction)
        m_boxAction->setVisible(false);
}
