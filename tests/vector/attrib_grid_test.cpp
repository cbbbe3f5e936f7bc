// The attribute dialog's grid model: rows bound to features through sorts,
// refused edits, column operations on both lists, find and replace, copy,
// and collecting again after features were deleted behind its back.
#include <gtest/gtest.h>

#include "platform/UiServices.h"
#include "vector/AttribGridModel.h"

namespace {

struct GridLines {
    CChainList visible, hidden;
    std::vector<CChain *> chains;
    explicit GridLines(std::initializer_list<float> ids)
    {
        visible.AddAttributeColumn("name");
        visible.AddAttributeColumn("kind");
        hidden.AddAttributeColumn("name");
        hidden.AddAttributeColumn("kind");
        hidden.NewChain()->AddPoint(1, 1);
        int i = 0;
        for (float id : ids) {
            CChain *c = visible.NewChain();
            c->AddPoint(10.7f * i, -3.9f);
            c->AddPoint(10.0f * i + 4, 6);
            c->RecalcRect();
            c->m_id = id;
            c->SetAttribute(0, "road " + std::to_string(i));
            c->SetAttribute(1, i % 2 ? "minor" : "major");
            chains.push_back(c);
            i++;
        }
        visible.NewChain(); // no points: not shown
    }
};

std::vector<std::string> Column(const CAttribGridModel &m, int column)
{
    std::vector<std::string> out;
    for (int row = 1; row <= m.RowCount(); row++)
        out.push_back(m.Cell(row, column));
    return out;
}

} // namespace

TEST(AttribGridModel, CellsAndRowsStayBoundAfterSorting)
{
    GridLines lines{3.0f, 12.5f, 2.0f};
    CAttribGridModel m(&lines.visible, &lines.hidden);
    EXPECT_EQ(m.Title(), "Line Attributes");
    ASSERT_EQ(m.RowCount(), 3);
    ASSERT_EQ(m.ColumnCount(), 5);
    EXPECT_EQ(m.Cell(0, 0), "Number");
    EXPECT_EQ(m.Cell(0, 1), "Location");
    EXPECT_EQ(m.Cell(0, 2), "ID");
    EXPECT_EQ(m.Cell(0, 4), "kind");
    EXPECT_EQ(m.Cell(2, 1), "(10,-3)"); // truncated toward zero
    EXPECT_EQ(m.Cell(1, 2), "3.0000");
    EXPECT_EQ(m.Cell(3, 3), "road 2");

    m.Sort(2, true);
    EXPECT_EQ(Column(m, 0), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(m.ChainAt(1), lines.chains[2]);
    EXPECT_EQ(m.RowOfChain(lines.chains[1]), 3);
    EXPECT_EQ(m.RowOfChain(lines.visible.GetTail()), -1); // the empty line
    m.Sort(2, false);
    EXPECT_EQ(Column(m, 0), (std::vector<std::string>{"2", "1", "3"}));
    // An edit lands on the row's own feature after sorting.
    ASSERT_TRUE(m.SetCell(1, 3, "main street"));
    EXPECT_EQ(lines.chains[1]->GetAttribute(0), "main street");
    POINT p;
    ASSERT_TRUE(m.FeatureCentre(3, p));
    EXPECT_EQ(p.x, (lines.chains[2]->m_bounds.left + lines.chains[2]->m_bounds.right) / 2);
}

TEST(AttribGridModel, CompareRules)
{
    // Lines: numbers, texts that are none as 0, out-of-range texts as strings.
    EXPECT_LT(CAttribGridModel::CompareLineTexts("9", "10"), 0);
    EXPECT_EQ(CAttribGridModel::CompareLineTexts("abc", "0"), 0);
    EXPECT_LT(CAttribGridModel::CompareLineTexts("-2.5", "abc"), 0);
    EXPECT_GT(CAttribGridModel::CompareLineTexts("1e999", "1e998"), 0);
    // Points: the leading integers, so 2.7 and 2.2 are equal.
    EXPECT_EQ(CAttribGridModel::ComparePointTexts("2.7", "2.2"), 0);
    EXPECT_LT(CAttribGridModel::ComparePointTexts("x", "1"), 0);
    EXPECT_GT(CAttribGridModel::ComparePointTexts("99999999999", "5"), 0);

    CPtList points, hidden;
    for (float id : {2.7f, 2.2f, 1.0f})
        points.AddPoint(1, 1, id, 5, 0);
    CAttribGridModel m(&points, &hidden);
    EXPECT_EQ(m.Title(), "Point Attributes");
    m.Sort(2, true);
    EXPECT_EQ(Column(m, 0), (std::vector<std::string>{"3", "1", "2"})); // stable
}

TEST(AttribGridModel, EditsThatAreRefused)
{
    GridLines lines{1.0f};
    CAttribGridModel m(&lines.visible, &lines.hidden);
    struct Case {
        int column;
        const char *text;
        bool accepted;
    };
    const Case cases[] = {
        {2, "a", false},   {2, "", false},      {2, "12abc", false}, {2, "nan", false},
        {2, "1e999", false}, {2, " 42.5 ", true}, {3, "", false},      {3, "x", true},
        {1, "(1,1)", false}, {0, "7", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(m.SetCell(1, c.column, c.text), c.accepted) << c.column << " '" << c.text << "'";
    EXPECT_EQ(lines.chains[0]->m_id, 42.5f);
    EXPECT_EQ(m.Cell(1, 2), "42.5000");
}

TEST(AttribGridModel, ColumnsChangeBothListsAndMarkThemModified)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    GridLines lines{1.0f, 2.0f};
    CAttribGridModel m(&lines.visible, &lines.hidden);
    EXPECT_EQ(m.AddColumn(""), "Column5");
    EXPECT_EQ(m.AddColumn("height"), "height");
    EXPECT_EQ(lines.hidden.m_columnNames, (std::vector<std::string>{"name", "kind", "Column5", "height"}));
    ASSERT_TRUE(m.SetCell(1, 6, "120"));

    EXPECT_EQ(m.ColumnsToDelete(0, 2), 0);
    EXPECT_TRUE(ui.Saw("Please select a column to delete."));
    // Columns 1 to 4 selected: the question counts the two attributes that
    // go, not the fixed columns before them; past the last column counts nothing.
    EXPECT_EQ(m.ColumnsToDelete(1, 4), 2);
    EXPECT_EQ(m.ColumnsToDelete(5, 40), 2);
    EXPECT_EQ(m.DeleteColumns(1, 4), 2);
    EXPECT_EQ(lines.visible.m_columnNames, (std::vector<std::string>{"Column5", "height"}));
    EXPECT_EQ(lines.hidden.m_columnNames, lines.visible.m_columnNames);
    EXPECT_EQ(lines.chains[0]->GetAttribute(1), "120");
    EXPECT_EQ(m.Cell(0, 4), "height");

    EXPECT_EQ(CAttribGridModel::AttributeColumn(0, 2), -1);
    EXPECT_EQ(CAttribGridModel::AttributeColumn(1, 4), 3);
    EXPECT_FALSE(m.RenameColumn(3, ""));
    EXPECT_TRUE(m.RenameColumn(3, "elev"));
    EXPECT_EQ(lines.hidden.m_columnNames[0], "elev");

    // Swap: the attribute becomes the ID and the old ID the attribute.
    ASSERT_TRUE(m.SetCell(2, 4, "abc"));
    ASSERT_TRUE(m.SwapToId(4));
    EXPECT_EQ(lines.chains[0]->m_id, 120.0f);
    EXPECT_EQ(lines.chains[0]->GetAttribute(1), "1.000000");
    EXPECT_EQ(lines.chains[1]->m_id, 0.0f);
    EXPECT_EQ(m.Cell(2, 4), "2.000000");
}

TEST(AttribGridModel, FindAndReplacePositions)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    GridLines lines{1.0f, 2.0f, 3.0f};
    CAttribGridModel m(&lines.visible, &lines.hidden);
    EXPECT_FALSE(m.FindNext("", true).Valid());
    EXPECT_TRUE(ui.Saw("Please enter words to find."));

    // Find moves on: two presses, two cells.
    GridCell a = m.FindNext("road", true), b = m.FindNext("road", true);
    EXPECT_EQ(a.row, 1);
    EXPECT_EQ(a.column, 3);
    EXPECT_EQ(b.row, 2);
    // Replace's Find Next stays on the cell.
    m.m_searchPos = GridCell{1, 1};
    a = m.FindNext("road", false), b = m.FindNext("road", false);
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.column, b.column);
    // Replace acts on it and goes to the next one.
    GridCell next = m.Replace("road", "street");
    EXPECT_EQ(lines.chains[0]->GetAttribute(0), "street 0");
    EXPECT_EQ(next.row, 2);
    // A refused replacement (ID column) does not trap the search.
    m.m_searchPos = GridCell{1, 1};
    EXPECT_EQ(m.FindNext("1.0000", false).column, 2);
    next = m.Replace(".", "x");
    EXPECT_EQ(lines.chains[0]->m_id, 1.0f);
    EXPECT_TRUE(next.Valid());
    EXPECT_FALSE(next.row == 1 && next.column == 2);

    ui.events.clear();
    m.m_searchPos = GridCell{1, 1};
    const std::vector<GridCell> changed = m.ReplaceAll("major", "MAJOR");
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_EQ(lines.chains[2]->GetAttribute(1), "MAJOR");
    EXPECT_TRUE(ui.Saw("Search has reached the end of the table."));
    EXPECT_EQ(m.m_searchPos.row, 1);
    EXPECT_FALSE(m.FindNext("nowhere", true).Valid());
}

