// Layers: the record, the table and its lookups, widths, the archive and
// the text layer file.
#include <gtest/gtest.h>

#include "VectorTestSupport.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/Layer.h"

namespace {

std::string Fixture(const char *name)
{
    return std::string(ZEL_TEST_DATA) + "/vector/" + name;
}

std::vector<int> LayerIds(const CLayerList &t)
{
    std::vector<int> ids;
    for (int i = 0; i < t.GetCount(); i++)
        ids.push_back(t.GetAt(i).m_id);
    return ids;
}

// Builds a table with chosen IDs, repeats included, by writing an archive and loading it, since
// AddNewLayer picks the ID itself. With no IDs the count is 0, and the load leaves the default
// layer, so the result holds one layer and is not empty.
CLayerList TableWithIds(std::initializer_list<int> ids)
{
    CLayerList t;
    t.RemoveAll();
    CArchive out;
    // The layout must match what CLayerList::Serialize reads: a 32-bit count, then the layer
    // records.
    out << static_cast<int32_t>(ids.size());
    for (int id : ids) {
        CLayer l;
        l.m_id = id;
        l.m_name = "L" + std::to_string(id);
        l.Serialize(out);
    }
    CArchive in(out.GetBuffer());
    t.Serialize(in);
    return t;
}

} // namespace

TEST(Layer, FreshTableAndNewLayers)
{
    CLayerList t;
    ASSERT_EQ(t.GetCount(), 1);
    const CLayer &d = t.GetAt(0);
    EXPECT_EQ(d.m_id, 0);
    EXPECT_EQ(d.m_name, "0");
    EXPECT_TRUE(d.IsOn());
    EXPECT_TRUE(d.IsCurrent());
    EXPECT_FALSE(d.IsLocked());
    EXPECT_EQ(d.m_width, 1);
    EXPECT_EQ(d.m_hatch, 0);
    EXPECT_EQ(d.m_style, 0);
    EXPECT_EQ(d.m_color, 0x00FF00u);
    EXPECT_TRUE(d.IsDefault());

    // The new layer takes the free ID 1, and both its name "Layer1" and its red palette colour
    // follow from that ID. It is visible but does not become the current layer.
    CLayer *l = t.AddNewLayer();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->m_id, 1);
    EXPECT_EQ(l->m_name, "Layer1");
    EXPECT_EQ(l->m_color, 0x0000FFu); // red
    EXPECT_EQ(l->m_flags, CLayer::kOn);

    const COLORREF palette[] = {0x00FF00, 0x0000FF, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    // Negative IDs wrap round the six colours too. In C++ -1 % 6 is -1, so 6 is added before the
    // second remainder: -1 gives entry 5, 0xFFFF00.
    for (int id = -13; id <= 13; id++)
        EXPECT_EQ(LayerPaletteColor(id), palette[((id % 6) + 6) % 6]) << id;

    // A layer made on its own has other defaults than the table's layer "0": its green is
    // 0x00FA00, not 0x00FF00.
    CLayer plain;
    EXPECT_EQ(plain.m_color, 0x00FA00u);
    EXPECT_EQ(plain.m_name, "No Title");
}

TEST(Layer, NextFreeId)
{
    // The results fit a search that starts at the number of layers and goes up to the first unused
    // ID. {0, 5} has two layers and 2 is free, so the gap at 1 is not filled; {2, 3} starts at 2
    // and passes 3 to reach 4.
    EXPECT_EQ(TableWithIds({0, 1, 2}).GetNextFreeId(), 3);
    EXPECT_EQ(TableWithIds({0, 5}).GetNextFreeId(), 2);
    EXPECT_EQ(TableWithIds({2, 3}).GetNextFreeId(), 4);
    EXPECT_EQ(TableWithIds({3, 3, 5}).GetNextFreeId(), 4);

    CLayerList dup = TableWithIds({0, 3, 3, 1});
    dup.MakeIdsUnique();
    // The first layer with ID 3 keeps it and the later one moves to 4; the order of the table does
    // not change.
    EXPECT_EQ(LayerIds(dup), (std::vector<int>{0, 3, 4, 1}));
}

