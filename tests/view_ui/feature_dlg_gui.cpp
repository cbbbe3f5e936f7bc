// Image > Color Features in a view: its update rule, one dialog at a time,
// and the dialog's buttons over the view: Add from the selection, Delete of
// the selected rows, an edit kept by Save, and Vectorize running Auto
// Vectorize with the features.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include "ViewFixture.h"
#include "app/VectorReport.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "support/TestSupport.h"
#include "view/FeatureDialogs.h"
#include "view/VectorizeDialogs.h"
#include "view/ui/FeatureDlg.h"
#include "view/ui/ReportDlg.h"

namespace {

// A light ground (230, 225, 200) with a green block at x 40..99, y 30..79
// and a red one at x 130..169, y 100..139.
void GiveColourMap(CZelDoc &doc)
{
    GiveBlankImage(doc, 200, 160, 8, 3, RI_KIND_RGB);
    const int ground[3] = {230, 225, 200}, green[3] = {90, 160, 80}, red[3] = {200, 40, 40};
    for (int p = 0; p < 3; p++)
        for (int y = 0; y < 160; y++)
            for (int x = 0; x < 200; x++) {
                const bool inGreen = x >= 40 && x < 100 && y >= 30 && y < 80;
                const bool inRed = x >= 130 && x < 170 && y >= 100 && y < 140;
                doc.Raster().EditImage()->SetPlanePixel8(x, y, p, inGreen ? green[p] : inRed ? red[p] : ground[p]);
            }
}

struct StartVectorizing : CVectorizeDialogs {
    int runs = 0;
    bool RunVectorDlg(CZelView &, CVectorDlgModel &model) override
    {
        runs++;
        model.method = CVectorDlgModel::kBoundaryLine;
        return true;
    }
    bool RunThresholdDlg(CZelView &, CThresholdDlgModel &) override { return false; }
};

class FeatureDialogInstalled : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = FeatureDialogFactory();
        InstallFeatureDialog();
    }
    void TearDown() override { FeatureDialogFactory() = m_previous; }

private:
    FeatureDialogMaker m_previous;
};

using ViewFeatureDialog = FeatureDialogInstalled;

} // namespace

TEST_F(ViewFeatureDialog, OpensForAColourImageOneAtATime)
{
    CZelDoc grey;
    GiveGreyImage(grey, 50, 40, [](int, int) { return 100; });
    auto greyView = ShowView(grey, 50, 40);
    EXPECT_FALSE(Enabled(*greyView, ID_IMAGE_COLOR_FEATURES));

    CZelDoc doc;
    GiveColourMap(doc);
    doc.Raster().EditThresholds()->colourFeatures = {tagRGBFEATURE{1, 2, 3, 4, 5, 6}};
    auto view = ShowView(doc, 200, 160);
    ASSERT_TRUE(Enabled(*view, ID_IMAGE_COLOR_FEATURES));
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_COLOR_FEATURES));
    QPointer<QWidget> first = view->FeatureDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Extract Image Color Features");
    auto *dialog = dynamic_cast<CFeatureDlg *>(first.data());
    ASSERT_NE(dialog, nullptr);
    // The document's feature in row 1, the header as the column titles.
    EXPECT_EQ(dialog->Grid()->rowCount(), 4);
    EXPECT_EQ(dialog->Grid()->horizontalHeaderItem(1)->text(), "R1");
    EXPECT_EQ(dialog->Grid()->item(0, 1)->text(), "1.00");
    EXPECT_EQ(dialog->Grid()->item(0, 4)->text(), "2.00");

    // Cancel leaves the document's features; the command makes a new dialog.
    dialog->Model().DeleteRows(1, 1);
    dialog->reject();
    EXPECT_EQ(doc.Raster().Thresholds().colourFeatures.size(), 1u);
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_COLOR_FEATURES));
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(view->FeatureDialog(), nullptr);
    view.reset();
}

TEST_F(ViewFeatureDialog, AddOnAGreyImageNamesTheImageKind)
{
    CZelDoc grey;
    GiveGreyImage(grey, 50, 40, [](int, int) { return 100; });
    auto view = ShowView(grey, 50, 40);
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    CFeatureDlg dialog(view.get(), nullptr);
    dialog.Button("Add")->click();
    EXPECT_EQ(ui.Messages().back(), "Please draw a selection rectangle within the feature region first.");
    const RECT selection{5, 5, 20, 20};
    view->SetSelectionRect(&selection);
    dialog.Button("Add")->click();
    EXPECT_EQ(ui.Messages().back(), "Wrong image type. Only 24-bit true color image can be used.");
    EXPECT_TRUE(dialog.Model().Features().empty());

    // Without a view the buttons that need one do nothing.
    CFeatureDlg orphan(nullptr, nullptr);
    orphan.Button("Add")->click();
    orphan.Button("Vectorize")->click();
    EXPECT_EQ(ui.Messages().size(), 2u);
}

