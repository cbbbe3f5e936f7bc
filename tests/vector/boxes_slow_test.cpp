// Text blocks under many random edits: strings stay open, the stored record
// counts what it holds, and the archive and ".blk" file keep everything.
#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

#include "BoxTestSupport.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/Box.h"
#include "vector/ChainList.h"

// The tests live in the helpers' namespace, which keeps the helpers' short
// names out of the other files compiled with this one.
namespace boxtest {

TEST(BoxStress, RandomLinkAndRegroupOperationsKeepStringsOpen)
{
    // 2000 character-sized lines in words along text rows.
    CChainList lines;
    std::mt19937 rng(20);
    std::uniform_int_distribution<int> jitter(0, 2), wordLength(2, 9);
    int made = 0;
    for (int row = 0; made < 2000; row++) {
        int x = 5;
        while (x < 1900 && made < 2000) {
            const int n = wordLength(rng);
            for (int i = 0; i < n && made < 2000; i++, made++) {
                const int top = row * 30 + jitter(rng);
                CChain *c = lines.NewChain();
                c->m_width = 0;
                c->AddPoint(static_cast<float>(x), static_cast<float>(top + 10));
                c->AddPoint(static_cast<float>(x + 4), static_cast<float>(top));
                c->AddPoint(static_cast<float>(x + 8), static_cast<float>(top + 10));
                c->RecalcRect();
                x += 11;
            }
            x += 25;
        }
    }
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    CBoxList l;
    const int detected = l.DetectText(12, 14, lines);
    EXPECT_EQ(detected, 2000);
    ASSERT_EQ(CheckStrings(l), "");
    EXPECT_GT(l.GetCount() - static_cast<int>(Strings(l).size()), 1000); // mostly linked

    std::uniform_int_distribution<int> op(0, 999), coord(-20, 1950), rowOf(0, 200), pick(0, 1 << 30);
    const auto randomBlock = [&]() -> CBox * {
        if (l.IsEmpty())
            return nullptr;
        return *std::next(l.begin(), pick(rng) % l.GetCount());
    };
    for (int step = 0; step < 10000; step++) {
        const int kind = op(rng);
        if (kind < 350) {
            // Group or ungroup along a drawn segment, either way along a row.
            const int y = rowOf(rng) * 30 + 5;
            POINT p1 = P(coord(rng), y), p2 = P(coord(rng), y + jitter(rng) * 20);
            BoxView temp;
            l.CollectAlongLine(temp, p1, p2);
            if (kind < 200)
                LinkInOrder(temp);
            else
                UnlinkInOrder(temp);
        } else if (kind < 650) {
            // Any blocks of the list in any order.
            BoxView temp;
            std::unordered_set<CBox *> used;
            const int n = 2 + pick(rng) % 6;
            for (int i = 0; i < n; i++) {
                CBox *b = randomBlock();
                if (b && used.insert(b).second)
                    temp.Add(b);
            }
            if (kind < 550)
                LinkInOrder(temp);
            else
                UnlinkInOrder(temp);
        } else if (kind < 652) {
            // Whole-list passes are quadratic: a few of them.
            l.Regroup(static_cast<float>(pick(rng) % 30), pick(rng) % 2);
        } else if (kind < 653) {
            l.LinkByMeanWidth();
        } else if (kind < 750) {
            l.DeleteBox(randomBlock());
        } else if (kind < 800) {
            CBox *b = randomBlock();
            if (b)
                l.DetachAtPoint(b->GetCentre());
        } else if (kind < 830) {
            const POINT c = P(coord(rng), rowOf(rng) * 30);
            l.DeleteInRect(R(c.x, c.y, c.x + 15, c.y + 15));
        } else {
            const int x = coord(rng), y = rowOf(rng) * 30;
            l.AddBox(R(x, y, x + 1 + jitter(rng), y + 10), -1);
        }
        const std::string problem = CheckStrings(l);
        ASSERT_EQ(problem, "") << "after step " << step << " (operation " << kind << ")";
        // The stored count is the number of records that follow it.
        const std::vector<uint8_t> bytes = Store(l);
        ASSERT_EQ(StoredCount(bytes), l.GetCount()) << "after step " << step;
        ASSERT_EQ(bytes.size(), 4u + 4u + 1u + 4u + 22u * static_cast<size_t>(l.GetCount()));
    }

    // The project record and the ".blk" file keep blocks, rectangles and links.
    const std::vector<uint8_t> bytes = Store(l);
    CBoxList fromArchive;
    CArchive in(bytes);
    fromArchive.Serialize(in);
    EXPECT_TRUE(SameStrings(Strings(fromArchive), Strings(l)));
    EXPECT_EQ(fromArchive.GetCount(), l.GetCount());

    TempDir dir;
    const std::string path = dir.File("stress.blk");
    ASSERT_TRUE(l.WriteBlkFile(path.c_str()));
    CBoxList fromFile;
    ASSERT_TRUE(fromFile.ReadBlkFile(path.c_str()));
    EXPECT_TRUE(SameStrings(Strings(fromFile), Strings(l)));
    EXPECT_EQ(fromFile.GetCount(), l.GetCount());

    CZelDoc doc;
    const std::vector<std::vector<RECT>> strings = Strings(l);
    doc.Vectors().EditTextBlocks()->TakeAll(l);
    const std::string project = dir.File("stress.prj");
    ASSERT_TRUE(doc.Project().SaveProject(project.c_str()));
    CZelDoc reopened;
    ASSERT_TRUE(reopened.Project().ProjectReadArchive(project.c_str()));
    EXPECT_EQ(CheckStrings(reopened.Vectors().TextBlocks()), "");
    EXPECT_TRUE(SameStrings(Strings(reopened.Vectors().TextBlocks()), strings));
}

} // namespace boxtest
