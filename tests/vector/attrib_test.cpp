// Attribute tables and the attribute file (".sda").
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "formats/PointRecords.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/AttribList.h"
#include "vector/PtList.h"

namespace {

// A comparable copy of one attribute entry. The member order matters, because the tables below
// fill it by position: {7, "Well", "Deep"} is id, name, text.
struct Entry {
    int32_t id;
    std::string name, text;
    bool operator==(const Entry &o) const { return id == o.id && name == o.name && text == o.text; }
};

// gtest finds this through the type's namespace and uses it when an EXPECT_EQ on entries fails, so
// the failure shows ids and texts instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Entry &e)
{
    return os << "{" << e.id << ", \"" << e.name << "\", \"" << e.text << "\"}";
}

// Copies by index, keeping list order and duplicate ids, so comparing two results also checks the
// order of the entries.
std::vector<Entry> Entries(const CAttribList &list)
{
    std::vector<Entry> out;
    for (int i = 0; i < list.GetCount(); i++)
        out.push_back({list.GetAt(i).id, list.GetAt(i).name, list.GetAt(i).text});
    return out;
}

} // namespace

TEST(SdaRead, Table)
{
    // A missing signature is refused with a message. Damage after it ends the reading quietly: the
    // result is still TRUE and the complete entries before the damage stay. For example 4294967296
    // is 2^32, which must end the reading and not wrap round to id 0.
    struct Case {
        const char *name;
        const char *text;
        BOOL result;
        std::vector<Entry> entries;
        bool message;
    } cases[] = {
        {"empty file", "", TRUE, {}, false},
        {"signature among other words", "# TOVI SOFTWARE ATTRIBUTE FILE v2\n7\nWell\nDeep\nEND\n", TRUE,
         {{7, "Well", "Deep"}}, false},
        {"lower-case signature", "tovi software attribute file\n7\nWell\nDeep\nEND\n", FALSE, {}, true},
        {"blanks, digits and letters", "TOVI SOFTWARE ATTRIBUTE FILE\n  42abc\nName\nText\nEND\n", TRUE,
         {{42, "Name", "Text"}}, false},
        {"signed id", "TOVI SOFTWARE ATTRIBUTE FILE\n-5\nA\nB\n+6\nC\nD\n", TRUE, {{-5, "A", "B"}, {6, "C", "D"}},
         false},
        {"END as a name drops its id", "TOVI SOFTWARE ATTRIBUTE FILE\n1\nA\nB\n2\nEND\nC\n3\nD\nE\n", TRUE,
         {{1, "A", "B"}}, false},
        {"END as a text", "TOVI SOFTWARE ATTRIBUTE FILE\n1\nA\nEND\n", TRUE, {}, false},
        {"a blank id line ends", "TOVI SOFTWARE ATTRIBUTE FILE\n1\nA\nB\n\n2\nC\nD\n", TRUE, {{1, "A", "B"}}, false},
        {"duplicate ids", "TOVI SOFTWARE ATTRIBUTE FILE\n7\nfirst\nx\n7\nsecond\ny\nEND\n", TRUE,
         {{7, "first", "x"}, {7, "second", "y"}}, false},
        {"truncated entry", "TOVI SOFTWARE ATTRIBUTE FILE\n1\nA\nB\n2\nC", TRUE, {{1, "A", "B"}}, false},
        {"CR LF", "TOVI SOFTWARE ATTRIBUTE FILE\r\n9\r\nName\r\nText\r\nEND\r\n", TRUE, {{9, "Name", "Text"}},
         false},
        {"last text without a line end keeps its last character", "TOVI SOFTWARE ATTRIBUTE FILE\n9\nName\nText",
         TRUE, {{9, "Name", "Text"}}, false},
        {"empty name and text", "TOVI SOFTWARE ATTRIBUTE FILE\n3\n\n\nEND\n", TRUE, {{3, "", ""}}, false},
        {"id beyond 32 bits ends", "TOVI SOFTWARE ATTRIBUTE FILE\n1\nA\nB\n4294967296\nC\nD\n", TRUE,
         {{1, "A", "B"}}, false},
        {"id beyond 64 bits ends", "TOVI SOFTWARE ATTRIBUTE FILE\n99999999999999999999999\nC\nD\n", TRUE, {},
         false},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const std::string path = dir.File("a.sda");
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the reader opens the file. Binary mode keeps the LF and CR LF line ends as the
        // table has them.
        std::ofstream(path, std::ios::binary) << c.text;
        // A new recorder for each case, so a message of an earlier case is not counted again.
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CAttribList list;
        EXPECT_EQ(list.ReadSdaFile(path.c_str()), c.result) << c.name;
        EXPECT_EQ(Entries(list), c.entries) << c.name;
        if (c.message)
            EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Invalid file format."})) << c.name;
        else
            EXPECT_TRUE(ui.Messages().empty()) << c.name;
    }
}

