// The tool-bar pictures: every button has one, standard commands take the
// desktop theme's, our own are valid 24 x 24 drawings, and a disabled
// button is visibly greyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "app/ui/Resources.h"
#include "app/ui/ToolbarIcons.h"
#include "res/Resource.h"

namespace {

// Gathers the ids of both bars in order, leaving out 0 and IDC_LAYER_BOX, because the tests demand
// a picture for each id returned. An id on both bars would be listed twice and fail the check for
// shared pictures.
std::vector<int> AllButtons()
{
    std::vector<int> ids;
    for (int bar : {IDR_MAINFRAME, IDR_VIEWTOOLS})
        for (int id : ToolBarButtons(bar))
            if (id != 0 && id != IDC_LAYER_BOX)
                ids.push_back(id);
    return ids;
}

// Share of the visible pixels of two renderings that differ by more than a
// sixth of the range in some channel.
double ChangedShare(const QImage &a, const QImage &b)
{
    // Only pixels at least half opaque in a are counted, so what shows in b alone has no effect.
    // Both images must have the same size, since b is read at a's coordinates.
    int visible = 0, changed = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) < 128)
                continue;
            visible++;
            // A sixth of 255 is 42.5. One channel is enough, and alpha counts too, so a picture
            // that only fades from 255 to 128 is changed.
            if (std::abs(qRed(p) - qRed(q)) > 42 || std::abs(qGreen(p) - qGreen(q)) > 42 ||
                std::abs(qBlue(p) - qBlue(q)) > 42 || std::abs(qAlpha(p) - qAlpha(q)) > 42)
                changed++;
        }
    // An image with no visible pixels gives 0 instead of a division by zero, and so fails a test
    // that asks for a minimum change.
    return visible ? double(changed) / visible : 0.0;
}

} // namespace

TEST(ToolbarIcons, EveryButtonHasItsOwnValidDrawing)
{
    const std::vector<int> ids = AllButtons();
    // An empty or cut-down list would let the loop below pass while checking little or nothing.
    ASSERT_GT(ids.size(), 50u);
    std::set<std::string> files;
    for (int id : ids) {
        const CommandIconSource *s = FindCommandIconSource(id);
        ASSERT_NE(s, nullptr) << id;
        // insert reports false in second when the name is already in the set, which means two
        // buttons use one file.
        EXPECT_TRUE(files.insert(s->file).second) << "shared picture " << s->file;
        // The file is read as text because the grid and the stroke are compared literally. A
        // drawing that spells its viewBox with commas fails even if it renders the same.
        QFile file(OwnIconPath(id));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << s->file;
        const QByteArray text = file.readAll();
        // One grid and one stroke for all of them.
        EXPECT_TRUE(text.contains("viewBox=\"0 0 24 24\"")) << s->file;
        EXPECT_TRUE(text.contains("stroke-width=\"2\"")) << s->file;
        QSvgRenderer svg(text);
        EXPECT_TRUE(svg.isValid()) << s->file;
        EXPECT_FALSE(CommandIcon(id).isNull()) << id;
        // Something is drawn.
        const QImage img = OwnCommandIcon(id).pixmap(24, 24).toImage();
        // OwnCommandIcon is used here so that our drawing is measured, not a theme's picture. More
        // than 20 of the 576 pixels must be over half opaque.
        int inked = 0;
        for (int y = 0; y < 24; y++)
            for (int x = 0; x < 24; x++)
                inked += qAlpha(img.pixel(x, y)) > 128;
        EXPECT_GT(inked, 20) << s->file;
    }
    EXPECT_EQ(FindCommandIconSource(ID_APP_EXIT), nullptr);
    EXPECT_TRUE(CommandIcon(ID_APP_EXIT).isNull());
}

TEST(ToolbarIcons, StandardCommandsUseTheDesktopTheme)
{
    for (int id : {ID_FILE_OPEN, ID_FILE_SAVE_PROJECT, ID_EDIT_UNDO, ID_VIEW_ZOOMIN, ID_VIEW_ZOOMOUT, ID_FILE_PRINT,
                   ID_HELP_FINDER}) {
        const CommandIconSource *s = FindCommandIconSource(id);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->themeName, nullptr) << id;
        const QIcon icon = CommandIcon(id);
        // The skip leaves the whole test at the first name the theme lacks, so the commands after
        // it in the list are not checked either.
        if (!QIcon::hasThemeIcon(QLatin1String(s->themeName)))
            GTEST_SKIP() << "no icon theme with " << s->themeName;
        // The theme's own picture, with a greyed picture of ours beside it.
        const QImage theme = QIcon::fromTheme(QLatin1String(s->themeName))
                                 .pixmap(24, 24)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        EXPECT_FALSE(theme.isNull());
        // Images in different formats can compare unequal even when they look alike, so both sides
        // are brought to ARGB32 first.
        EXPECT_EQ(icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32), theme) << s->themeName;
        EXPECT_NE(icon.pixmap(24, 24, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32), theme)
            << s->themeName;
    }
}

TEST(ToolbarIcons, DisabledButtonsAreGreyed)
{
    // A sheet for a person to look at: each button enabled above, disabled below.
    const std::vector<int> ids = AllButtons();
    // Each column takes 52 pixels, 48 for the picture and 4 for the gap, plus a margin of 4 on the
    // left. The height is 4 + 48 + 4 + 48 + 4 = 108.
    QImage sheet(static_cast<int>(ids.size()) * 52 + 4, 108, QImage::Format_RGB32);
    sheet.fill(QColor(239, 239, 239));
    QPainter painter(&sheet);
    int column = 0;
    for (int id : ids) {
        const QIcon icon = CommandIcon(id);
        const QImage normal = icon.pixmap(24, 24, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage disabled =
            icon.pixmap(24, 24, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        // ChangedShare needs equal sizes, so a mismatch ends the test here.
        ASSERT_EQ(normal.size(), disabled.size()) << id;
        painter.drawImage(QRect(4 + column * 52, 4, 48, 48), normal);
        painter.drawImage(QRect(4 + column * 52, 56, 48, 48), disabled);
        column++;
        EXPECT_GT(ChangedShare(normal, disabled), 0.1) << id;
        // Greyed: no colour is left.
        int coloured = 0;
        for (int y = 0; y < disabled.height(); y++)
            for (int x = 0; x < disabled.width(); x++) {
                const QRgb p = disabled.pixel(x, y);
                // The gap between the strongest and weakest channel is 0 for pure grey. Up to 24
                // is tolerated: (120, 120, 140) passes as grey, while (120, 120, 150) counts as
                // coloured.
                if (qAlpha(p) > 128 && std::max({qRed(p), qGreen(p), qBlue(p)}) -
                                               std::min({qRed(p), qGreen(p), qBlue(p)}) > 24)
                    coloured++;
            }
        EXPECT_EQ(coloured, 0) << id;
    }
    // Painting must be finished before the image is written out.
    painter.end();
    sheet.save(QStringLiteral(ZEL_TEST_OUTPUT) + QStringLiteral("/toolbar_icons.png"));
}
