// The Edit menu's bulk deletions and the File menu's layer and notes files,
// with the person's answers and file choices scripted.
#include <gtest/gtest.h>

#include <cmath>

#include "app/SideFileCommands.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

namespace {

// Image (0, 0), (80, 0), (0, 40) on map (100, 900), (260, 900), (100, 820):
// map x = 100 + 2 col, map y = 900 - 2 row.
void AddThreeControlPoints(CZelDoc &doc)
{
    // Each row holds column, row, map x, map y, the order in which CControlPt takes them. The
    // points do not lie on one line, so they fix the mapping in both directions; for the third, y
    // = 900 - 2 * 40 = 820.
    const double pts[3][4] = {{0, 0, 100, 900}, {80, 0, 260, 900}, {0, 40, 100, 820}};
    // A failed ASSERT returns only from this helper, so the calling test would run on with fewer
    // points.
    for (const auto &p : pts)
        ASSERT_NE(doc.Georef().EditControlPoints(DocEditCount::NotCounted)->AddCopy(CControlPt(p[0], p[1], p[2], p[3])),
                  nullptr);
}

} // namespace

// Each case gets its own document with one line near the origin and one far off, so the count left
// over tells which of them the command removed.
TEST(SideFileCommands, DeleteLinesAsksByTheSelectionAndDeletesOnlyOnYes)
{
    const char kAll[] = "Delete all current lines? Undo is not available.";
    const char kRegion[] = "Delete all lines within the selected region? Undo is not available.";
    struct Case {
        RECT selection;
        Answer answer;
        const char *question;
        int linesLeft;
    } cases[] = {
        {{0, 0, 0, 0}, Answer::No, kAll, 2},
        {{0, 0, 0, 0}, Answer::Yes, kAll, 0},
        {{0, 0, 20, 20}, Answer::No, kRegion, 2},
        {{0, 0, 20, 20}, Answer::Yes, kRegion, 1}, // the far line stays
    };
    for (const Case &c : cases) {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        // The answer is queued before the command runs, because the question is asked and answered
        // inside that call.
        ui.answers.push_back(c.answer);
        CZelDoc doc;
        AddTestLine(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{5, 5}, {10, 10}});
        AddTestLine(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{300, 300}, {310, 300}});
        // The mark is read after both lines are in, so a difference further down can come only
        // from the command.
        const auto before = doc.GetChangeMark().all;
        EXPECT_EQ(DeleteLinesCommand(doc, c.selection), c.answer == Answer::Yes);
        // Comparing the whole list also proves that the question was put exactly once.
        EXPECT_EQ(YesNoQuestions(ui), std::vector<std::string>{c.question});
        EXPECT_EQ(doc.Vectors().Lines().GetCount(), c.linesLeft);
        // The tools must forget their picks whenever lines were freed.
        EXPECT_EQ(doc.GetChangeMark().all != before, c.answer == Answer::Yes);
    }
}

TEST(SideFileCommands, DeletePointsIgnoresTheSelectionAndTextBlocksKeepTheirLines)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(1, 1, 3.0f, 3, 0);
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(500, 500, 3.0f, 3, 0);
    ui.answers.push_back(Answer::Yes);
    // The command takes no rectangle at all, so the point at (500, 500) goes together with the one
    // at (1, 1).
    EXPECT_TRUE(DeletePointsCommand(doc));
    EXPECT_TRUE(doc.Vectors().Points().IsEmpty());
    EXPECT_EQ(YesNoQuestions(ui), std::vector<std::string>{"Delete all current points? Undo is not available."});

    // This line runs inside the first box and inside the region deleted below, so it would be lost
    // if deleting a block took its contents along.
    AddTestLine(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{2, 2}, {8, 8}});
    doc.Vectors().EditTextBlocks(DocEditCount::NotCounted)->AddBox(RECT{0, 0, 10, 10}, 0);
    doc.Vectors().EditTextBlocks(DocEditCount::NotCounted)->AddBox(RECT{100, 100, 110, 110}, 0);
    // Clears the points question, so that the list compared next holds the text block question
    // alone.
    ui.events.clear();
    ui.answers.push_back(Answer::Yes);
    // The region reaches to 50: it covers the box at 0 to 10 and misses the one at 100 to 110,
    // which leaves one block.
    EXPECT_TRUE(DeleteTextBlocksCommand(doc, RECT{0, 0, 50, 50}));
    EXPECT_EQ(YesNoQuestions(ui), std::vector<std::string>{"Clear all text block markers in the selected region?"});
    EXPECT_EQ(doc.Vectors().TextBlocks().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
}

