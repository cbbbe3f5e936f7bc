// The view's contrast, palette, image colour, information and
// classification commands with their dialogs answered by script, and the
// Qt dialogs of the image dialog models opened offscreen: their defaults,
// their live changes of the view and their OK checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>

#include "ViewFixture.h"
#include "app/ui/Monitors.h"
#include "platform/UiServices.h"
#include "raster/ui/CombineDlgs.h"
#include "raster/ui/ImageDlgs.h"
#include "raster/ui/RangeSlider.h"
#include "res/Resource.h"
#include "support/TestImages.h"
#include "view/window/ImageDialogCommands.h"

namespace {

// Stands in for the person at the dialogs. Each Run method hands the model to a replaceable
// function whose result means OK when true and Cancel when false. The defaults accept without
// changing anything, so a test replaces just the answers it needs.
struct ScriptedImageDialogs : CImageDialogs {
    std::function<bool(CZelView &, CContrastDlgModel &)> contrast = [](CZelView &, CContrastDlgModel &) { return true; };
    std::function<bool(CZelView &, CPaletteDlgModel &)> palette = [](CZelView &, CPaletteDlgModel &) { return true; };
    std::function<bool(CImageColorDlgModel &)> colours = [](CImageColorDlgModel &) { return true; };
    std::function<bool(CImageInfoDlgModel &)> info = [](CImageInfoDlgModel &) { return true; };
    std::function<bool(CClusterDlgModel &)> cluster = [](CClusterDlgModel &) { return true; };
    // These copies show what a command offered to the dialog, apart from what the script then made
    // of it.
    CPaletteDlgModel paletteShown;
    CImageInfoDlgModel infoShown;
    bool RunContrastDlg(CZelView &v, CContrastDlgModel &m) override { return contrast(v, m); }
    bool RunPaletteDlg(CZelView &v, CPaletteDlgModel &m) override
    {
        // Copied before the script runs, because the script edits the same model through its
        // reference; a later copy would hold the answer instead of the offer.
        paletteShown = m;
        return palette(v, m);
    }
    // The view is not passed on: scripts for this dialog, and for information and classification,
    // can change the model but cannot preview anything in the view.
    bool RunImageColorDlg(CZelView &, CImageColorDlgModel &m) override { return colours(m); }
    bool RunImageInfoDlg(CZelView &, CImageInfoDlgModel &m) override
    {
        infoShown = m;
        return info(m);
    }
    bool RunClusterDlg(CZelView &, CClusterDlgModel &m) override { return cluster(m); }
};

// Compares the three colour channels and leaves the entry's fourth field out, so {1, 2, 3, 1}
// equals RGB(1, 2, 3).
bool SameColour(const PaletteEntry &e, COLORREF c)
{
    return RGB(e.red, e.green, e.blue) == c;
}

// An overlap of a single pixel with a screen is enough. The frame's geometry is used, so the title
// bar and borders count too.
bool OnSomeScreen(QWidget *w)
{
    const QRect frame = w->frameGeometry();
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->geometry().intersects(frame))
            return true;
    return false;
}

} // namespace

// In the table, contrast is offered for 8-bit grey, image colours for bilevel, and classification
// for RGB and palette images. The image palette is refused for RGB alone, and information is
// offered for the four kinds.
TEST(ImageDialogCommands, UpdateRules)
{
    const int ids[] = {ID_VIEW_CONTRAST, ID_VIEW_IMAGE_PALETTE, ID_VIEW_IMAGE_COLOR, ID_IMAGE_INFORMATION,
                       ID_IMAGE_CLASSIFICATION};
    struct {
        int bits, planes, kind;
        // Parallel to the ids array: flag i is the expected state of command ids[i], so both must
        // keep the same order and length.
        bool enabled[5];
    } cases[] = {
        {8, 1, RI_KIND_BLACK_IS_ZERO, {true, true, false, true, false}},
        {8, 3, RI_KIND_RGB, {false, false, false, true, true}},
        {8, 1, RI_KIND_PALETTE, {false, true, false, true, true}},
        {1, 1, RI_KIND_WHITE_IS_ZERO, {false, true, true, true, false}},
    };
    // A document without an image disables the five commands. It is declared before its view, so
    // the view is destroyed first.
    CZelDoc empty;
    auto none = ShowView(empty, 100, 80);
    for (int id : ids)
        EXPECT_FALSE(Enabled(*none, id)) << id;
    for (const auto &c : cases) {
        CZelDoc doc;
        GiveBlankImage(doc, 20, 10, c.bits, c.planes, c.kind);
        auto view = ShowView(doc, 100, 80);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(Enabled(*view, ids[i]), c.enabled[i]) << c.bits << "/" << c.kind << " " << ids[i];
    }
}

