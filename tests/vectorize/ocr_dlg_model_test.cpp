// The "OCR Signature " dialog's model: what the list shows, and what Delete,
// Load, Save and Close do to the training set and to the list.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vectorize/CharRecog.h"
#include "vectorize/OcrDlgModel.h"

namespace {

// A character with a 2 x 2 grid, one cell set.
void AddChar(CCharList &set, int code)
{
    CChar *c = set.NewChar();
    c->m_code = code;
    c->SetGrid(set.m_gridWidth, set.m_gridHeight);
    c->m_cells[0] = 1;
}

CCharList &SetOf(CCharList &set, std::initializer_list<int> codes, const char *description)
{
    set.m_gridWidth = set.m_gridHeight = 2;
    for (int code : codes)
        AddChar(set, code);
    set.m_description = description;
    return set;
}

std::vector<std::string> EntriesOf(std::initializer_list<const char *> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

class OcrDlgModelTest : public ::testing::Test {
protected:
    RecordingUiServices ui;
    ScopedUi scoped{ui};
    TempDir dir;
    CCharList set;
};

} // namespace

TEST(OcrDlgModelEntries, EveryCodeShowsAsTheCharacterOfItsLowByte)
{
    const struct {
        int code;
        std::string text;
    } cases[] = {{'A', "A"},         {0x141, "A"},          {-191, "A"}, // -191 is 0x...FF41
                 {-1, "\xFF"},       {255, "\xFF"},         {0x10030, "0"},
                 {0, std::string(1, '\0')}};
    for (const auto &c : cases)
        EXPECT_EQ(COcrDlgModel::EntryText(c.code), c.text) << c.code;
}

TEST_F(OcrDlgModelTest, OpensOnTheSetsCharactersAndNotes)
{
    COcrDlgModel model(SetOf(set, {'x', 'y', 0x17A}, "street names"));
    EXPECT_EQ(model.Entries(), EntriesOf({"x", "y", "z"}));
    EXPECT_EQ(model.Notes(), "street names");
}

TEST_F(OcrDlgModelTest, DeleteNeedsASelectedCharacter)
{
    COcrDlgModel model(SetOf(set, {'a', 'b', 'c'}, ""));
    // No selection, and a selection past the set's end (the set shrank).
    for (int selected : {-1, 3, 7}) {
        EXPECT_FALSE(model.Delete(selected)) << selected;
        EXPECT_EQ(ui.Messages().back(), "Please select one character to delete.");
    }
    EXPECT_EQ(set.GetCount(), 3);
    EXPECT_EQ(model.Entries(), EntriesOf({"a", "b", "c"}));

    EXPECT_TRUE(model.Delete(1));
    EXPECT_EQ(model.Entries(), EntriesOf({"a", "c"}));
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetAt(1)->m_code, 'c');
    EXPECT_EQ(ui.Messages().size(), 3u);
}

TEST_F(OcrDlgModelTest, LoadShowsExactlyTheNewSet)
{
    CCharList other;
    ASSERT_TRUE(SetOf(other, {'7', '8'}, "digits").WriteOcrFile(dir.File("digits.ocr").c_str()));
    COcrDlgModel model(SetOf(set, {'a', 'b', 'c'}, "letters"));
    // The chooser's name without an extension gets ".ocr".
    ui.fileNames.push_back(dir.File("digits"));
    EXPECT_TRUE(model.Load());
    EXPECT_EQ(model.Entries(), EntriesOf({"7", "8"}));
    EXPECT_EQ(model.Notes(), "digits");
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.m_path, dir.File("digits.ocr"));
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(OcrDlgModelTest, LoadRefreshesFromTheSetWhateverHappens)
{
    COcrDlgModel model(SetOf(set, {'a'}, "old notes"));
    // The set changed behind the dialog's back; a cancelled chooser still
    // shows the set as it is.
    AddChar(set, 'b');
    set.m_description = "new notes";
    EXPECT_FALSE(model.Load());
    EXPECT_EQ(model.Entries(), EntriesOf({"a", "b"}));
    EXPECT_EQ(model.Notes(), "new notes");
    EXPECT_TRUE(ui.Messages().empty());

    // A file that is no character set: the reader's message, then the dialog's.
    std::ofstream(dir.File("bad.ocr")) << "NOT AN OCR FILE\n";
    AddChar(set, 'c');
    ui.fileNames.push_back(dir.File("bad.ocr"));
    EXPECT_FALSE(model.Load());
    EXPECT_EQ(ui.Messages(), EntriesOf({"Invalid OCR file.", "Can not load OCR file."}));
    EXPECT_EQ(ui.events.back().icon, MsgIcon::Error);
    EXPECT_EQ(model.Entries().size(), static_cast<size_t>(set.GetCount()));
    EXPECT_EQ(model.Notes(), set.m_description);
}

TEST_F(OcrDlgModelTest, SaveTakesTheNotesIntoTheFileAndCloseKeepsThem)
{
    COcrDlgModel model(SetOf(set, {'q'}, "before"));
    // Cancelled: the notes stay out of the set.
    EXPECT_FALSE(model.Save("edited"));
    EXPECT_EQ(set.m_description, "before");

    ui.fileNames.push_back(dir.File("set.ocr"));
    EXPECT_TRUE(model.Save("edited"));
    EXPECT_EQ(set.m_description, "edited");
    EXPECT_EQ(ReadFileBytes(dir.File("set.ocr")).substr(0, 21), "ZEL OCR FILE\r\nedited\r");

    // The edit holds 255 characters; Save takes 254 of them, Close all.
    const std::string full(255, 'n');
    ui.fileNames.push_back(dir.File("set.ocr"));
    EXPECT_TRUE(model.Save(full));
    EXPECT_EQ(set.m_description.size(), 254u);
    model.Close(full + "more");
    EXPECT_EQ(set.m_description, full);

    // A folder that does not exist: the writer's message, then the dialog's.
    ui.fileNames.push_back(dir.File("missing/set.ocr"));
    EXPECT_FALSE(model.Save("x"));
    EXPECT_EQ(ui.Messages(), EntriesOf({"Error saving OCR file.", "Can not save OCR file."}));
}
