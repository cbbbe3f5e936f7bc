// The owning list under the feature lists and its non-owning view. Under the
// address sanitizer a double delete or a leak fails these tests; the
// counting item below makes the same faults visible in a plain build.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vector/Layer.h"
#include "vector/LayerItems.h"
#include "platform/OwningList.h"

namespace {

// Only the int constructor raises alive, while each destruction lowers it. Build items through
// that constructor and hold them by pointer: an implicit copy would be destroyed without having
// been counted, and the total would come out too low.
struct Counted {
    static int alive;
    int value;
    explicit Counted(int v) : value(v) { alive++; }
    ~Counted() { alive--; }
};
int Counted::alive = 0;

// Copies the values in list order, so one vector comparison checks length, content and order
// together. Each item is dereferenced, so a null in the list would crash here.
std::vector<int> Values(const OwningList<Counted> &list)
{
    std::vector<int> out;
    for (const Counted *c : list)
        out.push_back(c->value);
    return out;
}

// Appends to what the list already holds. Each unique_ptr is a temporary, so the list is the sole
// owner as soon as AddTail returns.
void FillCounted(OwningList<Counted> &list, std::initializer_list<int> values)
{
    for (int v : values)
        list.AddTail(std::make_unique<Counted>(v));
}

// The count is checked after the test body has returned, when its local lists are already
// destroyed. A list kept as a fixture member would still hold its items in TearDown and fail the
// check.
class OwningListTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::alive = 0; }
    void TearDown() override { EXPECT_EQ(Counted::alive, 0) << "an item leaked or was deleted twice"; }
};

} // namespace

TEST_F(OwningListTest, OwnsAddsInsertsAndErases)
{
    OwningList<Counted> list;
    FillCounted(list, {2, 4});
    list.AddHead(std::make_unique<Counted>(1));
    // The list is 1, 2, 4 here, so inserting before the tail puts 3 between 2 and 4.
    list.InsertBefore(list.Find(list.GetTail()), std::make_unique<Counted>(3));
    // end() names no item to insert after; the new item goes to the tail.
    list.InsertAfter(list.end(), std::make_unique<Counted>(5));
    // A null item is refused: the result is end() and the list keeps its five items.
    EXPECT_EQ(list.AddTail(nullptr), list.end());
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Counted::alive, 5);

    Counted *three = *std::next(list.begin(), 2);
    EXPECT_EQ(list.IndexOf(three), 2);
    EXPECT_TRUE(list.Erase(three));
    // three now points to a deleted item and serves only as an address to look up; reading its
    // value from here on would be invalid.
    EXPECT_FALSE(list.Erase(three)); // gone: a second erase does nothing
    EXPECT_EQ(list.IndexOf(three), -1);
    EXPECT_EQ(list.Erase(list.end()), list.end());
    // The list is 1, 2, 4, 5 at this point, so 2 and 4 go and the result is the number erased.
    EXPECT_EQ(list.EraseIf([](const Counted *c) { return c->value % 2 == 0; }), 2);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 5}));
    EXPECT_EQ(Counted::alive, 2);
}

TEST_F(OwningListTest, DetachHandsOverAndReinsertKeepsTheItem)
{
    OwningList<Counted> a, b;
    FillCounted(a, {1, 2, 3});
    Counted *two = *std::next(a.begin());
    // Detach takes the item out of the list and passes ownership to taken, so the count stays at 3
    // while the list shrinks to two.
    std::unique_ptr<Counted> taken = a.Detach(two);
    ASSERT_EQ(taken.get(), two);
    EXPECT_EQ(a.Detach(a.end()), nullptr);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 3}));
    EXPECT_EQ(Counted::alive, 3); // detached, not deleted

    b.AddTail(std::move(taken));
    // The same address shows that the item itself moved and was not copied.
    EXPECT_EQ(b.GetHead(), two);
    // Ownership passes straight from b to a, and inserting after 1 restores the old order.
    a.InsertAfter(a.begin(), b.Detach(b.begin()));
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(b.IsEmpty());
}