// The contrast script changes the view while the dialog is open, as a dragged slider would. The
// first run ends in OK and keeps the range, the second in Cancel and has to undo the preview.
TEST(ImageDialogCommands, ContrastKeepsOrRestoresTheRange)
{
    ScriptedImageDialogs dialogs;
    ScopedPrompts<CImageDialogs> install(dialogs);
    CZelDoc doc;
    // The last column is 39, so the levels run from 0 to 234 and fit in 8 bits.
    GiveGreyImage(doc, 40, 30, [](int x, int) { return x * 6; });
    auto view = ShowView(doc, 200, 150);
    // The range is packed in one number, low end above the lowest 8 bits and high end in them. For
    // 40 to 180 that is 40 * 256 + 180 = 10420; shifting right by 8 gives 40 and masking with 0xFF
    // gives 180.
    const int start = view->Display().m_range;
    int shownLow = -1, shownHigh = -1;
    dialogs.contrast = [&](CZelView &v, CContrastDlgModel &m) {
        shownLow = m.low;
        shownHigh = m.high;
        m.OnRangeChanged(40, 180);
        v.SetDisplayRange(m.low, m.high);
        return true;
    };
    ASSERT_TRUE(view->OnCommand(ID_VIEW_CONTRAST));
    EXPECT_EQ(shownLow, start >> 8);
    EXPECT_EQ(shownHigh, start & 0xFF);
    EXPECT_EQ(view->Display().m_range, (40 << 8) | 180);
    // After OK the range on display and the committed one agree.
    EXPECT_EQ(view->Display().m_committedRange, (40 << 8) | 180);

    const QImage kept = view->RenderToImage();
    // Shows 0 to 20 and then cancels, so the command itself has to bring back 40 to 180.
    dialogs.contrast = [](CZelView &v, CContrastDlgModel &) {
        v.SetDisplayRange(0, 20);
        return false;
    };
    ASSERT_TRUE(view->OnCommand(ID_VIEW_CONTRAST));
    EXPECT_EQ(view->Display().m_range, (40 << 8) | 180);
    // The picture is compared as well as the number, which catches a range put back without
    // redrawing the display.
    EXPECT_EQ(CountDifferent(view->RenderToImage(), kept), 0);
}

TEST(ImageDialogCommands, PaletteTakesTheEntriesOnlyAfterOk)
{
    ScriptedImageDialogs dialogs;
    ScopedPrompts<CImageDialogs> install(dialogs);
    CZelDoc doc;
    // The 16 by 16 pixels hold each level from 0 to 255 once, so level 7, whose colour is changed
    // below, is sure to be in the image, at (7, 0).
    GiveGreyImage(doc, 16, 16, [](int x, int y) { return y * 16 + x; });
    auto view = ShowView(doc, 160, 160);
    // A copy and not a reference, since the entry in the view changes during the test.
    const PaletteEntry before = view->Display().Palette()[7];

    // Apply shows red cells, Cancel puts the former entries back.
    dialogs.palette = [](CZelView &v, CPaletteDlgModel &m) {
        for (PaletteEntry &e : m.entries)
            e = PaletteEntry{255, 0, 0, 1};
        // The preview reaches the view before the script returns false, so the check of entry 7
        // after the command proves that it was undone.
        v.SetDisplayPalette(m.entries, 256);
        return false;
    };
    ASSERT_TRUE(view->OnCommand(ID_VIEW_IMAGE_PALETTE));
    EXPECT_EQ(dialogs.paletteShown.rangeText, "Image Grayscale Range: 0 - 255");
    EXPECT_TRUE(SameColour(dialogs.paletteShown.entries[7], RGB(before.red, before.green, before.blue)));
    EXPECT_TRUE(SameColour(view->Display().Palette()[7], RGB(before.red, before.green, before.blue)));

    // This script edits the model without showing anything in the view, so the new colour can get
    // there only through the command's handling of OK.
    dialogs.palette = [](CZelView &, CPaletteDlgModel &m) {
        m.entries[7] = PaletteEntry{1, 2, 3, 1};
        return true;
    };
    ASSERT_TRUE(view->OnCommand(ID_VIEW_IMAGE_PALETTE));
    EXPECT_TRUE(SameColour(view->Display().Palette()[7], RGB(1, 2, 3)));
    // Grey level 7 now shows in the new colour.
    const QImage shown = view->DisplayBitmap().convertToFormat(QImage::Format_RGB32);
    // The mask drops the alpha byte. QRgb keeps red in the high byte, so red 1, green 2, blue 3
    // reads 0x010203, while the COLORREF of the same colour is 0x030201.
    int newColour = 0;
    for (int y = 0; y < shown.height(); y++)
        for (int x = 0; x < shown.width(); x++)
            newColour += (shown.pixel(x, y) & 0xFFFFFF) == 0x010203u;
    EXPECT_GT(newColour, 0);
}

