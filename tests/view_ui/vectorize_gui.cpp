// Vector > Auto Vectorize and Image > Set Image Thresholds in a view: the
// update rules, the questions, the dialogs answered by script, the lines
// drawn over the image, the live threshold preview and the display given
// back after the threshold dialog.
#include <gtest/gtest.h>

#include "view/Tool.h"
#include "view/ToolRouter.h"

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ViewFixture.h"
#include "platform/UiServices.h"
#include "raster/ThresholdDlgModel.h"
#include "raster/ui/RangeSlider.h"
#include "raster/ui/ThresholdDlg.h"
#include "res/Resource.h"
#include "vectorize/ui/VectorDlg.h"
#include "view/VectorizeDialogs.h"

namespace {

// Dark strokes (20) on a light ground (230), black where the sample is 0.
void GiveDrawing(CZelDoc &doc)
{
    // Three strokes, each 4 pixels thick: a horizontal one, a vertical one and a diagonal. They
    // cover 800 + 560 + 476 pixels, less 16 at each of the three crossings, which makes 1788 dark
    // pixels out of 43200. The pixel counts in the tests below rest on this.
    GiveGreyImage(doc, 240, 180, [](int x, int y) {
        const bool stroke = (y >= 40 && y < 44 && x >= 20 && x < 220) || (x >= 100 && x < 104 && y >= 20 && y < 160) ||
                            (x - y >= 0 && x - y < 4 && x > 30 && x < 150);
        return stroke ? 20 : 230;
    });
}

// Answers the dialogs from a test's own functions and counts how often each was opened. A function
// returning true stands for OK and false for Cancel; the defaults accept the model unchanged.
struct ScriptedVectorizeDialogs : CVectorizeDialogs {
    std::function<bool(CZelView &, CVectorDlgModel &)> vector = [](CZelView &, CVectorDlgModel &) { return true; };
    std::function<bool(CZelView &, CThresholdDlgModel &)> threshold = [](CZelView &, CThresholdDlgModel &) {
        return true;
    };
    int vectorRuns = 0, thresholdRuns = 0;

    bool RunVectorDlg(CZelView &view, CVectorDlgModel &model) override
    {
        vectorRuns++;
        return vector(view, model);
    }
    bool RunThresholdDlg(CZelView &view, CThresholdDlgModel &model) override
    {
        thresholdRuns++;
        return threshold(view, model);
    }
};

} // namespace

TEST(ViewVectorize, CommandsAreEnabledByTheirRules)
{
    CZelDoc empty;
    auto noImage = ShowView(empty, 200, 150);
    EXPECT_FALSE(Enabled(*noImage, ID_VECTOR_AUTOVECTORIZE));
    EXPECT_FALSE(Enabled(*noImage, ID_IMAGE_THRESHOLDS));

    CZelDoc doc;
    GiveDrawing(doc);
    auto view = ShowView(doc, 240, 180);
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_AUTOVECTORIZE));
    EXPECT_TRUE(Enabled(*view, ID_IMAGE_THRESHOLDS));

    // Not while a tool edits the lines.
    struct EditorStandIn : CTool {
        explicit EditorStandIn(ToolHost &host) : CTool(host, kCursorCross) {}
        int GetType() const override { return kToolLine; }
    };
    for (unsigned mode : {kToolLine, kToolLineAttributes}) {
        CToolRouter::RegisterTool(mode, [](ToolHost &host) { return std::make_unique<EditorStandIn>(host); });
        view->Tools().SetTool(mode);
        EXPECT_FALSE(Enabled(*view, ID_VECTOR_AUTOVECTORIZE)) << mode;
        view->Tools().ResetTool();
        CToolRouter::RegisterTool(mode, nullptr);
        EXPECT_TRUE(Enabled(*view, ID_VECTOR_AUTOVECTORIZE)) << mode;
    }

    // A bilevel image vectorizes but has no grey or colour range to set.
    CZelDoc bilevel;
    GiveBlankImage(bilevel, 64, 64, 1, 1, RI_KIND_BLACK_IS_ZERO);
    auto bilevelView = ShowView(bilevel, 64, 64);
    EXPECT_TRUE(Enabled(*bilevelView, ID_VECTOR_AUTOVECTORIZE));
    EXPECT_FALSE(Enabled(*bilevelView, ID_IMAGE_THRESHOLDS));
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    // The greyed menu item is not the only guard: a direct call is refused as well, with a message
    // that says what to do first.
    EXPECT_FALSE(bilevelView->RunThresholdDialog());
    EXPECT_TRUE(ui.Saw("Please convert image to greyscale or RGB color first."));
}