TEST(Layer, Lookups)
{
    CLayerList t;
    t.AddNewLayer()->m_name = "Roads";
    CLayer *water = t.AddNewLayer();
    water->m_name = "Water";
    water->m_color = 0x123456;
    water->SetLocked(TRUE);

    // Names match without regard to case. A missing name gives ID 0, which is also the ID of layer
    // "0", so HasLayerName is needed to tell the two apart.
    struct Case {
        const char *name;
        BOOL has;
        int id;
    } cases[] = {{"roads", TRUE, 1}, {"WATER", TRUE, 2}, {"0", TRUE, 0}, {"Rivers", FALSE, 0}, {"", FALSE, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(t.HasLayerName(c.name), c.has) << c.name;
        EXPECT_EQ(t.GetLayerIdByName(c.name), c.id) << c.name;
        CLayer *found = t.FindLayerByName(c.name);
        if (c.has)
            ASSERT_NE(found, nullptr) << c.name;
        else
            EXPECT_EQ(found, nullptr) << c.name; // no fallback to the first layer
    }

    EXPECT_EQ(t.FindLayerById(2), water);
    EXPECT_EQ(t.FindLayerById(77), &t.GetAt(0)); // the first layer
    EXPECT_EQ(t.GetLayerColor(2), 0x123456u);
    // Colour follows the same fallback to the first layer as FindLayerById, but the name of an
    // unknown ID is "Default", not the first layer's name.
    EXPECT_EQ(t.GetLayerColor(77), 0x00FF00u);
    std::string name;
    t.GetLayerName(name, 2);
    EXPECT_EQ(name, "Water");
    t.GetLayerName(name, 77);
    EXPECT_EQ(name, "Default");
    std::vector<int> locked{9};
    // Locked IDs are added after what the vector already holds, and the return value counts the
    // added ones: 1 here, although the vector ends with two entries.
    EXPECT_EQ(t.GetLockedLayerIds(locked), 1);
    EXPECT_EQ(locked, (std::vector<int>{9, 2}));

    EXPECT_EQ(t.GetOrAddLayerId("ROADS"), 1);
    // A name not in the table gets a new layer at the end, with the next free ID; "ROADS" above
    // found the existing layer instead.
    EXPECT_EQ(t.GetOrAddLayerId("Rivers"), 3);
    EXPECT_EQ(t.GetAt(3).m_name, "Rivers");

    CLayerList empty;
    // RemoveAll takes the default layer as well, so lookups by ID lose their fallback and return
    // null, while the colour and name queries still answer with green and "Default".
    empty.RemoveAll();
    EXPECT_EQ(empty.FindLayerById(0), nullptr);
    EXPECT_EQ(empty.FindLayerByName("0"), nullptr);
    EXPECT_EQ(empty.GetCurrentLayer(), nullptr);
    EXPECT_EQ(empty.GetLayerColor(0), 0x00FF00u);
    empty.GetLayerName(name, 0);
    EXPECT_EQ(name, "Default");
}

TEST(Layer, FlagsAndCurrentLayer)
{
    CLayerList t;
    t.AddNewLayer()->m_name = "A";
    t.AddNewLayer()->m_name = "B";
    std::string name;
    ASSERT_TRUE(t.GetCurrentLayerName(name));
    EXPECT_EQ(name, "0");

    // Hidden beforehand, so that the checks below can show that making a layer current also turns
    // it on.
    t.GetAt(2).SetOn(FALSE);
    t.SetCurrentLayer("b");
    EXPECT_EQ(t.GetCurrentLayerId(), 2);
    EXPECT_TRUE(t.GetAt(2).IsOn()); // made visible
    EXPECT_FALSE(t.GetAt(0).IsCurrent());

    t.GetAt(2).SetOn(FALSE); // hiding the current layer leaves no layer current
    EXPECT_FALSE(t.GetAt(2).IsCurrent());
    EXPECT_EQ(t.GetCurrentLayer(), nullptr);
    // With no current layer the ID is 0, the same as for layer "0". Callers that need the
    // difference must test GetCurrentLayer for null.
    EXPECT_EQ(t.GetCurrentLayerId(), 0);
    EXPECT_FALSE(t.GetCurrentLayerName(name));

    t.SetCurrentLayer("A");
    // An unknown name still clears the current flag from "A", so the table is left without a
    // current layer.
    t.SetCurrentLayer("nobody");
    EXPECT_EQ(t.GetCurrentLayer(), nullptr);

    CLayer l;
    l.m_flags = 0;
    l.SetLocked(TRUE);
    l.SetCurrent(TRUE);
    // The setters change their own bit and leave the others alone.
    EXPECT_EQ(l.m_flags, CLayer::kLocked | CLayer::kCurrent);
    l.SetLocked(FALSE);
    EXPECT_EQ(l.m_flags, CLayer::kCurrent);
}

TEST(Layer, Deletion)
{
    CLayerList t;
    t.AddNewLayer()->m_name = "Roads";
    t.AddNewLayer()->m_name = "Roads";
    t.SetCurrentLayer("Roads"); // the first "Roads" (id 1)

    // Layer "0" is refused by name and by ID even though another layer is current here.
    EXPECT_FALSE(t.DeleteLayerByName("0"));
    EXPECT_FALSE(t.DeleteLayerById(0));
    // The search passes over the current layer with ID 1 and removes the one with ID 2, so a name
    // held twice can still be deleted once.
    EXPECT_TRUE(t.DeleteLayerByName("ROADS")); // the second, non-current one
    EXPECT_EQ(LayerIds(t), (std::vector<int>{0, 1}));
    EXPECT_FALSE(t.DeleteLayerByName("Roads")); // only the current one is left
    EXPECT_FALSE(t.DeleteLayerById(1));
    EXPECT_FALSE(t.DeleteLayerById(42));
    // Layer 1 was protected by being current; moving that state to "0" makes it deletable.
    t.SetCurrentLayer("0");
    EXPECT_TRUE(t.DeleteLayerById(1));
    EXPECT_EQ(t.GetCount(), 1);
}

TEST(Layer, ColoursAndNames)
{
    // A channel counts as lit from 50 upwards: 49 beside 200 is ignored and gives green, while 50
    // alone already gives red. The function returns the code and fills in the name.
    struct Case {
        COLORREF c;
        const char *name;
        int code;
    } cases[] = {
        {RGB(0, 0, 0), "black", 1},       {RGB(255, 255, 255), "white", 8}, {RGB(49, 200, 49), "green", 3},
        {RGB(50, 0, 0), "red", 2},        {RGB(0, 0, 50), "blue", 4},       {RGB(50, 50, 0), "yellow", 5},
        {RGB(200, 0, 200), "magenta", 6}, {RGB(0, 99, 99), "cyan", 7},
    };
    for (const Case &c : cases) {
        std::string name;
        EXPECT_EQ(ColorToName(c.c, name), c.code);
        EXPECT_EQ(name, c.name);
    }

    // White means all three channels above 250. Layers 0 and 2 qualify and get the palette colour
    // of their ID, green and blue; layer 1 has a red channel of exactly 250 and stays.
    CLayerList t = TableWithIds({0, 1, 2});
    t.GetAt(0).m_color = RGB(251, 251, 251);
    t.GetAt(1).m_color = RGB(250, 255, 255);
    t.GetAt(2).m_color = RGB(255, 255, 255);
    t.ReplaceWhiteColors();
    EXPECT_EQ(t.GetAt(0).m_color, 0x00FF00u);
    EXPECT_EQ(t.GetAt(1).m_color, RGB(250, 255, 255));
    EXPECT_EQ(t.GetAt(2).m_color, 0xFF0000u);
}

TEST(Layer, Widths)
{
    // Lengths are converted to the document's unit, multiplied by its resolution and rounded. 0.5
    // cm at 300 per inch is 0.5 / 2.54 * 300 = 59.06, so 59, and 2 mm is 23.6, so 24. Results
    // below one pixel become 1, and 1e30 is held at INT32_MAX instead of overflowing.
    struct Case {
        float width;
        const char *unit, *doc;
        float resolution;
        int pixels;
    } cases[] = {
        {0.5f, "CENT", "Inch", 300, 59},     {2, "MM", "Centimeter", 100, 20}, {0.001f, "INCH", "Inch", 100, 1},
        {3, "PIXEL", "Centimeter", 100, 3},  {1, "CENT", "Centimeter", 100, 1}, // not equal: no resolution
        {1, "inch", "Centimeter", 2, 5},     {2, "MM", "Inch", 300, 24},       {4, "Inch", "INCH", 0, 4},
        {1e30f, "PIXEL", "Inch", 300, INT32_MAX},
    };
    for (const Case &c : cases) {
        CLayer l;
        l.SetWidthFromUnits(c.resolution, c.width, c.unit, c.doc);
        EXPECT_EQ(l.m_width, c.pixels) << c.width << " " << c.unit << " in " << c.doc;
    }

    CLayer l;
    l.m_width = 30;
    // 30 pixels at 300 per inch are 0.1 inch. A resolution of 0, or a unit not recognised as a
    // length, gives back the pixel count.
    EXPECT_FLOAT_EQ(l.GetWidthInUnits(300, "Inch"), 0.1f);
    EXPECT_FLOAT_EQ(l.GetWidthInUnits(0, "Centimeter"), 30.0f);
    EXPECT_FLOAT_EQ(l.GetWidthInUnits(300, "Pixel"), 30.0f);
    EXPECT_FLOAT_EQ(l.GetWidthInUnits(300, "INCH"), 30.0f); // case-sensitive
    l.SetWidthFromDisplayUnits(300, 0.1f, "Inch");
    EXPECT_EQ(l.m_width, 30);
    // A width of 0.2 pixels is raised to 1, as a layer's width does not fall below one pixel here.
    l.SetWidthFromDisplayUnits(300, 0.2f, "Pixel");
    EXPECT_EQ(l.m_width, 1);
}

TEST(Layer, ArchiveRoundTripAndLoading)
{
    CLayerList t;
    CLayer *l = t.AddNewLayer();
    l->m_name = "Water";
    l->m_flags = CLayer::kOn | CLayer::kLocked;
    l->m_width = 3;
    l->m_hatch = 6;
    l->m_style = 2;
    l->m_color = 0xABCDEF;
    CArchive out;
    t.Serialize(out);
    std::vector<uint8_t> expected;
    AppendLE<int32_t>(expected, 2);
    // A record is ID, flags, width, hatch, style and colour as 32-bit values, then a length byte
    // and the name. Flags 3 mean on and current, and the 5 below means on and locked.
    for (int32_t v : {0, 3, 1, 0, 0, 0x00FF00})
        AppendLE<int32_t>(expected, v);
    expected.push_back(1);
    expected.push_back('0');
    for (int32_t v : {1, 5, 3, 6, 2, 0xABCDEF})
        AppendLE<int32_t>(expected, v);
    expected.push_back(5);
    for (char c : std::string("Water"))
        expected.push_back(static_cast<uint8_t>(c));
    ASSERT_EQ(out.GetBuffer(), expected);

    // This table starts with the default layer. Ending with two layers shows that loading replaces
    // the table and does not append, unlike the ID colour ranges.
    CLayerList back = TableWithIds({});
    CArchive in(expected);
    back.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetAt(1).m_name, "Water");
    EXPECT_EQ(back.GetAt(1).m_flags, CLayer::kOn | CLayer::kLocked);
    EXPECT_EQ(back.GetAt(1).m_hatch, 6);
    EXPECT_EQ(back.GetAt(1).m_color, 0xABCDEFu);

    // A table without the default layer loads as it is.
    CLayerList noDefault = TableWithIds({4, 7});
    EXPECT_EQ(LayerIds(noDefault), (std::vector<int>{4, 7}));
    EXPECT_FALSE(noDefault.HasLayerName("0"));

    // An empty or negative count leaves the default layer.
    for (int32_t count : {0, -3}) {
        std::vector<uint8_t> bytes;
        AppendLE<int32_t>(bytes, count);
        CLayerList e = TableWithIds({4, 7});
        CArchive ein(bytes);
        e.Serialize(ein);
        ASSERT_EQ(e.GetCount(), 1) << count;
        EXPECT_EQ(e.GetAt(0).m_name, "0");
        EXPECT_TRUE(e.GetAt(0).IsCurrent());
        EXPECT_TRUE(e.GetAt(0).IsOn());
    }

    // A damaged record throws and leaves the table as it was.
    for (size_t cut = 0; cut < expected.size(); cut++) {
        CLayerList keep = TableWithIds({4, 7});
        CArchive din(std::vector<uint8_t>(expected.begin(), expected.begin() + cut));
        EXPECT_THROW(keep.Serialize(din), CArchiveException) << cut;
        EXPECT_EQ(LayerIds(keep), (std::vector<int>{4, 7})) << cut;
    }
    std::vector<uint8_t> huge;
    // A huge count with no records behind it must end in an archive error, with the two loaded
    // layers still in place.
    AppendLE<int32_t>(huge, 0x7FFFFFFF);
    CArchive hin(huge);
    EXPECT_THROW(back.Serialize(hin), CArchiveException);
    EXPECT_EQ(back.GetCount(), 2);
}

