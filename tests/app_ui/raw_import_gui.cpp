// File > Import Raw Image as a person uses it: the "Import Image Dialog"
// filled in and closed with OK writes the header, and the header opens as a
// new image window; a header whose data do not fit opens nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "raster/ImageFile.h"
#include "raster/ui/ImageDlgs.h"
#include "raster/ui/RangeSlider.h"
#include "res/Resource.h"

#include <QDialogButtonBox>
#include <QLineEdit>

namespace {

class RawImportTest : public StartedAppFixture {
protected:
    void SetUp() override
    {
        StartedAppFixture::SetUp();
        InstallImageDialogs();
    }
    int Windows() const { return static_cast<int>(frame->Children().size()); }
};

void FillAndPressOk(CHeaderDlg *d, const std::string &header, const std::string &data, int columns, int rows)
{
    d->HeaderEdit()->setText(QString::fromStdString(header));
    d->DataEdit()->setText(QString::fromStdString(data));
    d->ColumnsEdit()->setText(QString::number(columns));
    d->RowsEdit()->setText(QString::number(rows));
    d->findChildren<QRadioButton *>().at(1)->setChecked(true); // Min is Black
    emit d->findChild<QDialogButtonBox *>()->accepted();
}

} // namespace

TEST_F(RawImportTest, TheHeaderWrittenByTheDialogOpensInANewWindow)
{
    CCmdUI update(ID_FILE_IMPORT_RAW);
    frame->UpdateCommand(update);
    EXPECT_TRUE(update.IsEnabled()); // needs no document

    std::string data(16, '\0');
    for (int i = 0; i < 64 * 48; i++)
        data += static_cast<char>(i % 256);
    WriteFileBytes(dir.File("plate.raw"), data);
    const std::string header = dir.File("plate.hdr");

    bool seen = false;
    WhenModal<CHeaderDlg>(
        [&](CHeaderDlg *d) {
            EXPECT_EQ(d->ColumnsEdit()->text(), QStringLiteral("1024"));
            EXPECT_EQ(d->SkipEdit()->text(), QStringLiteral("-1"));
            EXPECT_EQ(d->Photometric(), 0);
            FillAndPressOk(d, header, dir.File("plate.raw"), 64, 48);
        },
        &seen);
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_IMPORT_RAW));
    EXPECT_TRUE(seen);
    ASSERT_EQ(Windows(), 1);
    auto *window = frame->Children().front();
    EXPECT_EQ(window->DocTitle(), header);
    CZelDoc *doc = window->ZelDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Raster().Image().width, 64);
    EXPECT_EQ(doc->Raster().Image().height, 48);
    EXPECT_EQ(doc->Raster().Image().kind, RI_KIND_BLACK_IS_ZERO);
    EXPECT_EQ(doc->Raster().Image().pixels[65], 65);
    EXPECT_EQ(doc->Workspace().right, 63);

    // A data file too short for the image: the header is written, the
    // image is refused and no window opens.
    ui.events.clear();
    WhenModal<CHeaderDlg>([&](CHeaderDlg *d) { FillAndPressOk(d, header, dir.File("plate.raw"), 640, 480); });
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_IMPORT_RAW));
    EXPECT_EQ(Windows(), 1);
    EXPECT_TRUE(ui.Saw("Failed reading image: file size doesn't match image size."));
    EXPECT_TRUE(ui.Saw("Error opening image."));
}

TEST_F(RawImportTest, CancelOpensNothing)
{
    WhenModal<CHeaderDlg>([](CHeaderDlg *d) { d->reject(); });
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_IMPORT_RAW));
    EXPECT_EQ(Windows(), 0);
}

// The View and Image menu items of the image dialogs in a window opened as
// a person opens a file, with the Qt dialogs: enabled by their rules and
// run through the frame. With ZEL_IMAGE_DIALOG_SCREENSHOT set (under
// xvfb-run) the screen with the palette dialog is saved there.
TEST_F(RawImportTest, ImageDialogsRunFromTheMenus)
{
    auto image = std::make_unique<CRasterImage>();
    image->width = 256;
    image->height = 160;
    image->bitsPerSample = 8;
    image->planes = 1;
    image->kind = RI_KIND_BLACK_IS_ZERO;
    ASSERT_TRUE(image->Alloc());
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++)
            image->SetPixel8(x, y, (x + y) % 256);
    const std::string path = dir.File("ramp.tif");
    ASSERT_TRUE(SaveImageFile(path.c_str(), *image));
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    Pump(50);

    const struct {
        int id;
        bool enabled;
    } rules[] = {{ID_VIEW_CONTRAST, true},      {ID_VIEW_IMAGE_PALETTE, true},    {ID_VIEW_IMAGE_COLOR, false},
                 {ID_IMAGE_INFORMATION, true},  {ID_IMAGE_CLASSIFICATION, false}, {ID_FILE_IMPORT_RAW, true}};
    for (const auto &r : rules) {
        CCmdUI update(r.id);
        frame->UpdateCommand(update);
        EXPECT_EQ(update.IsEnabled(), r.enabled) << r.id;
    }

    bool seen = false;
    WhenModal<CContrastDialog>(
        [](CContrastDialog *d) {
            d->Slider()->SetSelection(60, 120);
            d->OnRangeChanged();
            d->accept();
        },
        &seen);
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_CONTRAST));
    EXPECT_TRUE(seen);

    const char *shot = std::getenv("ZEL_IMAGE_DIALOG_SCREENSHOT");
    seen = false;
    WhenModal<CPaletteDlg>(
        [this, shot](CPaletteDlg *d) {
            // Cells dragged over and given a colour, shown on the view.
            const QPointF from(4, 4), to(d->Area()->width() / 2, d->Area()->height() / 4);
            QMouseEvent press(QEvent::MouseButtonPress, from, d->Area()->mapToGlobal(from), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent move(QEvent::MouseMove, to, d->Area()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, to, d->Area()->mapToGlobal(to), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            for (QMouseEvent *e : {&press, &move, &release})
                QCoreApplication::sendEvent(d->Area(), e);
            ui.colours.push_back(RGB(255, 140, 0));
            d->OnPickColor();
            d->OnApply();
            Pump(50);
            if (shot && QApplication::primaryScreen())
                QApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot));
            d->accept();
        },
        &seen);
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_IMAGE_PALETTE));
    EXPECT_TRUE(seen);

    seen = false;
    WhenModal<CImageInfoDlg>(
        [](CImageInfoDlg *d) {
            EXPECT_EQ(d->TypeEdit()->text(), QStringLiteral("8-bit Greyscale"));
            d->reject();
        },
        &seen);
    ASSERT_TRUE(frame->ExecuteCommand(ID_IMAGE_INFORMATION));
    EXPECT_TRUE(seen);
}
