// The layer, ID colour and attribute dialogs in the running application:
// the menu items and tool-bar buttons follow their update rules, and each
// dialog is opened from its menu item and used as a person would. Pictures
// of the dialogs are kept in the build folder.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/ToolsBar.h"
#include "res/Resource.h"
#include "vector/ui/AttrDlg.h"
#include "vector/ui/IDColorDlgs.h"
#include "vector/ui/LayerDlgs.h"
#include "vector/ui/VectorDlgs.h"
#include "view/window/View.h"

namespace {

// Runs the vector dialogs against a started application. SetUp swaps the installed set of prompts
// for the real dialogs, and TearDown puts the old set back. The tests get their data from
// NewDocWithData, whose layer numbers, IDs and column names their expected counts rest on. A modal
// dialog is driven by a callback registered with WhenModal before the menu item is triggered. The
// attribute window is modeless, so it is opened first, then found as a child of the view and used
// directly.
class VectorDialogsTest : public StartedAppFixture {
protected:
    void SetUp() override
    {
        StartedAppFixture::SetUp();
        // Set hands back the value it replaces, which is kept so that TearDown can restore it.
        // This has to come before InstallVectorDialogs, or the installed dialogs would be saved as
        // the previous value.
        previous = Prompts<CVectorDialogs>::Set(nullptr);
        InstallVectorDialogs();
    }
    void TearDown() override
    {
        // Restored before the base class takes the application down, the reverse of the order in
        // SetUp.
        Prompts<CVectorDialogs>::Set(previous);
        StartedAppFixture::TearDown();
    }

    // One command can have several actions, and an action can sit in a menu and a bar at once, so
    // the owners of each are searched for a QToolBar. The update comes first so that the returned
    // action has its current enabled state. Null means that no tool bar holds the command.
    QAction *BarButton(int id)
    {
        frame->UpdateCommandUI();
        for (QAction *a : frame->ActionsOf(id))
            for (QObject *o : a->associatedObjects())
                if (qobject_cast<QToolBar *>(o))
                    return a;
        return nullptr;
    }

    // A document with lines and points on layers "0", "Roads" and "Rivers".
    CZelDoc *NewDocWithData()
    {
        app->NewDocument();
        Pump();
        CZelDoc *doc = frame->ActiveDocument();
        if (!doc)
            return nullptr;
        // The table already holds layer "0", so the new layers get indexes 1 and 2, the values
        // that i % 3 gives the lines and points below.
        doc->Vectors().EditLayers()->AddNewLayer()->m_name = "Roads";
        doc->Vectors().EditLayers()->AddNewLayer()->m_name = "Rivers";
        for (int i = 0; i < 6; i++) {
            CChain *c = doc->Vectors().EditLines()->NewChain();
            c->AddPoint(20.0f * i, 10);
            c->AddPoint(20.0f * i + 15, 60);
            c->RecalcRect();
            // Two lines fall on each layer: 0 and 3 on "0", 1 and 4 on "Roads", 2 and 5 on
            // "Rivers". Their IDs run 0, 5, 10, 15, 20, 25, so list order and ID order agree.
            c->m_layer = i % 3;
            c->m_id = static_cast<float>(i * 5);
            doc->Vectors().EditPoints()->AddPoint(20.0f * i + 5, 80, static_cast<float>(i), 5, 0xFF)->layer = i % 3;
        }
        doc->Vectors().EditLines()->AddAttributeColumn("name");
        // The lines on hidden layers are kept in a list with column names of its own, so the
        // column is added there too and both lists have the same columns.
        doc->Vectors().EditLines({}, OnLayers::Hidden)->AddAttributeColumn("name");
        doc->UpdateLayerBox();
        return doc;
    }

    CZelView *ActiveView() { return qobject_cast<CZelView *>(GetActiveZelView()); }

    static void Save(QWidget *w, const char *name)
    {
        // grab renders the widget itself, so another window lying over the dialog does not get
        // into the picture.
        w->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/" + name));
    }