// Foreground means the colour of black pixels, whichever value they have in the image. The test
// runs both bilevel kinds to show that the dialog's two colours reach the right palette entries.
TEST(ImageDialogCommands, ImageColoursGoToTheirEntriesByKind)
{
    ScriptedImageDialogs dialogs;
    ScopedPrompts<CImageDialogs> install(dialogs);
    for (int kind : {RI_KIND_BLACK_IS_ZERO, RI_KIND_WHITE_IS_ZERO}) {
        CZelDoc doc;
        GiveBlankImage(doc, 16, 8, 1, 1, kind);
        auto view = ShowView(doc, 160, 80);
        COLORREF shownForeground = 0;
        dialogs.colours = [&](CImageColorDlgModel &m) {
            shownForeground = m.foreground;
            m.foreground = RGB(0, 0, 200);
            m.background = RGB(255, 255, 0);
            return true;
        };
        ASSERT_TRUE(view->OnCommand(ID_VIEW_IMAGE_COLOR));
        // The start palette shows black pixels in grey 50.
        EXPECT_EQ(shownForeground, RGB(50, 50, 50)) << kind;
        // With white as zero, black pixels have value 1 and the foreground is entry 1; otherwise
        // it is entry 0. The background takes the other one, 1 - fg.
        const int fg = kind == RI_KIND_WHITE_IS_ZERO ? 1 : 0;
        EXPECT_TRUE(SameColour(view->Display().Palette()[fg], RGB(0, 0, 200))) << kind;
        EXPECT_TRUE(SameColour(view->Display().Palette()[1 - fg], RGB(255, 255, 0))) << kind;

        // OK without a change leaves the colours where they are.
        dialogs.colours = [](CImageColorDlgModel &) { return true; };
        // A mix-up of the two entries when reading or writing would swap the colours on this
        // second pass.
        ASSERT_TRUE(view->OnCommand(ID_VIEW_IMAGE_COLOR));
        EXPECT_TRUE(SameColour(view->Display().Palette()[fg], RGB(0, 0, 200))) << kind;
    }
}

// Two runs enter the same resolution and unit; the second also ticks the box. Comparing them shows
// that OK alone changes neither the image nor its modified flag.
TEST(ImageDialogCommands, InformationAppliesTheResolution)
{
    ScriptedImageDialogs dialogs;
    ScopedPrompts<CImageDialogs> install(dialogs);
    CZelDoc doc;
    GiveBlankImage(doc, 30, 20, 8, 3, RI_KIND_RGB);
    // Set before the view opens, so the dialog has a known value to show. 96 is exact in float and
    // double, which allows the plain equality checks.
    doc.Raster().EditImage()->xResolution = 96.0f;
    auto view = ShowView(doc, 150, 100);
    dialogs.info = [](CImageInfoDlgModel &m) {
        m.resolution = 400.0;
        m.unitText = "Inch";
        return true; // the box not ticked: nothing applied
    };
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_INFORMATION));
    EXPECT_EQ(dialogs.infoShown.typeText, "24-bit True Color");
    // The copy was made before the script wrote 400, so it still holds the image's own value.
    EXPECT_EQ(dialogs.infoShown.resolution, 96.0);
    EXPECT_EQ(doc.Raster().Image().xResolution, 96.0f);
    EXPECT_FALSE(doc.IsImageModified());
    dialogs.info = [](CImageInfoDlgModel &m) {
        m.resolution = 400.0;
        m.unitText = "Inch";
        m.apply = true;
        return true;
    };
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_INFORMATION));
    // The start value went into xResolution, but this reads yResolution: the one number in the
    // dialog has to reach the vertical resolution too.
    EXPECT_EQ(doc.Raster().Image().yResolution, 400.0f);
    EXPECT_EQ(doc.Raster().Image().resolutionUnit, 2);
    EXPECT_TRUE(doc.IsImageModified());
}