TEST(ViewVectorize, StartDrawsTheNewLinesOverTheImage)
{
    CZelDoc doc;
    GiveDrawing(doc);
    auto view = ShowView(doc, 240, 180);
    // Lines are hidden at the start, so the picture taken here has none and the later check proves
    // the command shows them.
    view->Options().lines = FALSE;
    const QImage before = view->RenderToImage();

    RecordingUiServices ui;
    ScopedUi scopedUi(ui);
    ScriptedVectorizeDialogs dialogs;
    CVectorDlgFacts seen;
    dialogs.vector = [&seen](CZelView &v, CVectorDlgModel &m) {
        // The facts are read while the dialog would be open, which is the state a real dialog
        // would see.
        seen = VectorDlgFactsOf(v);
        m.method = CVectorDlgModel::kCenterLine;
        return true;
    };
    // Declared after the dialogs object and therefore destroyed before it.
    ScopedPrompts<CVectorizeDialogs> scoped(dialogs);

    ASSERT_TRUE(view->OnCommand(ID_VECTOR_AUTOVECTORIZE));
    EXPECT_EQ(dialogs.vectorRuns, 1);
    EXPECT_TRUE(seen.greyImage);
    EXPECT_TRUE(ui.Messages().empty());
    // The three strokes cross one another and may come out in several parts, so only a lower bound
    // is checked.
    ASSERT_GE(doc.Vectors().Lines().GetCount(), 3);
    EXPECT_TRUE(view->Options().lines);
    // The pixels are given back after vectorizing.
    EXPECT_EQ(doc.Raster().Image().GetPixel8(10, 10), 230);
    // Row 41 is inside the horizontal stroke (rows 40 to 43, columns 20 to 219), so this sample is
    // dark, while (10, 10) is ground.
    EXPECT_EQ(doc.Raster().Image().GetPixel8(50, 41), 20);

    const QImage after = view->RenderToImage();
    // A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the colour is taken
    // apart and built again before pixels are compared.
    const COLORREF c = doc.Vectors().Layers().GetLayerColor(doc.Vectors().Layers().GetCurrentLayerId());
    EXPECT_GT(CountColour(after, qRgb(GetRValue(c), GetGValue(c), GetBValue(c))), 150);
    EXPECT_GT(CountDifferent(before, after), 150);

    // Vectorizing again asks first; No leaves everything as it was.
    const int count = doc.Vectors().Lines().GetCount();
    ui.answers.push_back(Answer::No);
    view->OnCommand(ID_VECTOR_AUTOVECTORIZE);
    EXPECT_TRUE(ui.Saw("Lines exist in the current layer. You may get duplicate lines if same image region is "
                       "vectorized. You can define different ROI or different layer then vectorize. Continue "
                       "vectorizing?"));
    // The question comes before the dialog, so after No the dialog count stays at 1.
    EXPECT_EQ(dialogs.vectorRuns, 1);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), count);
}

TEST(ViewVectorize, ASelectionIsOfferedAndCancelStillShowsTheLines)
{
    CZelDoc doc;
    GiveDrawing(doc);
    auto view = ShowView(doc, 240, 180);
    view->Options().lines = FALSE;
    const RECT selection{10, 30, 60, 50};
    view->SetSelectionRect(&selection);

    RecordingUiServices ui;
    ScopedUi scopedUi(ui);
    // No declines only the use of the selection; the vectorize dialog still opens, and it is the
    // script below that cancels it.
    ui.answers.push_back(Answer::No);
    ScriptedVectorizeDialogs dialogs;
    dialogs.vector = [](CZelView &, CVectorDlgModel &) { return false; };
    ScopedPrompts<CVectorizeDialogs> scoped(dialogs);

    view->OnCommand(ID_VECTOR_AUTOVECTORIZE);
    EXPECT_TRUE(ui.Saw("Use the selectd region for image threshold?"));
    EXPECT_EQ(dialogs.vectorRuns, 1);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 0);
    // The lines were hidden above and nothing was vectorized, so the command turns them on even
    // when cancelled.
    EXPECT_TRUE(view->Options().lines);
}