TEST_F(ViewFeatureDialog, GridRowsEditsAndDeleteReachTheModel)
{
    CZelDoc doc;
    GiveColourMap(doc);
    CColorFeatureArray features(4, tagRGBFEATURE{});
    for (int i = 0; i < 4; i++)
        features[i].meanRed = 10.0f * (i + 1);
    doc.Raster().EditThresholds()->colourFeatures = features;
    auto view = ShowView(doc, 200, 160);
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    CFeatureDlg dialog(view.get(), nullptr);
    QTableWidget *grid = dialog.Grid();

    // The second and third rows selected: the first and fourth features stay.
    grid->setRangeSelected(QTableWidgetSelectionRange(1, 2, 2, 4), true);
    dialog.Button("Delete")->click();
    ASSERT_EQ(dialog.Model().Features().size(), 2u);
    EXPECT_EQ(dialog.Model().Features()[1].meanRed, 40.0f);
    EXPECT_EQ(grid->item(1, 0)->text(), "1");
    EXPECT_EQ(grid->item(1, 1)->text(), "40.00");

    // A typed value is what Save writes.
    grid->item(1, 2)->setText("77");
    TempDir dir;
    ui.fileNames = {dir.File("edited.clf")};
    dialog.Button("Save")->click();
    CColorFeatureArray saved;
    ASSERT_EQ(ReadColorFeatureFile(saved, dir.File("edited.clf")), 1);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].meanGreen, 77.0f);
    EXPECT_FALSE(dialog.Model().HasUnsavedFile());

    // OK hands the rows to the document.
    dialog.accept();
    ASSERT_EQ(doc.Raster().Thresholds().colourFeatures.size(), 2u);
    EXPECT_EQ(doc.Raster().Thresholds().colourFeatures[1].meanGreen, 77.0f);
}

TEST_F(ViewFeatureDialog, VectorizeOutlinesTheAreasOfTheAddedColour)
{
    CZelDoc doc;
    GiveColourMap(doc);
    auto view = ShowView(doc, 200, 160);
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    StartVectorizing vectorizing;
    ScopedPrompts<CVectorizeDialogs> scopedDialogs(vectorizing);
    view->OnCommand(ID_IMAGE_COLOR_FEATURES);
    auto *dialog = dynamic_cast<CFeatureDlg *>(view->FeatureDialog());
    ASSERT_NE(dialog, nullptr);

    const RECT inGreen{50, 40, 90, 70};
    view->SetSelectionRect(&inGreen);
    dialog->Button("Add")->click();
    ASSERT_EQ(dialog->Model().Features().size(), 1u);
    EXPECT_EQ(dialog->Grid()->item(0, 2)->text(), "160.00");
    EXPECT_TRUE(doc.Raster().Thresholds().colourFeatures.empty()); // a copy until Vectorize or OK

    view->SetSelectionRect(nullptr);
    dialog->Button("Vectorize")->click();
    EXPECT_EQ(vectorizing.runs, 1);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    ASSERT_EQ(doc.Raster().Thresholds().colourFeatures.size(), 1u);
    // Only the green block is outlined: every line lies around it.
    ASSERT_FALSE(doc.Vectors().Lines().IsEmpty());
    for (const CChain *c : doc.Vectors().Lines()) {
        const RECT r = c->m_bounds;
        EXPECT_GE(r.left, 38);
        EXPECT_LE(r.right, 102);
        EXPECT_GE(r.top, 28);
        EXPECT_LE(r.bottom, 82);
    }
    EXPECT_TRUE(view->Options().lines);
    EXPECT_TRUE(dialog->isVisible()); // the dialog stays open
    // The pixels are the colour image again.
    EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(60, 50, 1), 160);
}

TEST(ReportWindow, SaveWritesTheTitleThenEveryRowWithATabAfterEachCell)
{
    CVectorReport report;
    report.Reset(false, 0);
    CVectorReport::Row row;
    row.id = 7.0f;
    row.length = 2.5f;
    report.AddRow(row);
    row.id = 8.0f;
    row.closed = true;
    report.AddRow(row);
    CReportDlg dialog(QStringLiteral("Vector Report"), report, nullptr);

    RecordingUiServices ui;
    ScopedUi scoped(ui);
    TempDir dir;
    ui.fileNames = {dir.File("report.txt")};
    dialog.OnSave();
    const std::string text = ReadFileBytes(dir.File("report.txt"));
    EXPECT_EQ(text, "Vector Report\r\n"
                    "No.\tID\tLayer\tCenter(X,Y)\tLength\tPolygon\tArea\t\r\n"
                    "0\t7.00\tDefault\t(0.0,0.0)\t2.50\t0\t0.00\t\r\n"
                    "1\t8.00\tDefault\t(0.0,0.0)\t2.50\t1\t0.00\t\r\n");
    // A place that cannot take the file gets nothing and breaks nothing.
    ui.fileNames = {dir.File("missing/report.txt")};
    dialog.OnSave();
    EXPECT_TRUE(ReadFileBytes(dir.File("missing/report.txt")).empty());
}