TEST(ImageDialogCommands, ClassificationMakesClasses)
{
    ScriptedImageDialogs dialogs;
    ScopedPrompts<CImageDialogs> install(dialogs);
    CZelDoc doc;
    GiveBlankImage(doc, 32, 16, 8, 3, RI_KIND_RGB);
    // The left half gets the channels 20, 30, 40 and the right half 230, 220, 210. The two colours
    // lie far apart, so a classification into two classes can separate them.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++)
            for (int p = 0; p < 3; p++)
                doc.Raster().EditImage()->SetPlanePixel8(x, y, p, x < 16 ? 20 + 10 * p : 230 - 10 * p);
    auto view = ShowView(doc, 160, 80);
    // Cancel comes first, while the image still has three planes; after a classification it would
    // have one, and the check could not tell the cases apart.
    dialogs.cluster = [](CClusterDlgModel &) { return false; };
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_CLASSIFICATION));
    EXPECT_EQ(doc.Raster().Image().planes, 3);

    dialogs.cluster = [](CClusterDlgModel &m) {
        m.colours = 2;
        return true;
    };
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_CLASSIFICATION));
    EXPECT_EQ(doc.Raster().Image().planes, 1);
    EXPECT_TRUE(doc.IsImageModified());
    // One pixel from each half. Just the difference is checked, so the test does not depend on
    // which class gets which number.
    EXPECT_NE(doc.Raster().Image().GetPixel8(0, 0), doc.Raster().Image().GetPixel8(31, 15));
    EXPECT_FALSE(view->DisplayBitmap().isNull());
}