TEST(SideFileCommands, LoadLayersReadsTheTextFormOrFallsBackToTheArchivedTable)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);

    // The text form.
    const std::string text = dir.File("text.lay");
    WriteFileBytes(text, "LAYERS 2\r\nroads 255 0 0 1 pixel\r\nrivers 0 0 255 1 pixel\r\n");
    CZelDoc doc;
    ASSERT_TRUE(LoadLayerFile(doc, text));
    // ASSERT rather than EXPECT, as the pointer for rivers is dereferenced right after.
    ASSERT_NE(doc.Vectors().EditLayers(DocEditCount::NotCounted)->FindLayerByName("roads"), nullptr);
    ASSERT_NE(doc.Vectors().EditLayers(DocEditCount::NotCounted)->FindLayerByName("rivers"), nullptr);
    EXPECT_EQ(doc.Vectors().EditLayers(DocEditCount::NotCounted)->FindLayerByName("rivers")->m_color, RGB(0, 0, 255));
    // Taken from the document instead of written as 2, since a new document already starts with a
    // layer of its own.
    const int count = doc.Vectors().Layers().GetCount();

    // Saved, it is the archived table, which a fresh document reads back.
    const std::string archived = dir.File("saved.lay");
    ASSERT_TRUE(SaveLayerFile(doc, archived));
    // rfind with position 0 matches only at the very start, so a result of 0 would mean that the
    // text form had been written.
    EXPECT_NE(ReadFileBytes(archived).rfind("LAYERS", 0), 0u);
    CZelDoc other;
    ASSERT_TRUE(LoadLayerFile(other, archived));
    EXPECT_EQ(other.Vectors().Layers().GetCount(), count);
    ASSERT_NE(other.Vectors().EditLayers(DocEditCount::NotCounted)->FindLayerByName("rivers"), nullptr);
    EXPECT_EQ(other.Vectors().EditLayers(DocEditCount::NotCounted)->FindLayerByName("rivers")->m_color, RGB(0, 0, 255));
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(SideFileCommands, LoadLayersFailuresSayFileOpenErrorOnceAndKeepTheTable)
{
    TempDir dir;
    const std::string broken = dir.File("broken.lay");
    // A text layer file whose count is unreadable: the archive reader must
    // not take it for a table.
    WriteFileBytes(broken, "LAYERS many\r\nroads 255 0 0 1 pixel\r\n");
    const std::string garbage = dir.File("garbage.lay");
    // The length is given because the bytes contain zeros; without it the string would end after
    // the first byte.
    WriteFileBytes(garbage, std::string("\x05\x00\x00\x00\x01", 5));
    for (const std::string &path : {broken, dir.File("missing.lay")}) {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        const std::string firstName = doc.Vectors().Layers().GetAt(0).m_name;
        EXPECT_FALSE(LoadLayerFile(doc, path)) << path;
        // One entry in the list means that trying both forms still reports a single error.
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"File open error!"}) << path;
        EXPECT_EQ(doc.Vectors().Layers().GetCount(), 1);
        EXPECT_EQ(doc.Vectors().Layers().GetAt(0).m_name, firstName);
    }
    // A damaged archive is an archive error, reported, table kept.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    EXPECT_FALSE(LoadLayerFile(doc, garbage));
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(doc.Vectors().Layers().GetCount(), 1);
}

