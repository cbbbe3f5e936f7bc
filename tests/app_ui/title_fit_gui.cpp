// Titles that fit: a dialog opens at least as wide as its title needs on a
// window manager's title bar, in the one place every dialog passes.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "AppFixture.h"
#include "app/ui/Monitors.h"
#include "view/ui/ImageGeometryDlgs.h"

TEST(TitleFit, DialogsOpenWideEnoughForTheirTitles)
{
    InstallDialogFrameGuard();
    CRectDlgModel model;
    CRectDialog region(model, nullptr);
    const QFontMetrics metrics(region.font());
    EXPECT_GT(TitleFitWidth(&region), metrics.horizontalAdvance(region.windowTitle()) + 60);
    region.show();
    Pump();
    EXPECT_GE(region.width(), TitleFitWidth(&region)) << "the Crop Region title was cut to \"Define ... Region\"";
    region.close();

    // A dialog placed by the shared placement is as wide too, and a wide
    // dialog is left as it is.
    QDialog placed;
    placed.setWindowTitle(QStringLiteral("Define Image Region"));
    auto *layout = new QVBoxLayout(&placed);
    layout->addWidget(new QLabel(QStringLiteral("x"), &placed));
    PlaceDialog(&placed);
    EXPECT_GE(placed.width(), TitleFitWidth(&placed));

    QDialog wide;
    wide.setWindowTitle(QStringLiteral("A"));
    wide.resize(900, 200);
    wide.show();
    Pump();
    EXPECT_EQ(wide.width(), 900);
    EXPECT_EQ(TitleFitWidth(nullptr), 0);
}