TEST(AttribGridModel, CopyGivesTabSeparatedText)
{
    GridLines lines{1.0f, 2.0f};
    CAttribGridModel m(&lines.visible, &lines.hidden);
    EXPECT_EQ(m.CopyText(0, 0, 2, 4), "Number\tLocation\tID\tname\tkind\n"
                                      "1\t(0,-3)\t1.0000\troad 0\tmajor\n"
                                      "2\t(10,-3)\t2.0000\troad 1\tminor\n");
    EXPECT_EQ(m.CopyText(2, 3, 2, 3), "road 1\n");
}

TEST(AttribGridModel, DeletedFeaturesAreNeverRead)
{
    GridLines lines{1.0f, 2.0f, 3.0f};
    CAttribGridModel m(&lines.visible, &lines.hidden);
    m.Sort(2, false);
    EXPECT_FALSE(m.Refresh());
    lines.visible.Erase(lines.chains[1]);
    // Until collected again, no cell reads a feature and no edit lands.
    EXPECT_EQ(m.ChainAt(1), nullptr);
    EXPECT_EQ(m.Cell(1, 3), "");
    EXPECT_FALSE(m.SetCell(1, 3, "x"));
    EXPECT_FALSE(m.SwapToId(3));
    EXPECT_TRUE(m.Refresh());
    EXPECT_EQ(m.RowCount(), 2);
    EXPECT_EQ(m.ChainAt(2), lines.chains[2]);
    // New features are picked up too.
    CChain *c = lines.visible.NewChain();
    c->AddPoint(0, 0);
    EXPECT_TRUE(m.Refresh());
    EXPECT_EQ(m.RowCount(), 3);
}
