// The Vector menu's document commands in a view (their update rules,
// questions and overlays), the report window over a large report, and the
// Esc poll of the line follower.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QWidget>

#include "ViewFixture.h"
#include "app/VectorReport.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "support/TestLines.h"
#include "vectorize/LineFollower.h"
#include "view/ReportDialogs.h"
#include "view/window/TraceEscape.h"
#include "view/ui/ReportDlg.h"

namespace {

class RecordingReports : public CReportDialogs {
public:
    void RunReportDlg(CZelView &, const std::string &t, const CVectorReport &report) override
    {
        title = t;
        rows = report.GetRowCount();
        firstRow = report.GetCellText(1, 3);
    }
    std::string title, firstRow;
    long long rows = 0;
};

// Counts input only when it is delivered, which lets a test tell an event still waiting in the
// queue from one that has arrived.
class InputCounter : public QWidget {
public:
    int releases = 0, keys = 0;

protected:
    void mouseReleaseEvent(QMouseEvent *) override { releases++; }
    void keyPressEvent(QKeyEvent *) override { keys++; }
};

} // namespace

TEST(ViewVectorDocCommands, ReportAsksThenShowsOneRowPerLine)
{
    CZelDoc doc;
    GiveGreyImage(doc, 100, 100, [](int, int) { return 200; });
    auto view = ShowView(doc, 100, 100);
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_REPORT));
    AddTestLine(*doc.Vectors().EditLines(), {{10, 10}, {30, 10}});
    AddTestLine(*doc.Vectors().EditLines(), {{10, 20}, {30, 20}});
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_REPORT));

    RecordingReports reports;
    CReportDialogs *previous = Prompts<CReportDialogs>::Set(&reports);
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    // The answers are used in order: the first command is declined and the second accepted.
    ui.answers = {Answer::No, Answer::Yes};
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_REPORT));
    EXPECT_TRUE(ui.Saw("Create report for total of 2 lines?"));
    // Still the starting value, because after No the report dialog is not run.
    EXPECT_EQ(reports.rows, 0);
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_REPORT));
    // Put the earlier dialogs back, since the recording object is local and ends with this test.
    Prompts<CReportDialogs>::Set(previous);
    EXPECT_EQ(reports.title, "Vector Report");
    // The row count is one more than the two lines, which is why the recorder reads row 1. Its
    // cell matches the first line's start at (10, 10); the second line starts at (10, 20).
    EXPECT_EQ(reports.rows, 3);
    EXPECT_EQ(reports.firstRow, "(10.0,10.0)");
}