    CVectorDialogs *previous = nullptr;
};

const int kCommands[] = {ID_EDIT_LAYER_DEFINE,      ID_EDIT_LAYER_MANIPULATE, ID_VIEW_LAYER_COLOR,
                         ID_VIEW_LINE_COLOR_BY_ID,  ID_VIEW_POINT_COLOR_BY_ID, ID_EDIT_LINE_ATTRIBUTES,
                         ID_EDIT_POINT_ATTRIBUTES};

} // namespace

TEST_F(VectorDialogsTest, UpdateRulesInMenusAndToolBar)
{
    app->NewDocument();
    Pump();
    // An empty document: the layer dialogs, not the colour-by-ID or attribute ones.
    for (int id : kCommands) {
        QAction *a = MenuItem(id);
        ASSERT_NE(a, nullptr) << id;
        // With no lines or points, these four commands must be greyed while the three layer
        // commands stay enabled. Once the document has data, all seven must be enabled.
        const bool needsData = id == ID_VIEW_LINE_COLOR_BY_ID || id == ID_VIEW_POINT_COLOR_BY_ID ||
                               id == ID_EDIT_LINE_ATTRIBUTES || id == ID_EDIT_POINT_ATTRIBUTES;
        EXPECT_EQ(a->isEnabled(), !needsData) << id;
    }
    ASSERT_NE(NewDocWithData(), nullptr);
    for (int id : kCommands)
        EXPECT_TRUE(MenuItem(id)->isEnabled()) << id;
    for (int id : {ID_EDIT_LAYER_DEFINE, ID_EDIT_LAYER_MANIPULATE}) {
        QAction *button = BarButton(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isEnabled()) << id;
    }
}