// The dialogs are built on their models and their handlers called directly, without exec, so
// nothing blocks waiting for a person. Messages go to the recorder, and the contrast and palette
// dialogs work on a real view.
TEST(ImageDialogWidgets, OpenWithTheirDefaults)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    GiveGreyImage(doc, 40, 30, [](int x, int) { return x * 6; });
    auto view = ShowView(doc, 200, 150);

    CHeaderDlgModel header;
    CHeaderDlg headerDlg(header);
    EXPECT_EQ(headerDlg.windowTitle(), QStringLiteral("Import Image Dialog"));
    EXPECT_EQ(headerDlg.RowsEdit()->text(), QStringLiteral("1024"));
    EXPECT_EQ(headerDlg.PlanesEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(headerDlg.Photometric(), 0);
    headerDlg.ColumnsEdit()->setText(QStringLiteral("x"));
    headerDlg.OnOK();
    EXPECT_EQ(ui.Messages().back(), "Please enter an integer.");
    headerDlg.ColumnsEdit()->setText(QStringLiteral("512"));
    // The refusal concerns the missing file names, yet the model holds 512 columns afterwards: the
    // entries are taken over before the names are checked.
    headerDlg.OnSaveHeader();
    EXPECT_EQ(ui.Messages().back(), "File names must be defined to create a header file.");
    EXPECT_EQ(header.columns, 512);

    // The contrast slider moves the view's range as it is dragged.
    CContrastDlgModel contrast;
    // The model's range is set before the dialog is built, because construction already puts it
    // into the view, as the check for 10 to 240 shows.
    contrast.SetRange(10, 240);
    CContrastDialog contrastDlg(view.get(), contrast);
    EXPECT_EQ(contrastDlg.LowEdit()->text(), QStringLiteral("10"));
    EXPECT_EQ(contrastDlg.Slider()->SelectionColour(), QColor(255, 255, 100));
    EXPECT_EQ(view->Display().m_range, (10 << 8) | 240);
    contrastDlg.Slider()->SetSelection(50, 100);
    // The handler is called by hand after the slider is set; it carries the new selection to the
    // edits and to the view.
    contrastDlg.OnRangeChanged();
    EXPECT_EQ(contrastDlg.HighEdit()->text(), QStringLiteral("100"));
    EXPECT_EQ(view->Display().m_range, (50 << 8) | 100);

    CPaletteDlgModel palette;
    palette.rangeText = "Image Grayscale Range: 0 - 255";
    // The model keeps a pointer to the document's image, so the document has to outlive the
    // dialog's use of it.
    palette.image = &doc.Raster().Image();
    CPaletteDlg paletteDlg(view.get(), palette);
    EXPECT_EQ(paletteDlg.RangeLabel()->text(), QStringLiteral("Image Grayscale Range: 0 - 255"));
    // Reset fills the entries with a grey ramp, in which entry 200 has level 200.
    paletteDlg.OnReset();
    EXPECT_EQ(palette.entries[200].red, 200);
    // Nothing has been selected in the palette yet, so the command explains itself instead of
    // asking for a colour.
    paletteDlg.OnPickColor();
    EXPECT_EQ(ui.Messages().back(), "Please draw a rectangle to select color entries first.");
    // Changed in the model behind the dialog's back; Apply must then send the model's entries to
    // the view while the dialog stays open.
    palette.entries[0] = PaletteEntry{9, 8, 7, 1};
    paletteDlg.OnApply();
    EXPECT_TRUE(SameColour(view->Display().Palette()[0], RGB(9, 8, 7)));

    CClusterDlgModel cluster;
    CClusterDlg clusterDlg(cluster);
    EXPECT_EQ(clusterDlg.ColoursEdit()->text(), QStringLiteral("5"));
    EXPECT_EQ(clusterDlg.IterationsEdit()->text(), QStringLiteral("10"));
    // One above the upper limit of 500. The refusal leaves the model at 10 and the dialog not
    // accepted.
    clusterDlg.IterationsEdit()->setText(QStringLiteral("501"));
    clusterDlg.OnOK();
    EXPECT_EQ(ui.Messages().back(), "Please enter an integer between 2 and 500.");
    EXPECT_EQ(cluster.iterations, 10);
    EXPECT_NE(clusterDlg.result(), QDialog::Accepted);

    CImageInfoDlgModel info;
    info.SetImage(doc.Raster().Image());
    CImageInfoDlg infoDlg(info);
    EXPECT_EQ(infoDlg.TypeEdit()->text(), QStringLiteral("8-bit Greyscale"));
    EXPECT_EQ(infoDlg.UnitBox()->currentText(), QStringLiteral("Pixel"));
    EXPECT_FALSE(infoDlg.ApplyBox()->isChecked());
    // Index 2 is the centimetre entry. The choice, the tick and the number reach the model when
    // OnOK reads the widgets.
    infoDlg.UnitBox()->setCurrentIndex(2);
    infoDlg.ApplyBox()->setChecked(true);
    infoDlg.ResolutionEdit()->setText(QStringLiteral("120"));
    infoDlg.OnOK();
    EXPECT_EQ(info.unitText, "Centimeter");
    EXPECT_TRUE(info.apply);
    EXPECT_EQ(info.resolution, 120.0);

    // A 16-bit scan's type is named, and shown whole from its first letter.
    for (int offset : {0, 32768}) {
        auto deep = MakeImage(4, 3, 16, 1, RI_KIND_BLACK_IS_ZERO);
        // An offset of 32768, half of the 16-bit range, is what makes the type read as signed;
        // with 0 it is plain greyscale.
        deep->sampleOffset = offset;
        CImageInfoDlgModel deepInfo;
        deepInfo.SetImage(*deep);
        CImageInfoDlg deepDlg(deepInfo);
        // The field gets its real width from the layout once the dialog is shown, so the width
        // check below needs this and the pump.
        deepDlg.show();
        Pump();
        QLineEdit *type = deepDlg.TypeEdit();
        EXPECT_EQ(type->text(), offset ? QStringLiteral("16-bit Signed Greyscale") : QStringLiteral("16-bit Greyscale"));
        // A QLineEdit puts the cursor at the end of a text that is set and scrolls to it if the
        // field is too narrow. Position 0 keeps the first letter in sight.
        EXPECT_EQ(type->cursorPosition(), 0);
        // The 4 pixels are room beside the text, so that it is not cut at the edges.
        EXPECT_GE(type->contentsRect().width(), type->fontMetrics().horizontalAdvance(type->text()) + 4);
    }

    // With black as zero, entry 0 is the foreground, hence the swatch of grey 50.
    PaletteEntry two[2] = {{50, 50, 50, 1}, {200, 200, 200, 1}};
    CImageColorDlgModel colours(two, RI_KIND_BLACK_IS_ZERO);
    CImageColorDlg colourDlg(colours);
    EXPECT_EQ(colourDlg.ForegroundSwatch()->palette().color(QPalette::Window), QColor(50, 50, 50));
    colourDlg.OnForeground(); // the chooser cancelled
    EXPECT_EQ(colourDlg.ForegroundSwatch()->palette().color(QPalette::Window), QColor(50, 50, 50));
    // The recorder answers the colour chooser from this queue, so the colour has to be queued
    // before the handler runs. The channels differ, which would expose red and blue being swapped
    // on the way to QColor.
    ui.colours.push_back(RGB(0, 128, 255));
    colourDlg.OnBackground();
    EXPECT_EQ(colourDlg.BackgroundSwatch()->palette().color(QPalette::Window), QColor(0, 128, 255));

    CPixValueDlgModel binary;
    // The kind decides the wording: with white as zero, value 0 reads as white and reversing it
    // gives 1, black.
    binary.kind = RI_KIND_WHITE_IS_ZERO;
    CPixValueDialog binaryDlg(binary);
    EXPECT_EQ(binaryDlg.ValueLabel()->text(), QStringLiteral("0 (White)"));
    binaryDlg.OnReverse();
    EXPECT_EQ(binaryDlg.ValueLabel()->text(), QStringLiteral("1 (Black)"));

    CPix8DlgModel pix8;
    CPix8Dialig pix8Dlg(pix8);
    EXPECT_EQ(pix8Dlg.ValueEdit()->text(), QStringLiteral("0"));
    CPixRGBDlgModel rgb;
    CPixRGBDialog rgbDlg(rgb);
    // 256 is the first value that does not fit in an 8-bit channel.
    rgbDlg.RedEdit()->setText(QStringLiteral("256"));
    rgbDlg.OnOK();
    EXPECT_EQ(ui.Messages().back(), "Please enter an integer between 0 and 255.");
    EXPECT_NE(rgbDlg.result(), QDialog::Accepted);

    // Every one of them opens on a screen.
    QDialog *all[] = {&headerDlg, &contrastDlg, &paletteDlg, &clusterDlg, &infoDlg,
                      &colourDlg, &binaryDlg,   &pix8Dlg,    &rgbDlg};
    // show returns at once, unlike exec, and the pump lets the window get its place before its
    // position is checked. Each is hidden again before the next one opens.
    for (QDialog *d : all) {
        d->show();
        Pump();
        EXPECT_TRUE(OnSomeScreen(d)) << d->windowTitle().toStdString();
        d->hide();
    }
}

TEST(ImageDialogWidgets, MosaicCountsStopAtOne)
{
    CMosaicDlg mosaic;
    const QList<QSpinBox *> counts = mosaic.findChildren<QSpinBox *>();
    // Two boxes are expected, columns and rows; a missing one would otherwise let the loop pass
    // without testing it.
    ASSERT_EQ(counts.size(), 2);
    for (QSpinBox *count : counts) {
        // Starting from 2, the first step reaches 1 and the second has to stay there: a mosaic
        // needs at least one column and one row.
        count->setValue(2);
        count->stepDown();
        count->stepDown();
        EXPECT_EQ(count->value(), 1);
    }
    // The model is read after Take, which carries the values of the boxes into it.
    mosaic.Take();
    EXPECT_EQ(mosaic.m_model.columns, 1);
    EXPECT_EQ(mosaic.m_model.rows, 1);
}
