// How an edit scope of the document ends: whether it marks its part changed
// (what the question before closing asks of the parts) and whether it
// counts the document's change, by its kind and by what the edit says
// before it ends.
#include <gtest/gtest.h>

#include <vector>

#include "app/ZelDoc.h"

namespace {

enum class Ending { AsMade, LeftUnchanged, GivenBack };

struct ScopeCase {
    const char *name;
    DocEditKind kind;
    BOOL markedBefore;
    Ending ending;
    BOOL markedAfter;
    bool counted;
};

} // namespace

TEST(DocEdit, TheKindAndTheEndingDecideTheMarkAndTheCount)
{
    const std::vector<ScopeCase> cases = {
        {"counted", DocEditCount::Counted, FALSE, Ending::AsMade, FALSE, true},
        {"not counted", DocEditCount::NotCounted, FALSE, Ending::AsMade, FALSE, false},
        {"a change", DocEditCount::Change, FALSE, Ending::AsMade, TRUE, true},
        {"a change not counted", DocEditCount::ChangeNotCounted, FALSE, Ending::AsMade, TRUE, false},
        {"the tool's own read", kToolUndoEdit, FALSE, Ending::AsMade, FALSE, false},
        {"the tool's change", kToolChange, FALSE, Ending::AsMade, TRUE, false},
        {"a change left as it was", DocEditCount::Change, FALSE, Ending::LeftUnchanged, FALSE, true},
        {"a tool's change left as it was", kToolChange, FALSE, Ending::LeftUnchanged, FALSE, false},
        // Unchanged marks nothing, and takes no earlier mark away.
        {"a change left as it was, marked before", DocEditCount::Change, TRUE, Ending::LeftUnchanged, TRUE, true},
        // Given back: the mark the part had when the edit began, whatever
        // its own edits marked meanwhile.
        {"a change given back", DocEditCount::ChangeNotCounted, FALSE, Ending::GivenBack, FALSE, false},
        {"a change given back, marked before", DocEditCount::ChangeNotCounted, TRUE, Ending::GivenBack, TRUE, false},
        {"a read given back", DocEditCount::NotCounted, FALSE, Ending::GivenBack, FALSE, false},
    };
    for (const ScopeCase &c : cases) {
        CZelDoc doc;
        CChain *line = doc.Vectors().EditLines(DocEditCount::NotCounted)->NewChain();
        doc.Vectors().EditLines(DocEditCount::NotCounted)->SetModified(c.markedBefore);
        const unsigned long long count = doc.GetChangeMark().all;
        {
            auto lines = doc.Vectors().EditLines(c.kind);
            if (c.ending == Ending::AsMade) {
                line->m_id = 5.0f; // marks nothing itself
            } else if (c.ending == Ending::LeftUnchanged) {
                lines.LeftUnchanged();
            } else {
                lines->DeleteChain(line); // the list's own edit marks it, as an Apply's would
                lines.GivenBack();
            }
        }
        EXPECT_EQ(doc.Vectors().Lines().IsModified(), c.markedAfter) << c.name;
        EXPECT_EQ(doc.GetChangeMark().all != count, c.counted) << c.name;
    }
}

TEST(DocEdit, AChangeOfTheImageMarksTheImage)
{
    CZelDoc doc;
    {
        const auto image = doc.Raster().EditImage(DocEditCount::Change);
    }
    EXPECT_TRUE(doc.IsImageModified());
    doc.SetImageModified(FALSE);
    {
        auto image = doc.Raster().EditImage(DocEditCount::Change);
        image.LeftUnchanged();
    }
    EXPECT_FALSE(doc.IsImageModified());
    {
        const auto image = doc.Raster().EditImage();
    }
    EXPECT_FALSE(doc.IsImageModified()) << "a counted edit marks nothing";
}