TEST(ViewVectorDocCommands, SymbolAndTextBlockCommandsNeedTheirSelectionAndData)
{
    CZelDoc doc;
    GiveGreyImage(doc, 200, 200, [](int, int) { return 200; });
    auto view = ShowView(doc, 200, 200);
    for (int id : {ID_VECTOR_DETECT_SYMBOLS, ID_VECTOR_SHRINK_SYMBOLS, ID_VECTOR_REMOVE_SYMBOLS,
                   ID_VECTOR_DETECT_TEXT_BLOCKS, ID_VECTOR_TEXT_TO_NOTES, ID_VECTOR_SEPARATE_TEXT})
        EXPECT_FALSE(Enabled(*view, id)) << id;
    // Each stroke is 5 wide and 8 high, so it fits the 8 by 10 character rectangle selected below.
    AddTestLine(*doc.Vectors().EditLines(), {{100, 100}, {105, 108}});
    AddTestLine(*doc.Vectors().EditLines(), {{109, 100}, {114, 108}});
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_DETECT_SYMBOLS));
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_DETECT_TEXT_BLOCKS));
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_SEPARATE_TEXT));

    RecordingUiServices ui;
    ScopedUi scoped(ui);
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_DETECT_TEXT_BLOCKS));
    EXPECT_TRUE(ui.Saw("Please draw a rectangle around a single character."));
    EXPECT_TRUE(doc.Vectors().TextBlocks().IsEmpty());

    // The rectangle lies far from the strokes near (100, 100) and blocks are still found, so it
    // gives the size of a character and not the area to search.
    const RECT character{0, 0, 8, 10};
    view->SetSelectionRect(&character);
    // Switched off first, so that the check below proves the command turns the overlay on.
    view->Options().textBlocks = FALSE;
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_DETECT_TEXT_BLOCKS));
    EXPECT_FALSE(doc.Vectors().TextBlocks().IsEmpty());
    EXPECT_TRUE(view->Options().textBlocks);
    EXPECT_TRUE(IsRectEmpty(&view->GetSelectionRect()));
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_SEPARATE_TEXT));
    // Without trained characters the OCR conversion stays greyed.
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_TEXT_TO_NOTES));

    ui.answers = {Answer::Yes};
    const int layers = doc.Vectors().Layers().GetCount();
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_SEPARATE_TEXT));
    EXPECT_TRUE(ui.Saw("Separate lines labeled by text blocks into a new layer?"));
    EXPECT_EQ(doc.Vectors().Layers().GetCount(), layers + 1);

    ASSERT_TRUE(view->OnCommand(ID_VECTOR_DETECT_SYMBOLS));
    // Text block detection cleared the selection, so this command has no rectangle to work from
    // and asks for one.
    EXPECT_TRUE(ui.Saw("Draw a rectangle around a problem intersection to start."));
}

TEST(ReportWindow, AMillionLinesAreShownWithoutAStringPerCell)
{
    CVectorReport report;
    report.Reset(false, 0);
    CVectorReport::Row row;
    for (int i = 0; i < 1000000; i++) {
        // A float holds whole numbers exactly up to 16777216, so ids up to 999999 keep their value
        // and the last row reads 999999.00.
        row.id = static_cast<float>(i);
        report.AddRow(row);
    }
    CReportDlg dialog(QStringLiteral("Vector Report"), report, nullptr);
    dialog.show();
    Pump();
    QAbstractItemModel *model = dialog.Table()->model();
    EXPECT_EQ(model->rowCount(), 1000000);
    EXPECT_EQ(model->columnCount(), 7);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Center(X,Y)"));
    EXPECT_EQ(model->data(model->index(999999, 1)).toString(), QStringLiteral("999999.00"));
    dialog.Table()->selectionModel()->select(model->index(2, 0), QItemSelectionModel::Select);
    dialog.Table()->selectionModel()->select(model->index(2, 1), QItemSelectionModel::Select);
    // Each selected cell is followed by a tab and the row by a newline, so the cells 2 and 2.00
    // give this text.
    EXPECT_EQ(dialog.SelectedText(), QStringLiteral("2\t2.00\t\n"));
}

TEST(TraceEscape, OnlyEscIsTakenAndOtherInputArrivesAfterTheTrace)
{
    InputCounter widget;
    widget.resize(50, 50);
    widget.show();
    Pump();
    EXPECT_EQ(GetEscapePoll(), nullptr);
    {
        CTraceEscapeScope scope;
        ASSERT_NE(GetEscapePoll(), nullptr);
        const QPointF at(10, 10);
        // A posted event belongs to Qt's queue, which deletes it after delivery, so it must be
        // made with new.
        QCoreApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at),
                                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        // Two events are waiting and neither is Esc, so the poll says no and leaves the release
        // undelivered.
        EXPECT_FALSE(GetEscapePoll()->EscapePressed());
        EXPECT_EQ(widget.releases, 0);
        QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        // Esc is found even though the mouse release and the A were queued before it.
        EXPECT_TRUE(GetEscapePoll()->EscapePressed());
        EXPECT_EQ(widget.keys, 0);
    }
    EXPECT_EQ(GetEscapePoll(), nullptr);
    Pump();
    EXPECT_EQ(widget.releases, 1);
    EXPECT_EQ(widget.keys, 1); // the A, not the Esc
}
