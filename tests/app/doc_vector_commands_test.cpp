/*
 * Exercises the table of line measurements and the commands that work on the document's vector
 * lists. The report tests add lines, set control points or a world file where map values are
 * wanted, and then call FillVectorReport; the georeference has to be in place before that call,
 * because it decides which columns the report gets. Cells are then read back as text, with row 0
 * holding the headings. The command tests fill the lists, run one command through Vectors(), and
 * check its result together with what the lists hold afterwards. Where a command may ask or tell
 * the user something, a scoped recorder supplies the answers and keeps the messages.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "app/VectorReport.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestDocs.h"
#include "support/TestSupport.h"

namespace {

// The chain already belongs to the list when it is returned, so callers must not delete it. Its
// rectangle is recalculated last, once all the points it has to cover are in.
CChain *AddCommandLine(CChainList &list, std::initializer_list<CPointf> points, float id = 0.0f, int layer = 0)
{
    CChain *c = list.NewChain();
    c->m_id = id;
    c->m_layer = layer;
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->RecalcRect();
    return c;
}

// An open line and a closed 10 x 20 rectangle.
void AddReportLines(CZelDoc &doc)
{
    // The sides 3 and 4 give a length of exactly 5, so the expected text involves no rounding.
    AddCommandLine(*doc.Vectors().EditLines(), {{0, 0}, {3, 4}}, 7.0f);
    AddCommandLine(*doc.Vectors().EditLines(), {{10, 10}, {20, 10}, {20, 30}, {10, 30}, {10, 10}}, 2.5f);
}

// Line i of the document is in row i + 1, because row 0 holds the headings.
std::vector<std::string> RowTexts(const CVectorReport &r, long long row)
{
    std::vector<std::string> out;
    for (int c = 0; c < r.GetColumnCount(); c++)
        out.push_back(r.GetCellText(row, c));
    return out;
}

} // namespace

TEST(VectorReport, PixelRowsOfOpenAndClosedLines)
{
    CZelDoc doc;
    AddReportLines(doc);
    CVectorReport report;
    FillVectorReport(doc, report);
    ASSERT_EQ(report.GetColumnCount(), 7);
    ASSERT_EQ(report.GetRowCount(), 3);
    EXPECT_EQ(report.GetFixedRowCount(), 1);
    EXPECT_EQ(report.GetFixedColumnCount(), 1);
    EXPECT_EQ(RowTexts(report, 0),
              (std::vector<std::string>{"No.", "ID", "Layer", "Center(X,Y)", "Length", "Polygon", "Area"}));
    // The centre of an open line is the mean of its vertices but the last.
    EXPECT_EQ(RowTexts(report, 1), (std::vector<std::string>{"0", "7.00", "0", "(0.0,0.0)", "5.00", "0", "0.00"}));
    // The centre is the mean of the four corners, (15, 20). Counting the repeated closing point as
    // well would pull it to (14, 18). The perimeter is 2 * (10 + 20) = 60 and the area 10 * 20 =
    // 200.
    EXPECT_EQ(RowTexts(report, 2),
              (std::vector<std::string>{"1", "2.50", "0", "(15.0,20.0)", "60.00", "1", "200.00"}));
    // Row 3 and column 7 are the first ones past the end; a cell outside the table reads as empty
    // text instead of failing.
    EXPECT_EQ(report.GetCellText(3, 0), "");
    EXPECT_EQ(report.GetCellText(1, 7), "");
}

TEST(VectorReport, MapColumnsComeFromTheControlPointsOrTheWorldFile)
{
    // Every document has the report lines and a world file: map x = 2 col
    // + 100, map y = -2 row + 500; control points as the case gives them.
    struct Case {
        // Each entry is a pixel position followed by its map position, in the order
        // AddControlPoint takes them.
        std::vector<std::array<double, 4>> points;
        int columns, type;
        const char *centre; // of the rectangle, mapped
    } cases[] = {
        {{}, 10, 3, "(130.0,460.0)"},
        // Three points that fit: the bilinear transform wins over the world file.
        {{{0, 0, 1000, 1000}, {100, 0, 1100, 1000}, {0, 100, 1000, 900}}, 10, 4, "(1015.0,980.0)"},
        // Three points in a row cannot be fitted: pixels only, world file or not.
        {{{0, 0, 0, 0}, {10, 10, 10, 10}, {20, 20, 20, 20}}, 7, 0, ""},
    };
    for (const Case &c : cases) {
        CZelDoc doc;
        AddReportLines(doc);
        doc.Georef().EditWorldFile()->Set(2, 0, 100, 0, -2, 500);
        for (const auto &p : c.points)
            AddControlPoint(doc, p[0], p[1], p[2], p[3]);
        CVectorReport report;
        FillVectorReport(doc, report);
        ASSERT_EQ(report.GetColumnCount(), c.columns) << c.type;
        EXPECT_EQ(report.GetTransformType(), c.type);
        // With pixel columns alone, column 7 is past the end and reads as empty, so the same check
        // also serves the case that cannot be fitted.
        EXPECT_EQ(report.GetCellText(2, 7), c.centre);
    }
    CZelDoc doc;
    AddReportLines(doc);
    doc.Georef().EditWorldFile()->Set(2, 0, 100, 0, -2, 500);
    CVectorReport report;
    FillVectorReport(doc, report);
    EXPECT_EQ(report.GetCellText(0, 7), "Center'");
    EXPECT_EQ(report.GetCellText(0, 9), "Area'");
    // Two map units to the pixel double the length, 60 to 120, and quadruple the area, 200 to 800.
    EXPECT_EQ(RowTexts(report, 2)[8], "120.00");
    EXPECT_EQ(RowTexts(report, 2)[9], "800.00");
    EXPECT_EQ(RowTexts(report, 1)[9], "0.00");
}

// UTM-sized map values keep their decimals: a 0.5 m pixel from a corner at
// easting 500000.35, northing 5000001.05 (floats there are 0.5 m apart).
TEST(VectorReport, MapValuesOfUtmSizeKeepTheirDecimals)
{
    CZelDoc doc;
    AddCommandLine(*doc.Vectors().EditLines(), {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}, 1.0f);
    doc.Georef().EditWorldFile()->Set(0.5, 0, 500000.35, 0, -0.5, 5000001.05);
    CVectorReport report;
    FillVectorReport(doc, report);
    ASSERT_EQ(report.GetTransformType(), 3);
    // Centre (1.5, 1.5) px; a square of 1.5 m sides.
    EXPECT_EQ(report.GetCellText(1, 7), "(500001.1,5000000.3)");
    // Rows() has no heading row, so its entry 0 is the line shown in text row 1.
    EXPECT_NEAR(report.Rows()[0].mapCentreY, 5000000.30, 1e-6);
    EXPECT_EQ(report.GetCellText(1, 8), "6.00");
    EXPECT_EQ(report.GetCellText(1, 9), "2.25");
}

TEST(VectorReport, LayerNamesAndTheSavedText)
{
    CZelDoc doc;
    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
    layer->m_name = "Contours of the hills";
    AddCommandLine(*doc.Vectors().EditLines(), {{0, 0}, {1, 0}}, 1.0f, layer->m_id);
    // No layer has the id 77, so this line tests the fallback name.
    AddCommandLine(*doc.Vectors().EditLines(), {{0, 0}, {1, 0}}, 1.0f, 77);
    CVectorReport report;
    FillVectorReport(doc, report);
    // At most 11 characters; a layer the table lacks is "Default".
    EXPECT_EQ(report.GetCellText(1, 2), "Contours of");
    EXPECT_EQ(report.GetCellText(2, 2), "Default");

    TempDir dir;
    ASSERT_TRUE(report.WriteText(dir.File("r.txt"), "Vector Report"));
    // Binary mode keeps the carriage returns, which a text-mode read could drop on Windows.
    std::ifstream in(dir.File("r.txt"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. Each cell, the last one included, is followed by a tab.
    EXPECT_EQ(text.str().rfind("Vector Report\r\nNo.\tID\tLayer\tCenter(X,Y)\tLength\tPolygon\tArea\t\r\n", 0), 0u);
    EXPECT_NE(text.str().find("\r\n1\t1.00\tDefault\t(0.0,0.0)\t1.00\t0\t0.00\t\r\n"), std::string::npos);
}

TEST(DocVectorCommands, DetectTextBlocksAsksBeforeRemovingOldBlocks)
{
    // Two character-sized lines make blocks; one old block far away.
    const auto prepare = [](CZelDoc &doc) {
        // Each line spans 5 by 8 pixels, within the size of 8 and 10 passed below, and the gap
        // between the two is 4 pixels.
        AddCommandLine(*doc.Vectors().EditLines(), {{100, 100}, {105, 108}});
        AddCommandLine(*doc.Vectors().EditLines(), {{109, 100}, {114, 108}});
        doc.Vectors().EditTextBlocks()->AddBox(RECT{400, 400, 410, 410}, 0);
    };
    const int size[2] = {8, 10};
    struct Case {
        bool quiet;
        Answer answer;
        bool oldKept;
        size_t questions;
    } cases[] = {{false, Answer::No, true, 1}, {false, Answer::Yes, false, 1}, {true, Answer::Yes, true, 0}};
    for (const Case &c : cases) {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        ui.answers.push_back(c.answer);
        CZelDoc doc;
        doc.SetQuiet(c.quiet);
        prepare(doc);
        ASSERT_TRUE(doc.Vectors().DetectTextBlocks(size));
        size_t asked = 0;
        for (const auto &e : ui.events)
            if (e.kind == "yesno" && e.text == "Remove existing text blocks?")
                asked++;
        EXPECT_EQ(asked, c.questions);
        int old = 0;
        // The old block is recognised by its left edge at 400; blocks made from the two lines lie
        // near 100.
        for (const CBox *b : doc.Vectors().TextBlocks())
            old += b->m_rect.left == 400;
        EXPECT_EQ(old, c.oldKept ? 1 : 0);
        // The new blocks follow the old one.
        EXPECT_GT(doc.Vectors().TextBlocks().GetCount(), old);
        EXPECT_EQ(doc.Vectors().TextBlocks().GetHead()->m_rect.left == 400, c.oldKept);
        EXPECT_TRUE(doc.Project().IsProjectModified());
    }
}

TEST(DocVectorCommands, SeparateTextLinesMovesLinesInsideBlocksToANewLayer)
{
    CZelDoc doc;
    AddCommandLine(*doc.Vectors().EditLines(), {{10, 10}, {14, 16}});
    AddCommandLine(*doc.Vectors().EditLines(), {{100, 100}, {300, 100}});
    const int layers = doc.Vectors().Layers().GetCount();
    // Without blocks: nothing, and no layer.
    EXPECT_EQ(doc.Vectors().SeparateTextLines(), 0);
    EXPECT_EQ(doc.Vectors().Layers().GetCount(), layers);

    doc.Vectors().EditTextBlocks()->AddBox(RECT{0, 0, 30, 30}, 0);
    EXPECT_EQ(doc.Vectors().SeparateTextLines(), 1);
    ASSERT_EQ(doc.Vectors().Layers().GetCount(), layers + 1);
    // The new layer goes to the end of the table, so the count taken earlier is its index. The
    // assertion above keeps that index in range.
    const CLayer &added = doc.Vectors().Layers().GetAt(layers);
    // The line stays at its place in the list and takes on the new layer's id and colour. The long
    // line lies outside the block and remains on layer 0.
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->m_layer, added.m_id);
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->m_color, added.m_color);
    EXPECT_EQ(doc.Vectors().Lines().GetTail()->m_layer, 0);
}

TEST(DocVectorCommands, SymbolsAndNotesLeaveTheListsWithoutTheirInput)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.Vectors().EditSymbols()->AddBox(RECT{1, 1, 5, 5}, 0);
    const int size[2] = {10, 10};
    // With no lines to examine, the search finds nothing and must leave the existing symbol alone.
    EXPECT_EQ(doc.Vectors().DetectIntersectionSymbols(size), 0);
    EXPECT_EQ(doc.Vectors().Symbols().GetCount(), 1);

    EXPECT_EQ(doc.Vectors().ConvertTextBlocksToNotes(), 0);
    EXPECT_TRUE(ui.Saw("No OCR feature set available. Start OCR traing now or load from an OCR file."));
}

TEST(DocVectorCommands, ConvertIdsScalesTheChosenLists)
{
    CZelDoc doc;
    AddCommandLine(*doc.Vectors().EditLines(), {{0, 0}, {1, 1}}, 3.0f);
    doc.Vectors().EditPoints()->AddPoint(1, 1, 3.0f, 3, 0);
    // The flags choose lines and points, in that order. The new id is 2 * 3 + 1 = 7 for the line,
    // while the point must still read 3 until the second call selects it.
    doc.Vectors().ConvertIds(2.0f, 1.0f, TRUE, FALSE);
    EXPECT_FLOAT_EQ(doc.Vectors().Lines().GetHead()->m_id, 7.0f);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetHead()->id, 3.0f);
    doc.Vectors().ConvertIds(2.0f, 1.0f, FALSE, TRUE);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetHead()->id, 7.0f);
}