TEST_F(OwningListTest, MovingBetweenListsKeepsOrder)
{
    OwningList<Counted> from, to;
    FillCounted(from, {1, 2, 3, 4, 5, 6});
    FillCounted(to, {10});
    EXPECT_EQ(from.MoveIf(to, [](const Counted *c) { return c->value % 2 == 0; }), 3);
    // A list given as its own target moves nothing, even though the predicate accepts each item.
    EXPECT_EQ(from.MoveIf(from, [](const Counted *) { return true; }), 0);
    EXPECT_EQ(Values(from), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(Values(to), (std::vector<int>{10, 2, 4, 6}));
    to.TakeAll(from);
    // Taking from itself must leave the list whole; the order checked below would show lost or
    // repeated items.
    to.TakeAll(to);
    EXPECT_TRUE(from.IsEmpty());
    EXPECT_EQ(Values(to), (std::vector<int>{10, 2, 4, 6, 1, 3, 5}));
    // Positions stay valid across moves of other items.
    auto pos = to.Find(to.GetTail());
    to.Erase(to.begin());
    EXPECT_EQ((*pos)->value, 5);
}

TEST_F(OwningListTest, ViewNeverDeletes)
{
    auto owner = std::make_unique<OwningList<Counted>>();
    FillCounted(*owner, {1, 2, 3});
    {
        ListView<Counted> view;
        view.AddAll(*owner);
        view.Add(owner->GetHead()); // a view may name an item twice
        view.Add(nullptr);
        EXPECT_EQ(view.GetCount(), 4);
        EXPECT_EQ(view.GetAt(3), owner->GetHead());
        EXPECT_EQ(view.GetAt(4), nullptr);
        EXPECT_EQ(view.GetAt(-1), nullptr);
        // Remove drops just the first mention. The view goes from 1, 2, 3, 1 to 2, 3, 1, so the
        // head is 2 and Contains still finds the item.
        view.Remove(owner->GetHead());
        EXPECT_EQ(view.GetHead()->value, 2);
        EXPECT_TRUE(view.Contains(owner->GetHead()));
        view.Clear();
        EXPECT_TRUE(view.IsEmpty());
        // The view is filled again so that it is destroyed while naming items, which is the case
        // under test.
        view.AddAll(*owner);
    } // the view goes: the items stay
    EXPECT_EQ(Counted::alive, 3);
    EXPECT_EQ(Values(*owner), (std::vector<int>{1, 2, 3}));
    owner.reset();
}

TEST(LayerItems, VisibilityMovesByLayerAndKeepsOrder)
{
    CLayerList layers;
    const int shownId = layers.GetOrAddLayerId("shown");
    const int hiddenId = layers.GetOrAddLayerId("hidden");
    ASSERT_NE(shownId, hiddenId);
    // Clears just the kOn bit and leaves the layer's other flags as they are.
    layers.FindLayerById(hiddenId)->m_flags &= ~CLayer::kOn;

    CPtList shown, hidden;
    for (int i = 0; i < 6; i++)
        shown.AddPoint(static_cast<float>(i), 0, 0, 1, 0)->layer = i % 2 ? hiddenId : shownId;
    ApplyLayerVisibilityTo(shown, hidden, layers);
    auto xs = [](const CPtList &l) {
        std::vector<float> v;
        for (const PtItem *p : l)
            v.push_back(p->x);
        return v;
    };
    EXPECT_EQ(xs(shown), (std::vector<float>{0, 2, 4}));
    EXPECT_EQ(xs(hidden), (std::vector<float>{1, 3, 5}));

    layers.FindLayerById(hiddenId)->m_flags |= CLayer::kOn;
    ApplyLayerVisibilityTo(shown, hidden, layers);
    // Items that come back are appended behind those still shown, so order holds within each group
    // but the original interleaving is not restored.
    EXPECT_EQ(xs(shown), (std::vector<float>{0, 2, 4, 1, 3, 5}));
    EXPECT_TRUE(hidden.IsEmpty());

    // On a layer the table lacks, a note stays where it is while a point
    // follows the first layer.
    layers.GetAt(0).m_flags &= ~CLayer::kOn;
    CNoteList notes, hiddenNotes;
    notes.AddNote(RECT{0, 0, 1, 1}, "n")->m_layer = 999;
    ApplyLayerVisibilityTo(notes, hiddenNotes, layers);
    // The first layer is off, which makes the two rules differ visibly: the note stays, while the
    // point below is hidden along with that layer.
    EXPECT_EQ(notes.GetCount(), 1);
    CPtList lost, lostHidden;
    lost.AddPoint(0, 0, 0, 1, 0)->layer = 999;
    ApplyLayerVisibilityTo(lost, lostHidden, layers);
    EXPECT_EQ(lostHidden.GetCount(), 1);
    layers.GetAt(0).m_flags |= CLayer::kOn;

    EraseLayerItems(shown, hiddenId);
    // The hidden layer is on again by now, so the points 1, 3 and 5 are removed by their layer ID,
    // not by their visibility.
    EXPECT_EQ(xs(shown), (std::vector<float>{0, 2, 4}));
}