TEST(ViewVectorize, ThresholdDialogPreviewsLiveAndCancelGivesTheDisplayBack)
{
    CZelDoc doc;
    GiveDrawing(doc);
    auto view = ShowView(doc, 240, 180);
    const QImage before = view->RenderToImage();
    const int range = view->Display().m_range;

    ScriptedVectorizeDialogs dialogs;
    int marked = 0;
    dialogs.threshold = [&](CZelView &v, CThresholdDlgModel &m) {
        // Opened with the grey start range and the view already previewing.
        EXPECT_EQ(m.Low(CThresholdDlgModel::kRed), 0);
        EXPECT_EQ(m.High(CThresholdDlgModel::kRed), 150);
        // A grey image has a single range, kept in the red channel's place, so the green one is
        // disabled.
        EXPECT_FALSE(m.IsChannelEnabled(CThresholdDlgModel::kGreen));
        // The range 0 to 100 takes in the strokes at 20 and leaves out the ground at 230.
        m.SetRange(CThresholdDlgModel::kRed, 0, 100);
        m.previewColour = RGB(255, 0, 255);
        // The view gets the colour before the preview is asked for, so the picture rendered next
        // already shows it.
        v.SetPreviewColour(m.previewColour);
        v.PreviewThreshold(&m.ranges, m.showImage);
        marked = CountColour(v.RenderToImage(), qRgb(255, 0, 255));
        return false;
    };
    ScopedPrompts<CVectorizeDialogs> scoped(dialogs);

    EXPECT_FALSE(view->RunThresholdDialog());
    EXPECT_EQ(dialogs.thresholdRuns, 1);
    // The strokes, and nothing else, in the preview colour.
    EXPECT_GT(marked, 1000);
    // The upper bound is 10800 pixels. The 1788 stroke pixels stay far below it, while a marked
    // ground would go far over.
    EXPECT_LT(marked, 240 * 180 / 4);
    // The script changed the model's range to 0 to 100, but after Cancel none of it reaches the
    // document.
    EXPECT_EQ(doc.Raster().Thresholds().greyLow, 0);
    EXPECT_EQ(doc.Raster().Thresholds().greyHigh, 0);
    EXPECT_EQ(view->Display().m_range, range);
    EXPECT_EQ(CountDifferent(before, view->RenderToImage()), 0);

    // OK keeps the range in the document; the display comes back all the same.
    dialogs.threshold = [](CZelView &, CThresholdDlgModel &m) {
        m.SetRange(CThresholdDlgModel::kRed, 0, 100);
        return true;
    };
    EXPECT_TRUE(view->OnCommand(ID_IMAGE_THRESHOLDS));
    EXPECT_EQ(doc.Raster().Thresholds().greyLow, 0);
    EXPECT_EQ(doc.Raster().Thresholds().greyHigh, 100);
    EXPECT_EQ(CountDifferent(before, view->RenderToImage()), 0);
}