TEST(SideFileCommands, MappedNotesTakeTheirCoefficientsFromTheWorldFileOrTheControlPoints)
{
    enum Georef { None, TwoPoints, ThreePoints, WorldFile };
    struct Case {
        Georef georef;
        bool mapped;
    } cases[] = {{None, false}, {TwoPoints, false}, {ThreePoints, true}, {WorldFile, true}};
    for (const Case &c : cases) {
        CZelDoc doc;
        if (c.georef == ThreePoints)
            AddThreeControlPoints(doc);
        if (c.georef == TwoPoints) {
            doc.Georef().EditControlPoints(DocEditCount::NotCounted)->AddCopy(CControlPt(0, 0, 100, 900));
            doc.Georef().EditControlPoints(DocEditCount::NotCounted)->AddCopy(CControlPt(80, 0, 260, 900));
        }
        // The same mapping as the three control points: column 80 gives 2 * 80 + 100 = 260 and row
        // 40 gives -2 * 40 + 900 = 820, so both mapped cases share the expectations below.
        if (c.georef == WorldFile)
            doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2, 0, 100, 0, -2, 900);
        double x[4], y[4];
        ASSERT_EQ(MappedNotesCoefficients(doc, x, y), c.mapped) << c.georef;
        double col, row;
        // Runs from map to image: (260 - 100) / 2 = 80 and (900 - 820) / 2 = 40.
        ApplyTransformRecord(x, y, kTransformBilinear, 260, 820, &col, &row);
        if (c.mapped) {
            // Map to image; the x*y term stays 0.
            EXPECT_NEAR(col, 80, 1e-6) << c.georef;
            EXPECT_NEAR(row, 40, 1e-6) << c.georef;
            EXPECT_NEAR(x[2], 0, 1e-9);
            EXPECT_NEAR(y[2], 0, 1e-9);
        } else {
            // Without a usable georeference the arrays are still filled, with the identity, so
            // applying them leaves coordinates unchanged.
            EXPECT_EQ(std::vector<double>(x, x + 4), (std::vector<double>{1, 0, 0, 0}));
            EXPECT_EQ(std::vector<double>(y, y + 4), (std::vector<double>{0, 1, 0, 0}));
        }
    }
}

TEST(SideFileCommands, LoadNotesReadsMapCoordinatesOnceThreeControlPointsExist)
{
    TempDir dir;
    const std::string path = dir.File("sheet.nts");
    WriteFileBytes(path, "ZEL NOTES FILE\r\n100 900 260 820\r\nSAND PIT\r\nEND");
    RecordingUiServices ui;
    ScopedUi scope(ui);

    CZelDoc plain;
    ASSERT_TRUE(LoadNotesFile(plain, path));
    ASSERT_EQ(plain.Vectors().Notes().GetCount(), 1);
    EXPECT_EQ(plain.Vectors().Notes().GetHead()->m_rect.left, 100);
    // Kept as read, although bottom 820 is then less than top 900.
    EXPECT_EQ(plain.Vectors().Notes().GetHead()->m_rect.bottom, 820);

    CZelDoc mapped;
    AddThreeControlPoints(mapped);
    ASSERT_TRUE(LoadNotesFile(mapped, path));
    ASSERT_EQ(mapped.Vectors().Notes().GetCount(), 1);
    // The corner (100, 900) lands on (0, 0) and (260, 820) on (80, 40). Map y grows upward and
    // rows grow downward, so top is now the smaller value.
    const RECT r = mapped.Vectors().Notes().GetHead()->m_rect;
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 80);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(mapped.Vectors().Notes().GetHead()->m_text, "SAND PIT");
}

TEST(SideFileCommands, ProposedNamesPreferTheListsOwnPath)
{
    CZelDoc doc;
    // With no path of its own and no image open, loading proposes a pattern and saving proposes
    // nothing.
    EXPECT_EQ(ProposedSideFileLoadName(doc, "", "nts"), "*.nts");
    EXPECT_EQ(ProposedSideFileSaveName(doc, ""), "");
    EXPECT_EQ(ProposedSideFileLoadName(doc, "/d/old.nts", "nts"), "/d/old.nts");
    // The save name drops the extension, while the load name above keeps the path whole.
    EXPECT_EQ(ProposedSideFileSaveName(doc, "/d/old.nts"), "/d/old");
}