TEST_F(VectorDialogsTest, LayerManagementFromTheMenu)
{
    CZelDoc *doc = NewDocWithData();
    ASSERT_NE(doc, nullptr);
    // Set when the callback runs. Without this check, a dialog that never opened would skip every
    // expectation inside the callback unnoticed.
    bool seen = false;
    WhenModal<CLayerManDlg>(
        [this](CLayerManDlg *dlg) {
            ASSERT_EQ(dlg->List()->count(), 3);
            dlg->NameEdit()->setText(QStringLiteral("Contours"));
            dlg->Press(QStringLiteral("&Add Layer"));
            EXPECT_EQ(dlg->List()->count(), 4);
            EXPECT_TRUE(dlg->NameEdit()->text().isEmpty());
            dlg->NameEdit()->setText(QStringLiteral("Roads"));
            dlg->Press(QStringLiteral("&Add Layer"));
            EXPECT_EQ(ui.Messages().back(), "Layer Roads is existed");
            // Delete "Rivers" with "0" selected too: "0" stays.
            dlg->List()->item(0)->setSelected(true);
            dlg->List()->item(2)->setSelected(true);
            // The answer is queued before the press because the confirmation is asked while Delete
            // is being handled.
            ui.answers.push_back(Answer::Yes);
            dlg->Press(QStringLiteral("&Delete"));
            // Four layers less "Rivers" leaves three. "Contours" moves from index 3 to index 2,
            // where the checks after the dialog look for it.
            EXPECT_EQ(dlg->List()->count(), 3);
            dlg->List()->item(1)->setSelected(true);
            dlg->Press(QStringLiteral("&Lock/Unlock"));
            dlg->List()->item(1)->setSelected(true);
            Save(dlg, "layer_management_dialog.png");
            dlg->Press(QStringLiteral("OK"));
        },
        &seen);
    MenuItem(ID_EDIT_LAYER_DEFINE)->trigger();
    ASSERT_TRUE(seen);
    ASSERT_EQ(doc->Vectors().Layers().GetCount(), 3);
    EXPECT_EQ(doc->Vectors().Layers().GetAt(2).m_name, "Contours");
    EXPECT_TRUE(doc->Vectors().Layers().GetAt(2).IsCurrent());
    EXPECT_TRUE(doc->Vectors().Layers().GetAt(1).IsLocked());
    EXPECT_EQ(doc->Vectors().Lines().GetCount(), 4); // the two lines of "Rivers" are gone
    // The tool bar's layer box shows the new table and the current layer.
    CLayerBox *box = GetLayerBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Items(), (QStringList{"0", "Roads", "Contours"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("Contours"));
    // The box switches the current layer back.
    emit box->activated(1);
    EXPECT_TRUE(doc->Vectors().Layers().GetAt(1).IsCurrent());
}

TEST_F(VectorDialogsTest, LayerManipulateAndLayerColors)
{
    CZelDoc *doc = NewDocWithData();
    ASSERT_NE(doc, nullptr);
    // Gives "Rivers" a colour chosen here, which the lines on that layer must show after the layer
    // colour dialog is accepted.
    doc->Vectors().EditLayers()->GetAt(2).m_color = 0x0000AA;
    bool seen = false;
    WhenModal<CLayerOpDlg>(
        [](CLayerOpDlg *dlg) {
            dlg->From()->item(1)->setSelected(true);
            dlg->To()->item(2)->setSelected(true);
            dlg->MoveRadio()->setChecked(true);
            dlg->accept();
        },
        &seen);
    MenuItem(ID_EDIT_LAYER_MANIPULATE)->trigger();
    ASSERT_TRUE(seen);
    int onRivers = 0;
    for (CChain *c : doc->Vectors().Lines())
        onRivers += c->m_layer == 2;
    EXPECT_EQ(onRivers, 4);

    seen = false;
    WhenModal<CLayerColorDlg>(
        [](CLayerColorDlg *dlg) {
            dlg->SetChoice(2);
            dlg->accept();
        },
        &seen);
    MenuItem(ID_VIEW_LAYER_COLOR)->trigger();
    ASSERT_TRUE(seen);
    for (CChain *c : doc->Vectors().Lines())
        EXPECT_EQ(c->m_color, doc->Vectors().Layers().GetLayerColor(c->m_layer));
}

TEST_F(VectorDialogsTest, LineColorsByIdApplyThenCancel)
{
    CZelDoc *doc = NewDocWithData();
    ASSERT_NE(doc, nullptr);
    // Colours are recorded in list order before the dialog opens, so that one vector comparison
    // afterwards covers every line.
    std::vector<COLORREF> before;
    for (CChain *c : doc->Vectors().Lines())
        before.push_back(c->m_color);
    bool seen = false;
    WhenModal<CClrIDDlg>(
        [this](CClrIDDlg *dlg) {
            EXPECT_EQ(dlg->Table().rowCount(), 1);
            dlg->Press(QStringLiteral("Add"));
            EXPECT_EQ(dlg->Table().data(dlg->Table().index(1, 0), Qt::DisplayRole).toString(), "1");
            // A click on a colour cell chooses the colour.
            ui.colours.push_back(0x0000FF);
            emit dlg->Grid()->clicked(dlg->Table().index(1, 2));
            // An empty text is refused in column 1, so setData returns false.
            EXPECT_FALSE(dlg->Table().setData(dlg->Table().index(1, 1), QString(), Qt::EditRole));
            dlg->Press(QStringLiteral("Apply"));
            Save(dlg, "id_colors_dialog.png");
            // Rejecting after Apply must undo what Apply did: the lines get their earlier colours
            // back and the document keeps no ID colour ranges.
            dlg->reject();
        },
        &seen);
    MenuItem(ID_VIEW_LINE_COLOR_BY_ID)->trigger();
    ASSERT_TRUE(seen);
    std::vector<COLORREF> after;
    for (CChain *c : doc->Vectors().Lines())
        after.push_back(c->m_color);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(doc->Vectors().Lines().m_idColors.IsEmpty());

    seen = false;
    WhenModal<CColorIDDlg>(
        [](CColorIDDlg *dlg) {
            dlg->FromEdit()->setText(QStringLiteral("0"));
            dlg->ToEdit()->setText(QStringLiteral("2"));
            dlg->accept();
        },
        &seen);
    MenuItem(ID_VIEW_POINT_COLOR_BY_ID)->trigger();
    ASSERT_TRUE(seen);
    // Accepting, unlike the cancel above, leaves the range in the document: one entry whose upper
    // end is the 2 typed into the dialog.
    ASSERT_EQ(doc->Vectors().Points().m_idColors.GetCount(), 1);
    EXPECT_EQ(doc->Vectors().Points().m_idColors.GetAt(0).m_to, 2);
}

TEST_F(VectorDialogsTest, AttributeWindowWithoutTheTool)
{
    CZelDoc *doc = NewDocWithData();
    ASSERT_NE(doc, nullptr);
    CZelView *view = ActiveView();
    ASSERT_NE(view, nullptr);
    MenuItem(ID_EDIT_LINE_ATTRIBUTES)->trigger();
    Pump();
    auto *dlg = view->findChild<CAttrDialog *>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Line Attributes"));
    CAttribTableModel &table = dlg->Table();
    ASSERT_EQ(table.rowCount(), 6);
    ASSERT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.data(table.index(0, 0), Qt::DisplayRole).toString(), "1"); // list order at first

    // Sorting by the ID header, descending, then an edit on the top row
    // reaches the last line.
    dlg->View()->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(table.data(table.index(0, 0), Qt::DisplayRole).toString(), "6");
    EXPECT_FALSE(table.setData(table.index(0, 2), QStringLiteral("x"), Qt::EditRole));
    EXPECT_TRUE(table.setData(table.index(0, 3), QStringLiteral("High Street"), Qt::EditRole));
    // Attribute 0 is table column 3, because Number, Location and ID come before the attributes.
    EXPECT_EQ(doc->Vectors().Lines().GetTail()->GetAttribute(0), "High Street");

    // A column added with an empty name, then removed again.
    dlg->askText = [](const std::string &prompt, std::string &text) {
        EXPECT_EQ(prompt, "Please enter new attribute name:");
        text.clear();
        return true;
    };
    dlg->Press(QStringLiteral("Add Column"));
    ASSERT_EQ(table.columnCount(), 5);
    EXPECT_EQ(table.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Column4");
    // The new column must reach the hidden lines' list as well: "name" and the added one make two.
    EXPECT_EQ(doc->Vectors().Lines(OnLayers::Hidden).m_columnNames.size(), 2u);
    dlg->View()->selectColumn(4);
    ui.answers.push_back(Answer::Yes);
    dlg->Press(QStringLiteral("Del Column"));
    EXPECT_TRUE(ui.Saw("Delete 1 selected columns?"));
    EXPECT_EQ(table.columnCount(), 4);

    // Copy without a selection takes the whole table with its headers.
    dlg->View()->clearSelection();
    dlg->Press(QStringLiteral("Copy"));
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Number\tLocation\tID\tname\n"))) << copied.toStdString();
    // One header line and six rows, each ended by a newline, including the last.
    EXPECT_EQ(copied.count(QLatin1Char('\n')), 7);

    // Printed to PDF, the headers are on the page.
    const std::string pdf = dir.File("attributes.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        dlg->PrintTable(printer);
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    // False also when pdftotext cannot be started, so on a machine without it the text checks are
    // skipped rather than failed.
    if (text.waitForFinished(20000)) {
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("Location"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("High Street")));
    }

    // Lines deleted elsewhere while the window is open: it collects again.
    doc->Vectors().EditLines()->Erase(doc->Vectors().Lines().GetTail());
    // The window collects its rows from the event loop, so it needs time to run before the count
    // drops from six to five.
    Pump(500);
    EXPECT_EQ(table.rowCount(), 5);

    // A selection that starts on the fixed columns: the question counts
    // the attribute columns that go, and no more.
    dlg->Press(QStringLiteral("Add Column"));
    dlg->Press(QStringLiteral("Add Column"));
    ASSERT_EQ(table.columnCount(), 6);
    dlg->View()->selectColumn(1);
    // Columns 1 to 5 end up selected, five in all. Location and ID are fixed, which leaves "name"
    // and the two new columns to delete: three, and three columns remain.
    for (int column = 2; column < 6; column++)
        dlg->View()->selectionModel()->select(table.index(0, column),
                                              QItemSelectionModel::Select | QItemSelectionModel::Columns);
    ui.answers.push_back(Answer::Yes);
    dlg->Press(QStringLiteral("Del Column"));
    EXPECT_TRUE(ui.Saw("Delete 3 selected columns?"));
    EXPECT_FALSE(ui.Saw("Delete 5 selected columns?"));
    EXPECT_EQ(table.columnCount(), 3);

    Save(dlg, "attributes_dialog.png");
    dlg->move(dlg->pos() - QPoint(37, 23)); // still wholly on the screen
    Pump();
    const QPoint moved = dlg->pos();
    dlg->Press(QStringLiteral("OK"));
    Pump();
    // Closing destroys the window rather than hiding it, so dlg must be looked up again after the
    // next opening.
    EXPECT_EQ(view->findChild<CAttrDialog *>(), nullptr);

    // Opened again, the window stands where it was left.
    MenuItem(ID_EDIT_LINE_ATTRIBUTES)->trigger();
    Pump();
    dlg = view->findChild<CAttrDialog *>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->pos(), moved);
    dlg->Press(QStringLiteral("OK"));
    Pump();
}

