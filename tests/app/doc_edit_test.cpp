// How an edit scope of the document ends: its kind says whether it counts
// the document's change; whether the part is modified follows from what the
// part holds against what was saved, whatever the edit's kind and however
// the data were changed (through the list, or through a pointer into it).
#include <gtest/gtest.h>

#include <vector>

#include "app/ZelDoc.h"
#include "support/TestImages.h"

namespace {

enum class Edit { Nothing, Field, FieldPutBack, ListOperation };

struct ScopeCase {
    const char *name;
    DocEditKind kind;
    Edit edit;
    bool modified;
    bool counted;
};

} // namespace

TEST(DocEdit, TheKindDecidesTheCountAndTheDataDecideModified)
{
    const std::vector<ScopeCase> cases = {
        {"counted, nothing changed", DocEditCount::Counted, Edit::Nothing, false, true},
        {"not counted, nothing changed", DocEditCount::NotCounted, Edit::Nothing, false, false},
        {"the tool's edit, nothing changed", kToolUndoEdit, Edit::Nothing, false, false},
        {"a field written through a pointer", kToolUndoEdit, Edit::Field, true, false},
        {"a field written, counted", DocEditCount::Counted, Edit::Field, true, true},
        {"a field written and put back", kToolUndoEdit, Edit::FieldPutBack, false, false},
        {"the list's own operation", DocEditCount::NotCounted, Edit::ListOperation, true, false},
    };
    for (const ScopeCase &c : cases) {
        CZelDoc doc;
        CChain *line = doc.Vectors().EditLines(DocEditCount::NotCounted)->NewChain();
        line->AddPoint(1, 1);
        doc.Project().NoteSaved(); // as a saved project leaves it
        ASSERT_FALSE(doc.Project().IsProjectModified()) << c.name;
        const unsigned long long count = doc.GetChangeMark().all;
        {
            auto lines = doc.Vectors().EditLines(c.kind);
            switch (c.edit) {
            case Edit::Nothing: break;
            case Edit::Field: line->m_id = 5.0f; break;
            case Edit::FieldPutBack:
                line->m_id = 5.0f;
                line->m_id = 0.0f;
                break;
            case Edit::ListOperation: lines->DeleteChain(line); break;
            }
        }
        EXPECT_EQ(doc.Project().IsProjectModified() != FALSE, c.modified) << c.name;
        EXPECT_EQ(doc.GetChangeMark().all != count, c.counted) << c.name;
    }
}

TEST(DocEdit, NewPixelsMarkTheImageAndAnEditAloneDoesNot)
{
    CZelDoc doc;
    {
        const auto image = doc.Raster().EditImage();
    }
    EXPECT_FALSE(doc.IsImageModified()) << "an edit says nothing of its own";
    CRasterImage scan; // pixels no file holds
    scan.CopyFrom(*MakeImage(4, 3), TRUE, TRUE);
    ASSERT_EQ(doc.Raster().Apply(CImageOp::ReplaceImage(scan)), 1);
    EXPECT_TRUE(doc.IsImageModified());
}
