// Image > Color Features in the running application, as a person uses it on
// a colour map scan: a selection dragged over a green parcel, the dialog
// from the menu, Add (its numbers checked against ImageMagick's statistics
// of the same pixels), then Vectorize through the "Vectorize" dialog. The
// screen with the dialog and the outlined parcels is kept for review.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>

#include "app_ui/AppFixture.h"
#include "app_ui_xvfb/XvfbInput.h"
#include "support/Commands.h"
#include "vectorize/ui/VectorDlg.h"
#include "view/ui/FeatureDlg.h"

namespace {

const std::string kColourMap = std::string(ZEL_SHARED_DATA) + "/map-vectorizer/test.tif";

class FeatureDialogXvfbTest : public ScanXvfbFixture {};

// Mean and standard deviation of each channel of the rectangle, by ImageMagick.
bool MagickStatistics(const RECT &r, double mean[3], double sd[3])
{
    std::ostringstream cmd;
    cmd << "convert '" << kColourMap << "' -crop " << (r.right - r.left) << "x" << (r.bottom - r.top) << "+" << r.left
        << "+" << r.top << " +repage -format '%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b] "
        << "%[fx:255*standard_deviation.r] %[fx:255*standard_deviation.g] %[fx:255*standard_deviation.b]' info: "
        << "2>/dev/null";
    std::istringstream out(testcmd::RunCapture(cmd.str()));
    return static_cast<bool>(out >> mean[0] >> mean[1] >> mean[2] >> sd[0] >> sd[1] >> sd[2]);
}

} // namespace

TEST_F(FeatureDialogXvfbTest, AddFromASelectionThenVectorizeAColourMap)
{
    if (!std::ifstream(kColourMap).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kColourMap;
    InstallFeatureDialog();
    InstallVectorizeDialogs();
    CZelView *view = OpenImage(kColourMap);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(doc->Raster().Image().IsRGB());
    QWidget *port = view->viewport();

    // A selection inside the tall green parcel left of "189".
    const QPoint from(view->ImageToClientX(262), view->ImageToClientY(500));
    const QPoint to(view->ImageToClientX(274), view->ImageToClientY(540));
    Drag(port, from, to);
    ASSERT_TRUE(view->Port().HasSelection());
    const RECT selection = view->GetSelectionRect();

    Trigger(frame, ID_IMAGE_COLOR_FEATURES);
    auto *dialog = dynamic_cast<CFeatureDlg *>(view->FeatureDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    dialog->Button("Add")->click();
    Pump(50);
    ASSERT_EQ(dialog->Model().Features().size(), 1u);
    const tagRGBFEATURE f = dialog->Model().Features()[0];
    double mean[3], sd[3];
    if (testcmd::HaveProgram("convert") && MagickStatistics(selection, mean, sd)) {
        const float ours[6] = {f.meanRed, f.meanGreen, f.meanBlue, f.sdRed, f.sdGreen, f.sdBlue};
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(ours[i], mean[i], 0.01) << i;
            EXPECT_NEAR(ours[i + 3], sd[i], 0.01) << i;
        }
    }
    // Greenish: green above blue.
    EXPECT_GT(f.meanGreen, f.meanBlue + 10.0f);

    // Vectorize: the "Vectorize" dialog with Boundary Line and Start.
    bool vectorDlgSeen = false;
    WhenModal<CVectorDlg>(
        [](CVectorDlg *d) {
            d->BoundaryLine()->setChecked(true);
            d->StartButton()->click();
        },
        &vectorDlgSeen);
    dialog->Button("Vectorize")->click();
    Pump(200);
    EXPECT_TRUE(vectorDlgSeen);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    ASSERT_EQ(doc->Raster().Thresholds().colourFeatures.size(), 1u);
    ASSERT_FALSE(doc->Vectors().Lines().IsEmpty()) << "no lines after Vectorize";
    std::printf("colour feature lines: %d\n", doc->Vectors().Lines().GetCount());
    EXPECT_TRUE(dialog->isVisible());

    // The screen as the person sees it: the map, its outlined parcels and
    // the dialog beside them.
    Pump(100);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/colour_features.png"));
}