TEST(SdaRead, MissingFileLongLinesAndAppending)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CAttribList list;
    // A file that cannot be opened gives FALSE without a message, unlike a wrong signature.
    EXPECT_FALSE(list.ReadSdaFile(dir.File("missing.sda").c_str()));
    EXPECT_TRUE(ui.Messages().empty());

    // Names and texts beyond the format's lengths are cut; the next line
    // is the next field, not the rest of the long one.
    const std::string path = dir.File("long.sda");
    // The name is cut from 600 to 510 characters and the text from 300 to 254. Entry 2 reads
    // correctly only if the rest of each long line is skipped.
    std::ofstream(path, std::ios::binary) << "TOVI SOFTWARE ATTRIBUTE FILE\n1\n"
                                          << std::string(600, 'n') << "\n"
                                          << std::string(300, 't') << "\n2\nB\nC\nEND\n";
    // Reading appends, so this entry must still be at index 0 afterwards. Its null name reads back
    // as an empty string.
    list.AddEntry(99, nullptr, "kept");
    ASSERT_TRUE(list.ReadSdaFile(path.c_str()));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0).name, "");
    EXPECT_EQ(list.GetAt(0).text, "kept");
    EXPECT_EQ(list.GetAt(1).name, std::string(510, 'n'));
    EXPECT_EQ(list.GetAt(1).text, std::string(254, 't'));
    EXPECT_EQ(list.GetAt(2).name, "B");
}

TEST(AttribList, FindByIdTakesTheFirstAndWritingReadsBack)
{
    CAttribList list;
    EXPECT_EQ(list.FindById(7), nullptr);
    // Two entries share id 7 with another between them: the lookup must give the earlier one, and
    // the file must keep both in order.
    list.AddEntry(7, "first", "x");
    list.AddEntry(-3, "neg", "y");
    list.AddEntry(7, "second", "z");
    ASSERT_NE(list.FindById(7), nullptr);
    EXPECT_EQ(list.FindById(7)->name, "first");
    EXPECT_EQ(list.FindById(8), nullptr);

    // The SDL writers look feature IDs up truncated toward zero.
    CPtList points;
    // Truncation makes -3.7 into -3 and 7.99 into 7, and both have entries. Rounding down or to
    // the nearest would look for -4 or 8, which have none.
    points.AddPoint(0, 0, -3.7f, 11, 0);
    points.AddPoint(0, 0, 7.99f, 11, 0);
    TempDir dir;
    {
        // The writer is closed and destroyed in this block before the file is read back.
        TextFileWriter f(dir.File("p.sdl"));
        WriteSdlPoints(points, f, &list, CExportMapping::Image(), 6);
        ASSERT_TRUE(f.Close());
    }
    std::ifstream in(dir.File("p.sdl"), std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "M, \"neg\", \"-3\", \"y\", 1\r\n0,0\r\nM, \"first\", \"7\", \"x\", 1\r\n0,0\r\n");

    const std::string path = dir.File("t.sda");
    ASSERT_TRUE(list.WriteSdaFile(path.c_str()));
    // A second, empty list is needed, as reading into the old one would append to it.
    CAttribList back;
    ASSERT_TRUE(back.ReadSdaFile(path.c_str()));
    EXPECT_EQ(Entries(back), Entries(list));
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
}