TEST(ViewVectorize, VectorDialogSetsThresholdsAndRefusesAnUnreadyColourImage)
{
    CZelDoc doc;
    GiveDrawing(doc);
    auto view = ShowView(doc, 240, 180);
    ScriptedVectorizeDialogs dialogs;
    ScopedPrompts<CVectorizeDialogs> scoped(dialogs);

    CVectorDlgModel model(VectorDlgFactsOf(*view));
    CVectorDlg dialog(view.get(), model);
    EXPECT_EQ(dialog.windowTitle(), "Vectorize");
    EXPECT_TRUE(dialog.CenterLine()->isChecked());
    EXPECT_EQ(dialog.SourceBox()->currentText(), "Map");
    EXPECT_TRUE(dialog.ThresholdBox()->isEnabled());
    EXPECT_FALSE(dialog.ThresholdBox()->isChecked());
    EXPECT_FALSE(dialog.RoiBox()->isEnabled());
    // Changed from the centre line default before the threshold dialog runs, so that losing the
    // choice would show up afterwards.
    dialog.BoundaryLine()->setChecked(true);
    dialog.SetThresholdsButton()->click();
    EXPECT_EQ(dialogs.thresholdRuns, 1);
    // The scripted threshold dialog accepts by default, and that acceptance ticks the box.
    EXPECT_TRUE(dialog.ThresholdBox()->isChecked());
    EXPECT_TRUE(dialog.BoundaryLine()->isChecked()); // kept across the threshold dialog
    dialog.SourceBox()->setEditText("CAD Drawing");
    dialog.StartButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The model is read after Start: the typed source, the line method and the threshold choice
    // have all been carried over from the dialog's fields.
    EXPECT_TRUE(model.IsCad());
    EXPECT_TRUE(model.Boundary());
    EXPECT_TRUE(model.useThreshold);

    // An RGB image with no way to tell its foreground: Start keeps the dialog.
    CZelDoc colour;
    GiveBlankImage(colour, 32, 32, 8, 3, RI_KIND_RGB);
    auto colourView = ShowView(colour, 64, 64);
    RecordingUiServices ui;
    ScopedUi scopedUi(ui);
    CVectorDlgModel colourModel(VectorDlgFactsOf(*colourView));
    CVectorDlg colourDialog(colourView.get(), colourModel);
    colourDialog.StartButton()->click();
    EXPECT_TRUE(ui.Saw("24bit Color: please use the Set Threshold button to select color range and then vectorize."));
    // A QDialog that has not been closed has the result 0, which differs from Accepted, so this
    // shows that Start did not accept.
    EXPECT_NE(colourDialog.result(), QDialog::Accepted);
}

TEST(ViewVectorize, ThresholdDialogShowsTheModel)
{
    CThresholdDlgModel model(nullptr, false);
    model.SetRange(CThresholdDlgModel::kRed, 12, 140);
    CThresholdDlg dialog(nullptr, model);
    EXPECT_EQ(dialog.windowTitle(), "Set Image Thresholds");
    EXPECT_EQ(dialog.LowEdit(CThresholdDlgModel::kRed)->text(), "12");
    EXPECT_EQ(dialog.HighEdit(CThresholdDlgModel::kRed)->text(), "140");
    EXPECT_TRUE(dialog.ShowImageBox()->isChecked());
    // The model was made without colour, so only the red fields can be used.
    EXPECT_FALSE(dialog.Slider(CThresholdDlgModel::kGreen)->isEnabled());
    EXPECT_FALSE(dialog.HighEdit(CThresholdDlgModel::kBlue)->isEnabled());

    // The fields take typing: the slider and the model follow, and a level
    // the field cannot hold is refused as it is typed.
    QLineEdit *low = dialog.LowEdit(CThresholdDlgModel::kRed);
    const auto type = [low](const char *keys) {
        // With all the text selected the first key replaces the old value instead of adding to it.
        // Qt's digit keys are consecutive, so '3' gives Key_0 + 3; the helper takes digits only.
        low->selectAll();
        for (const char *k = keys; *k; k++)
            SendKey(low, Qt::Key_0 + (*k - '0'), QString(QChar(*k)));
    };
    type("3000");
    EXPECT_EQ(low->text(), "300"); // the fourth digit is refused
    type("60");
    // Sent by hand, because a line edit emits this on Return or on losing the focus, and the typed
    // digits cause neither.
    emit low->editingFinished();
    EXPECT_EQ(model.Low(CThresholdDlgModel::kRed), 60);
    EXPECT_EQ(dialog.Slider(CThresholdDlgModel::kRed)->Left(), 60);
    // The new low of 60 is still below 140, and the high end stays where it was.
    EXPECT_EQ(dialog.HighEdit(CThresholdDlgModel::kRed)->text(), "140");
}