TEST(Layer, TextLayerFile)
{
    CLayerList t = TableWithIds({4, 7});
    // The file replaces layers 4 and 7, and the new IDs run from 0 with the default layer first.
    // The resolution and unit passed here serve to turn the file's widths into pixels.
    ASSERT_TRUE(t.ReadLayerTextFile(Fixture("mixed.lay"), 300.0f, "Inch"));
    struct Expect {
        int id;
        const char *name;
        COLORREF color;
        int width;
    } expected[] = {
        {0, "0", 0x00FF00, 1},          {1, "Roads", 0x0000FF, 59}, {2, "Rivers", 0xFF0000, 24},
        {3, "Contours", 0x008000, 1},   {4, "Text", 0xFF002C, 3},
    };
    ASSERT_EQ(t.GetCount(), 5); // the bad lines count towards the six; the line after them is not read
    for (int i = 0; i < 5; i++) {
        const CLayer &l = t.GetAt(i);
        EXPECT_EQ(l.m_id, expected[i].id) << i;
        EXPECT_EQ(l.m_name, expected[i].name) << i;
        EXPECT_EQ(l.m_color, expected[i].color) << i;
        EXPECT_EQ(l.m_width, expected[i].width) << i;
        EXPECT_EQ(l.m_flags, i == 0 ? (CLayer::kOn | CLayer::kCurrent) : CLayer::kOn) << i;
    }

    // Files that are not of the text form leave the table as it was.
    TempDir dir;
    // Binary mode keeps the line ends exactly as given. The full path is returned so that a call
    // can stand directly in the list below.
    auto write = [&dir](const char *name, const char *text) {
        FILE *f = std::fopen(dir.File(name).c_str(), "wb");
        std::fputs(text, f);
        std::fclose(f);
        return dir.File(name);
    };
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // Among these are a missing count, an overlong first word, a count that does not fit in 32
    // bits and an empty file. Each must be refused before the table is touched.
    const std::string bad[] = {
        Fixture("no_layers_word.lay"),
        write("nocount.lay", "LAYERS\r\nRoads 1 2 3 1 PIXEL\r\n"),
        write("longword.lay", "LAYERSLAYERSLAYERSLAYERSLAYERSLAYERS 2\nRoads 1 2 3 1 PIXEL\n"),
        write("hugecount.lay", "layers 99999999999\nRoads 1 2 3 1 PIXEL\n"),
        write("empty.lay", ""),
        write("archive.lay", "\x01\x00\x00\x00\x00\x00\x00\x00"),
    };
    for (const std::string &path : bad) {
        CLayerList keep = TableWithIds({4, 7});
        EXPECT_FALSE(keep.ReadLayerTextFile(path, 300, "Inch")) << path;
        EXPECT_EQ(LayerIds(keep), (std::vector<int>{4, 7})) << path;
    }
    // A file of the wrong form is refused without a message, leaving the caller free to try
    // another form; only a file that cannot be opened is reported.
    EXPECT_TRUE(ui.Messages().empty());

    CLayerList keep = TableWithIds({4, 7});
    EXPECT_FALSE(keep.ReadLayerTextFile(dir.File("missing.lay"), 300, "Inch"));
    EXPECT_TRUE(ui.Saw("Can not open file."));
    EXPECT_EQ(keep.GetCount(), 2);

    // LF line ends and a count of zero: only the default layer.
    CLayerList zero = TableWithIds({4, 7});
    // The first word may hold more than "Layers", as "MyLayers" does. A count of 0 is valid, so
    // the read succeeds and the Roads line is not taken.
    ASSERT_TRUE(zero.ReadLayerTextFile(write("zero.lay", "MyLayers 0\nRoads 1 2 3 1 PIXEL\n"), 300, "Inch"));
    ASSERT_EQ(zero.GetCount(), 1);
    EXPECT_EQ(zero.GetAt(0).m_name, "0");
}

TEST(Layer, CopiesAreDeep)
{
    CLayerList a;
    a.AddNewLayer()->m_name = "X";
    CLayerList b(a);
    b.GetAt(1).m_name = "Y";
    EXPECT_EQ(a.GetAt(1).m_name, "X");
    CLayerList c;
    // The target already has its own default layer; a count of 2 shows that assignment replaces it
    // and does not add to it.
    c = b;
    EXPECT_EQ(c.GetAt(1).m_name, "Y");
    EXPECT_EQ(c.GetCount(), 2);
}
