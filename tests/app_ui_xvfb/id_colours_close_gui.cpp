// View > Line Colors > Set Line Color by ID > Add > OK on a saved project,
// then File > Close, under a window manager: the close asks "Save modified
// data?", Yes saves, and the project opened again holds the range. A
// picture of the dialog after Add and one of the reopened sheet are kept in
// the build folder for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <string>
#include <vector>

#include "app/ui/ChildFrame.h"
#include "app_ui_xvfb/XvfbInput.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "vector/ui/IDColorDlgs.h"
#include "vector/ui/VectorDlgs.h"

namespace {

class IdColoursCloseXvfbTest : public ScanXvfbFixture {
protected:
    void Shoot(const char *name)
    {
        Pump(200);
        QApplication::primaryScreen()->grabWindow(0).save(
            QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/" + name));
    }
};

} // namespace

TEST_F(IdColoursCloseXvfbTest, ALineColourRangeAddedIsAskedForAndSaved)
{
    // A grey sheet with a frame of lines, vectorized and saved as a project.
    auto img = MakeImage(200, 100, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    for (int y = 20; y <= 80; y++)
        for (int x = 91; x <= 180; x++)
            if (y <= 22 || y >= 78 || x <= 93 || x >= 178)
                img->pixels[y * img->GetRowBytes() + x] = 0;
    const std::string sheet = dir.File("sheet.tif"), project = dir.File("sheet.PRJ");
    ASSERT_EQ(WriteTiffImage(sheet.c_str(), img.get(), 1), 1);
    CZelView *view = OpenImage(sheet);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(doc->ExecuteScriptLine("Vectorize Map Center"));
    ASSERT_GT(doc->Vectors().Lines().GetCount(), 0);
    ASSERT_TRUE(doc->Project().SaveProject(project.c_str()));
    ASSERT_FALSE(doc->Project().IsProjectModified());
    ASSERT_TRUE(doc->Vectors().Lines().m_idColors.IsEmpty());

    // Set Line Color by ID: Add, then OK.
    InstallVectorDialogs();
    bool seen = false;
    WhenModal<CClrIDDlg>(
        [this](CClrIDDlg *dlg) {
            dlg->Press(QStringLiteral("Add"));
            Shoot("id_colours_added.png");
            dlg->Press(QStringLiteral("OK"));
        },
        &seen);
    Trigger(frame, ID_VIEW_LINE_COLOR_BY_ID);
    ASSERT_TRUE(seen);
    // The table's first row and the one added.
    const CIDColorList &ranges = doc->Vectors().Lines().m_idColors;
    ASSERT_EQ(ranges.GetCount(), 2);
    std::vector<CIDColor> added;
    for (int i = 0; i < ranges.GetCount(); i++)
        added.push_back(ranges.GetAt(i));
    ASSERT_TRUE(doc->Project().IsProjectModified());

    // File > Close asks; Yes saves the project.
    ui.events.clear();
    ui.answers.push_back(Answer::Yes);
    Trigger(frame, ID_FILE_CLOSE);
    Pump(100);
    EXPECT_TRUE(ui.Saw("Save modified data?"));
    EXPECT_EQ(frame->ImageFrames().size(), 0u) << "the window closed";

    // Opened again: the range is there, and closing asks nothing.
    ui.fileNames.push_back(project);
    Trigger(frame, ID_FILE_OPEN);
    doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    frame->ActiveChild()->showMaximized();
    const CIDColorList &reopened = doc->Vectors().Lines().m_idColors;
    ASSERT_EQ(reopened.GetCount(), static_cast<int>(added.size()));
    for (int i = 0; i < reopened.GetCount(); i++) {
        EXPECT_EQ(reopened.GetAt(i).m_from, added[static_cast<size_t>(i)].m_from);
        EXPECT_EQ(reopened.GetAt(i).m_to, added[static_cast<size_t>(i)].m_to);
        EXPECT_EQ(reopened.GetAt(i).m_color, added[static_cast<size_t>(i)].m_color);
    }
    Shoot("id_colours_reopened.png");
    ui.events.clear();
    Trigger(frame, ID_FILE_CLOSE);
    Pump(100);
    EXPECT_FALSE(ui.Saw("Save modified data?"));
}