TEST_F(VectorDialogsTest, FindAndReplaceDialogs)
{
    CZelDoc *doc = NewDocWithData();
    ASSERT_NE(doc, nullptr);
    int i = 0;
    for (CChain *c : doc->Vectors().Lines())
        c->SetAttribute(0, i++ % 2 ? "lane" : "road");
    CZelView *view = ActiveView();
    CAttrDialogHandle *handle = OpenAttributeDialog(*view, TRUE, nullptr);
    ASSERT_NE(handle, nullptr);
    auto *dlg = view->findChild<CAttrDialog *>();
    ASSERT_NE(dlg, nullptr);

    // A feature picked in the view selects its row, whatever the order.
    dlg->View()->sortByColumn(0, Qt::DescendingOrder);
    CChain *third = *std::next(doc->Vectors().Lines().begin(), 2);
    handle->SelectChainRow(third);
    // Numbers run 6, 5, 4, 3, 2, 1 in descending order, so the third line stands at row 3, counted
    // from zero.
    EXPECT_EQ(dlg->View()->currentIndex().row(), 3);

    bool seen = false;
    WhenModal<CAttrFindDlg>(
        [dlg](CAttrFindDlg *find) {
            find->FindEdit()->setText(QStringLiteral("road"));
            find->ReplaceEdit()->setText(QStringLiteral("street"));
            find->Press(QStringLiteral("Find Next"));
            const QModelIndex first = dlg->View()->currentIndex();
            find->Press(QStringLiteral("Find Next"));
            EXPECT_EQ(dlg->View()->currentIndex(), first); // Replace's Find Next stays
            find->Press(QStringLiteral("Replace All"));
            // Rejecting only closes the find dialog: the replaced texts stay in the document,
            // which is checked once it is gone.
            find->reject();
        },
        &seen);
    dlg->Press(QStringLiteral("Replace"));
    ASSERT_TRUE(seen);
    for (CChain *c : doc->Vectors().Lines())
        EXPECT_NE(c->GetAttribute(0), "road");
    EXPECT_TRUE(doc->Project().IsProjectModified());
    handle->Close();
    Pump();
    EXPECT_EQ(view->findChild<CAttrDialog *>(), nullptr);
}
