// The project file: its bytes, the version rules, the header reader, the
// backup, failures that must leave files and document as they were, and the
// document's layer operations over points and notes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/FilePath.h"
#include "app/ZelDoc.h"
#include "platform/SafeFile.h"
#include "platform/UiServices.h"
#include "raster/TiffFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// --- Hand-built archives --------------------------------------------------------------------

// Little-endian bytes in the class library's archive forms, with its one
// index counter for classes and objects, written here independently of the
// program's archive.
class ArchiveBytes {
public:
    std::vector<uint8_t> b;

    ArchiveBytes &U8(uint8_t v) { return Raw(&v, 1); }
    ArchiveBytes &U16(uint16_t v) { return Le(v, 2); }
    ArchiveBytes &I32(int32_t v) { return Le(static_cast<uint32_t>(v), 4); }
    ArchiveBytes &F32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return Le(u, 4);
    }
    ArchiveBytes &F64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        return Le(u, 8);
    }
    ArchiveBytes &Str(const std::string &s)
    {
        EXPECT_LT(s.size(), 255u);
        U8(static_cast<uint8_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    ArchiveBytes &Rect(int l, int t, int r, int bo) { return I32(l).I32(t).I32(r).I32(bo); }
    // The tag of a new object of the class: the class itself the first
    // time, a reference to it afterwards.
    ArchiveBytes &Object(const std::string &cls)
    {
        auto it = m_classes.find(cls);
        if (it == m_classes.end()) {
            U16(0xFFFF).U16(1).U16(static_cast<uint16_t>(cls.size())).Raw(cls.data(), cls.size());
            m_classes[cls] = m_mapCount++;
        } else {
            U16(static_cast<uint16_t>(0x8000 | it->second));
        }
        m_mapCount++; // the object
        return *this;
    }
    ArchiveBytes &Raw(const void *p, size_t n)
    {
        const uint8_t *s = static_cast<const uint8_t *>(p);
        b.insert(b.end(), s, s + n);
        return *this;
    }

private:
    ArchiveBytes &Le(uint64_t v, int n)
    {
        for (int i = 0; i < n; i++)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::map<std::string, int> m_classes;
    int m_mapCount = 1;
};

struct FixtureOptions {
    int version = 11;
    std::string imagePath;
    std::string projectPath = "stored.prj";
    bool visibleLine = true;    // else the visible line list is empty
    bool singlePointLine = false; // a second visible line of one point
    int hiddenLines = 1;
};

void Line(ArchiveBytes &f, int layer, float id, COLORREF color, const std::vector<std::pair<float, float>> &pts,
          const RECT &bounds, int width, bool withAttribute)
{
    f.Object("CChain").I32(98765433).Rect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    f.U16(static_cast<uint16_t>(width)).U16(0).F32(id).I32(static_cast<int32_t>(color)).I32(layer);
    f.U16(static_cast<uint16_t>(pts.size()));
    for (const auto &p : pts)
        f.F32(p.first).F32(p.second);
    f.I32(3); // measured width
    if (withAttribute)
        f.U16(1).Str("Elm");
    else
        f.U16(0);
}

void EmptyPointList(ArchiveBytes &f)
{
    f.I32(99999993).F32(0).F32(0).U16(0).U16(11).I32(0xFF).U16(0).I32(0).I32(0).U16(0);
}

// A project as a file of the given version holds it: every kind of object
// once, a layer switched off with a line on it.
std::vector<uint8_t> HandBuiltProject(const FixtureOptions &o)
{
    ArchiveBytes f;
    f.Rect(0, 0, 639, 479).Rect(1, 2, 3, 4).I32(o.version).F32(2.5f).I32((60 << 16) + 180);
    for (const std::string &p : {std::string("v.gen"), std::string("p.pnt"), std::string("c.cpt"), o.imagePath,
                                 o.projectPath, std::string("spare1"), std::string("spare2"),
                                 std::string("a.sda"), std::string("w.tfw")})
        f.Str(p);
    f.U16(0xFFFF); // mapping method -1
    if (o.version >= 4)
        f.I32(0x112233).I32(0x445566);
    if (o.version >= 3) {
        // Lines.
        f.U16(static_cast<uint16_t>((o.visibleLine ? 1 : 0) + (o.singlePointLine ? 1 : 0)));
        if (o.visibleLine)
            Line(f, 0, 7.5f, 0x0000FF, {{10.0f, 20.0f}, {30.0f, 40.0f}, {50.0f, 20.0f}}, RECT{8, 18, 52, 42}, 2,
                 true);
        if (o.singlePointLine)
            Line(f, 0, 1.0f, 0x0000FF, {{5.0f, 5.0f}}, RECT{3, 3, 7, 7}, 2, true);
        f.U16(55556).F32(0).U16(0).F32(7.5f).U16(0).U16(50).U16(2).U16(1).Str("NAME");
        // Points.
        f.I32(99999993).F32(3.0f).F32(1.0f).U16(1).U16(11).I32(0xFF).U16(0).I32(0).I32(1);
        f.U16(11).F32(4.0f).I32(0x00FF00).I32(0).F32(100.5f).F32(200.25f).U16(0);
        f.U16(0);
        // Control points.
        f.U16(1).Object("CControlPt").F64(1.0).F64(2.0).F64(1000.0).F64(2000.0);
        // Text blocks: a string of two.
        f.I32(255).I32(1).Str("t.blk").I32(2);
        f.I32(0).Rect(1, 1, 10, 10).U16(1);
        f.I32(0).Rect(12, 1, 20, 10).U16(0);
        // Intersection symbols.
        f.I32(0xFA0000).I32(1).Str("").I32(0);
        // Characters: one 4 x 4 "A".
        f.U16(1).Object("CChar").U16('A').I32(4).I32(4);
        for (int i = 0; i < 16; i++)
            f.U8(static_cast<uint8_t>(i % 2));
        f.I32(4).I32(4).Str("a.ocr").Str("set");
        // Notes.
        f.U16(1).Object("CNote").Rect(5, 6, 50, 20).Str("Main St").I32(1 | (30 << 16));
        f.I32(0xFF0000).Str("").U16(0);
        // World file.
        f.I32(3).F64(1.0).F64(0.0).F64(500000.0).F64(0.0).F64(-1.0).F64(4000000.0);
        // Hidden lines: the line class is referred to by its index, or
        // defined here when no visible line came before.
        f.U16(static_cast<uint16_t>(o.hiddenLines));
        for (int i = 0; i < o.hiddenLines; i++)
            Line(f, 1, 0.0f, 0x00FF00, {{0.0f, 0.0f}, {5.0f + i, 5.0f}}, RECT{-1, -1, 6 + i, 6}, 1, false);
        f.U16(55556).F32(0).U16(0).F32(0).U16(0).U16(50).U16(1).U16(0);
        EmptyPointList(f); // hidden points
        f.U16(0).I32(0xFF0000).Str("").U16(0); // hidden notes
        // Layers: "0" on and current, "roads" off.
        f.I32(2);
        f.I32(0).I32(3).I32(1).I32(0).I32(0).I32(0x00FF00).Str("0");
        f.I32(1).I32(0).I32(2).I32(0).I32(1).I32(0x0000FF).Str("roads");
    }
    if (o.version >= 5) {
        f.U16(1111).I32(1).I32(1).I32(10).I32(0x0000FF);
        f.U16(1111).I32(2).I32(0).I32(0).I32(0x0000FF).I32(5).I32(9).I32(0xFF0000);
    }
    if (o.version >= 6)
        f.I32(2).I32(0).I32(7).I32(2).I32(25);
    if (o.version >= 7)
        f.I32(0);
    if (o.version >= 8)
        f.I32(1000).U16(1).F32(10).F32(20).F32(30).F32(1).F32(2).F32(3);
    if (o.version >= 10)
        f.Str("EPSG:26771");
    if (o.version >= 11) {
        // Column forms: the visible lines' NAME is text of 40; the other
        // lists have no columns.
        f.U16(1).U8('C').I32(40).I32(0);
        f.U16(0).U16(0).U16(0);
    }
    return f.b;
}

// The document's whole project as the writer puts it, flags untouched: an
// independent view of "everything the project holds".
std::vector<uint8_t> Snapshot(CZelDoc &doc, const TempDir &dir)
{
    const std::string path = dir.File("snapshot.PBK");
    EXPECT_TRUE(doc.Project().AutosaveProject(path.c_str()));
    return ReadFileByteVector(path);
}

CChain *AddProjectLine(CChainList &list, int layer, float id, std::vector<std::pair<float, float>> pts)
{
    CChain *c = list.NewChain();
    c->m_layer = layer;
    c->m_id = id;
    for (const auto &p : pts)
        c->AddPoint(p.first, p.second);
    c->RecalcRect();
    return c;
}

// A document with every kind of object the project holds.
void Populate(CZelDoc &doc)
{
    doc.SetWorkspace(RECT{0, 0, 999, 799});
    doc.Settings().secondRect = RECT{9, 8, 7, 6};
    doc.Settings().smoothTolerance = 1.75f;
    doc.Raster().EditThresholds()->SetGreyThreshold(40, 210);
    doc.Settings().vectorPath = "/maps/out.gen";
    doc.Settings().pointPath = "/maps/pts.pnt";
    doc.Settings().controlPointPath = "/maps/map.cpt";
    doc.Settings().imagePath = "/maps/map.tif";
    doc.Settings().sparePath1 = "one";
    doc.Settings().sparePath2 = std::string(300, 'x'); // a long string form
    doc.Settings().attributePath = "/maps/attr.sda";
    doc.Settings().worldFilePath = "/maps/map.tfw";
    doc.Settings().mappingMethod = -1;
    doc.Settings().nodeColor = 0x010203;
    doc.Settings().endColor = 0x040506;
    doc.Settings().autoTrace = FALSE;
    doc.Settings().spareInt = 77;
    doc.Settings().snapMode = 3;
    doc.Settings().snapDistance = 12;
    doc.Settings().decimalIds = FALSE;

    doc.Vectors().EditLines()->AddAttributeColumn("NAME");
    AddProjectLine(*doc.Vectors().EditLines(), 0, 12.5f, {{1.5f, 2.5f}, {100.25f, 50.0f}, {120.0f, 80.0f}})
        ->SetAttribute(0, "Oak");
    AddProjectLine(*doc.Vectors().EditLines(), 2, 0.0f,
                   {{10.0f, 10.0f}, {20.0f, 10.0f}, {20.0f, 20.0f}, {10.0f, 10.0f}});
    AddProjectLine(*doc.Vectors().EditLines({}, OnLayers::Hidden), 1, 3.0f, {{5.0f, 5.0f}, {6.0f, 7.0f}});
    doc.Vectors().EditLines()->m_idColors.SetRange(10, 20, 0xFF0000);
    doc.Vectors().EditLines()->m_idColors.SetRange(30, 40, 0x00FFFF);

    doc.Vectors().EditPoints()->AddPoint(11.0f, 12.0f, 5.0f, 11, 0x0000FF);
    doc.Vectors().EditPoints()->AddPoint(21.5f, 22.5f, 6.0f, 11, 0x00FF00)->layer = 2;
    doc.Vectors().EditPoints()->m_labelFont = std::make_unique<LogFontRecord>();
    doc.Vectors().EditPoints()->m_idColors.SetRange(1, 9, 0x00FF00);
    doc.Vectors().EditPoints({}, OnLayers::Hidden)->AddPoint(31.0f, 32.0f, 7.0f, 11, 0xFF0000)->layer = 1;

    doc.Georef().EditControlPoints()->AddNew()->m_sourceX = 10.0;
    CControlPt *cp = doc.Georef().EditControlPoints()->AddNew();
    cp->m_sourceX = 500.0;
    cp->m_targetY = 4100000.5;

    doc.Vectors().EditTextBlocks()->AddBox(RECT{1, 1, 10, 10}, 0);
    doc.Vectors().EditTextBlocks()->AddBox(RECT{12, 1, 20, 10}, 0);
    doc.Vectors().EditTextBlocks()->LinkInOrder();
    doc.Vectors().EditSymbols()->AddBox(RECT{50, 50, 60, 60}, 3);

    doc.Vectors().EditCharacters()->m_gridWidth = doc.Vectors().EditCharacters()->m_gridHeight = 8;
    CChar *ch = doc.Vectors().EditCharacters()->NewChar();
    ch->m_code = 'Z';
    ch->SetGrid(8, 8);
    ch->m_cells[9] = 1;
    doc.Vectors().EditCharacters()->NewChar(); // one that was never sampled: archived as 0 x 0
    doc.Vectors().EditCharacters()->m_description = "training";

    CNote *n = doc.Vectors().EditNotes()->AddNote(RECT{5, 5, 80, 25}, "Elm Street");
    n->m_angle = 45;
    n->m_layer = 2;
    doc.Vectors().EditNotes()->EnsureFont();
    doc.Vectors().EditNotes({}, OnLayers::Hidden)->AddNote(RECT{1, 1, 9, 9}, "hidden")->m_layer = 1;

    doc.Georef().EditWorldFile()->Set(2.0, 0.0, 300000.0, 0.0, -2.0, 5000000.0);
    doc.Georef().SetCoordSys("+proj=utm +zone=32 +datum=WGS84 +units=m +no_defs +type=crs");

    CLayer *roads = doc.Vectors().EditLayers()->AddNewLayer();
    roads->m_flags = 0; // off: its features are in the hidden lists
    doc.Vectors().EditLayers()->AddNewLayer();

    doc.Raster().EditThresholds()->colourFeatures = {tagRGBFEATURE{1, 2, 3, 4, 5, 6},
                                                     tagRGBFEATURE{7, 8, 9, 10, 11, 12}};
}

// Makes a folder immutable or read-only for the length of a scope, even for
// the owner of everything; Active() is false when the system refuses.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string &path) : m_path(path)
    {
        chmod(path.c_str(), 0555);
        if (geteuid() != 0) {
            m_active = true;
            return;
        }
        m_fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (m_fd >= 0 && ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_active = ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_fd >= 0) {
            int flags = 0;
            if (ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
            }
            close(m_fd);
        }
        chmod(m_path.c_str(), 0755);
    }
    bool Active() const { return m_active; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_active = false;
};

} // namespace

// --- Writing and reading back ---------------------------------------------------------------

TEST(ProjectFile, PopulatedDocumentSavesIdenticallyAndReadsBackEqual)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    const std::string path = dir.File("map.prj");

    CZelDoc doc;
    Populate(doc);
    ASSERT_TRUE(doc.Project().IsProjectModified());
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    EXPECT_EQ(rec.status, "Project file saved successfully!");
    EXPECT_EQ(doc.Settings().projectPath, path);
    EXPECT_FALSE(doc.Project().IsProjectModified());
    const std::vector<uint8_t> first = ReadFileByteVector(path);
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    EXPECT_EQ(ReadFileByteVector(path), first);
    EXPECT_EQ(ReadFileByteVector(dir.File("map.pbk")), first);

    // The header as the file lays it out.
    ASSERT_GE(first.size(), 44u);
    int32_t version, grey;
    std::memcpy(&version, &first[32], 4);
    std::memcpy(&grey, &first[40], 4);
    EXPECT_EQ(version, 11);
    EXPECT_EQ(grey, (40 << 16) + 210);

    CZelDoc back;
    ASSERT_TRUE(back.Project().ProjectReadArchive(path.c_str()));
    EXPECT_TRUE(rec.Messages().empty());
    EXPECT_EQ(Snapshot(back, dir), first);
    EXPECT_EQ(back.Settings().mappingMethod, -1);
    EXPECT_EQ(back.Settings().sparePath2, std::string(300, 'x'));
    EXPECT_EQ(back.Raster().Thresholds().greyLow, 40);
    EXPECT_EQ(back.Vectors().Lines().GetCount(), 2);
    EXPECT_EQ(back.Vectors().Lines(OnLayers::Hidden).GetCount(), 1);
    EXPECT_EQ(back.Vectors().Points().GetCount(), 2);
    EXPECT_EQ(back.Vectors().Points(OnLayers::Hidden).GetCount(), 1);
    EXPECT_EQ(back.Vectors().Notes(OnLayers::Hidden).GetCount(), 1);
    EXPECT_EQ(back.Vectors().Characters().GetCount(), 2);
    EXPECT_EQ(back.Vectors().Symbols().m_color, 0xFA0000u);
    EXPECT_EQ(back.Vectors().Layers().GetCount(), 3);
    // The point list's ranges come back as they were, not behind the
    // range a new list starts with.
    EXPECT_EQ(back.Vectors().Points().m_idColors.GetCount(), doc.Vectors().Points().m_idColors.GetCount());
    EXPECT_EQ(back.Raster().Thresholds().colourFeatures.size(), 2u);
    EXPECT_EQ(back.Georef().CoordSys(), doc.Georef().CoordSys());
    EXPECT_EQ(back.Project().FileVersion(), 3);
    EXPECT_FALSE(back.Project().IsProjectModified());
}

TEST(ProjectFile, WriterProducesTheHandBuiltVersion10Bytes)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    FixtureOptions o;
    o.projectPath = dir.File("out.prj");
    const std::vector<uint8_t> fixture = HandBuiltProject(o);
    WriteFileBytes(dir.File("in.prj"), fixture);
    CZelDoc doc;
    ASSERT_TRUE(doc.Project().ProjectReadArchive(dir.File("in.prj").c_str()));
    ASSERT_TRUE(doc.Project().SaveProject(o.projectPath.c_str()));
    EXPECT_EQ(ReadFileByteVector(o.projectPath), fixture);
    EXPECT_TRUE(rec.Messages().empty());
}

// --- Versions ---------------------------------------------------------------------------------

TEST(ProjectFile, VersionTable)
{
    struct Case {
        int version;
        bool opens;
        const char *message; // "" for none
        bool lists, colours, idColours, editing, decimals, features, coordSys, forms;
    };
    const Case cases[] = {
        {2, true, "This is an older version file. Some data may not be able to load.", false, false, false, false,
         false, false, false, false},
        {3, true, "", true, false, false, false, false, false, false, false},
        {4, true, "", true, true, false, false, false, false, false, false},
        {5, true, "", true, true, true, false, false, false, false, false},
        {6, true, "", true, true, true, true, false, false, false, false},
        {7, true, "", true, true, true, true, true, false, false, false},
        {8, true, "", true, true, true, true, true, true, false, false},
        {9, true, "", true, true, true, true, true, true, false, false},
        {10, true, "", true, true, true, true, true, true, true, false},
        {11, true, "", true, true, true, true, true, true, true, true},
        {12, false, "Error: newer file, you need the latest version to open this project file.", false, false,
         false, false, false, false, false, false},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        RecordingUiServices rec;
        ScopedUi scope(rec);
        FixtureOptions o;
        o.version = c.version;
        const std::string path = dir.File("v" + std::to_string(c.version) + ".prj");
        WriteFileBytes(path, HandBuiltProject(o));

        CZelDoc doc;
        const std::vector<uint8_t> before = Snapshot(doc, dir);
        EXPECT_EQ(doc.Project().ProjectReadArchive(path.c_str()), c.opens ? TRUE : FALSE);
        if (*c.message) {
            ASSERT_EQ(rec.Messages().size(), 1u);
            EXPECT_EQ(rec.Messages()[0], c.message);
        } else {
            EXPECT_TRUE(rec.Messages().empty());
        }
        if (!c.opens) {
            // Nothing of a newer file is taken, not even its header.
            EXPECT_EQ(Snapshot(doc, dir), before);
            EXPECT_TRUE(doc.Settings().projectPath.empty());
            continue;
        }
        EXPECT_EQ(doc.Settings().projectPath, path);
        EXPECT_EQ(doc.Project().FileVersion(), 3);
        // The header is in every version.
        EXPECT_EQ(doc.Workspace().right, 639);
        EXPECT_EQ(doc.Settings().secondRect.bottom, 4);
        EXPECT_EQ(doc.Settings().smoothTolerance, 2.5f);
        EXPECT_EQ(doc.Raster().Thresholds().greyLow, 60);
        EXPECT_EQ(doc.Raster().Thresholds().greyHigh, 180);
        EXPECT_EQ(doc.Settings().vectorPath, "v.gen");
        EXPECT_EQ(doc.Settings().worldFilePath, "w.tfw");
        EXPECT_EQ(doc.Settings().mappingMethod, -1);

        EXPECT_EQ(doc.Vectors().Lines().GetCount(), c.lists ? 1 : 0);
        EXPECT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetCount(), c.lists ? 1 : 0);
        EXPECT_EQ(doc.Vectors().Points().GetCount(), c.lists ? 1 : 0);
        EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), c.lists ? 1 : 0);
        EXPECT_EQ(doc.Vectors().TextBlocks().GetCount(), c.lists ? 2 : 0);
        EXPECT_EQ(doc.Vectors().Characters().GetCount(), c.lists ? 1 : 0);
        EXPECT_EQ(doc.Vectors().Notes().GetCount(), c.lists ? 1 : 0);
        EXPECT_EQ(doc.Georef().WorldFile().m_type, c.lists ? 3 : 0);
        EXPECT_EQ(doc.Vectors().Layers().GetCount(), c.lists ? 2 : 1);
        EXPECT_EQ(doc.Settings().nodeColor, c.colours ? 0x112233u : 250u);
        EXPECT_EQ(doc.Settings().endColor, c.colours ? 0x445566u : 250u);
        EXPECT_EQ(doc.Vectors().Lines().m_idColors.GetCount(), c.idColours ? 1 : 0);
        // Without the block the points keep the range a new list starts with.
        ASSERT_EQ(doc.Vectors().Points().m_idColors.GetCount(), c.idColours ? 2 : 1);
        EXPECT_EQ(doc.Vectors().Points().m_idColors.GetAt(0).m_to, 0);
        EXPECT_EQ(doc.Settings().snapMode, c.editing ? 2 : 0);
        EXPECT_EQ(doc.Settings().autoTrace, c.editing ? FALSE : TRUE);
        EXPECT_EQ(doc.Settings().spareInt, c.editing ? 7 : 0);
        EXPECT_EQ(doc.Settings().snapDistance, c.editing ? 25 : 40);
        EXPECT_EQ(doc.Settings().decimalIds, c.decimals ? FALSE : TRUE);
        EXPECT_EQ(doc.Raster().Thresholds().colourFeatures.size(), c.features ? 1u : 0u);
        EXPECT_EQ(doc.Georef().CoordSys(), c.coordSys ? "EPSG:26771" : "");
        // Older files name the columns without their forms.
        EXPECT_EQ(doc.Vectors().Lines().m_columnNames,
                  c.lists ? std::vector<std::string>{"NAME"} : std::vector<std::string>{});
        EXPECT_EQ(doc.Vectors().Lines().ColumnFormat(0).type, c.forms ? 'C' : 0);
        EXPECT_EQ(doc.Vectors().Lines().ColumnFormat(0).width, c.forms ? 40 : 0);
        EXPECT_FALSE(doc.Project().IsProjectModified());
    }
}

// The fixtures are also kept as files, the seeds of the project reader's
// fuzz target; they must stay what the builder makes. ZEL_UPDATE_FIXTURES=1
// writes them anew.
TEST(ProjectFile, KeptFixturesAreTheHandBuiltOnes)
{
    const bool update = std::getenv("ZEL_UPDATE_FIXTURES") != nullptr;
    for (int version = 2; version <= 12; version++) {
        SCOPED_TRACE(version);
        FixtureOptions o;
        o.version = version;
        const std::string path = std::string(ZEL_TEST_DATA) + "/app/project_v" + std::to_string(version) + ".prj";
        if (update)
            WriteFileBytes(path, HandBuiltProject(o));
        EXPECT_EQ(ReadFileByteVector(path), HandBuiltProject(o));
    }
}

TEST(ProjectFile, NegativeVersionCountsAsNewer)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    // The whole of this program's layout, under the version -1 (after the
    // two rectangles).
    std::vector<uint8_t> bytes = HandBuiltProject(FixtureOptions());
    std::fill(bytes.begin() + 32, bytes.begin() + 36, uint8_t(0xFF));
    WriteFileBytes(dir.File("neg.prj"), bytes);
    CZelDoc doc;
    EXPECT_FALSE(doc.Project().ProjectReadArchive(dir.File("neg.prj").c_str()));
    EXPECT_EQ(rec.Messages(),
              std::vector<std::string>{"Error: newer file, you need the latest version to open this project file."});
}

// A newer file begins with this program's layout: one cut inside that part
// is refused as cut short, saying where it ends, not as newer; whole, it
// is newer.
TEST(ProjectFile, ACutNewerFileSaysWhereItEnds)
{
    TempDir dir;
    FixtureOptions o;
    o.version = kProjectVersion + 1;
    const std::vector<uint8_t> full = HandBuiltProject(o);
    for (int tenths = 1; tenths <= 10; tenths++) {
        SCOPED_TRACE(tenths);
        RecordingUiServices rec;
        ScopedUi scope(rec);
        const size_t n = full.size() * size_t(tenths) / 10;
        WriteFileBytes(dir.File("cut.prj"), std::vector<uint8_t>(full.begin(), full.begin() + long(n)));
        CZelDoc doc;
        EXPECT_FALSE(doc.Project().ProjectReadArchive(dir.File("cut.prj").c_str()));
        ASSERT_EQ(rec.Messages().size(), 1u);
        if (tenths == 10) {
            EXPECT_EQ(rec.Messages()[0], "Error: newer file, you need the latest version to open this project file.");
            continue;
        }
        EXPECT_NE(rec.Messages()[0].find("ends before its data"), std::string::npos) << rec.Messages()[0];
        EXPECT_NE(rec.Messages()[0].find("it ends after " + std::to_string(n) + " bytes"), std::string::npos)
            << rec.Messages()[0];
    }
}

TEST(ProjectFile, ClassIndexesRunAcrossTheWholeFile)
{
    // No visible line: the line class is first defined inside the hidden
    // list, after the control-point, character and note classes, and the
    // second hidden line refers back to it.
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    FixtureOptions o;
    o.visibleLine = false;
    o.hiddenLines = 2;
    WriteFileBytes(dir.File("hidden.prj"), HandBuiltProject(o));
    CZelDoc doc;
    ASSERT_TRUE(doc.Project().ProjectReadArchive(dir.File("hidden.prj").c_str()));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 0);
    ASSERT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetTail()->GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetTail()->m_layer, 1);
    EXPECT_EQ(doc.Vectors().Notes().GetHead()->m_text, "Main St");
    EXPECT_EQ(doc.Vectors().Notes().GetHead()->m_angle, 30);
}

TEST(ProjectFile, LinesOfFewerThanTwoPointsAreDropped)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    FixtureOptions o;
    WriteFileBytes(dir.File("plain.prj"), HandBuiltProject(o));
    o.singlePointLine = true;
    WriteFileBytes(dir.File("single.prj"), HandBuiltProject(o));

    CZelDoc plain;
    ASSERT_TRUE(plain.Project().ProjectReadArchive(dir.File("plain.prj").c_str()));
    EXPECT_FALSE(plain.Project().IsProjectModified());

    CZelDoc single;
    ASSERT_TRUE(single.Project().ProjectReadArchive(dir.File("single.prj").c_str()));
    ASSERT_EQ(single.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(single.Vectors().Lines().GetHead()->GetCount(), 3);
    // The lines dropped were nothing to keep: the project read is the
    // project without them.
    EXPECT_FALSE(single.Project().IsProjectModified());
}

// --- Damaged files ----------------------------------------------------------------------------

TEST(ProjectFile, TruncationAtEveryByteFailsAndLeavesTheDocument)
{
    TempDir dir;
    FixtureOptions o;
    const std::vector<uint8_t> full = HandBuiltProject(o);
    CZelDoc doc;
    Populate(doc);
    doc.Settings().projectPath = "/maps/map.prj";
    const std::vector<uint8_t> before = Snapshot(doc, dir);
    // The prefixes live in memory: cutting a file on disk again and again is slow.
    const int fd = memfd_create("cut.prj", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, full.data(), full.size()), static_cast<ssize_t>(full.size()));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (size_t n = full.size(); n-- > 0;) {
        RecordingUiServices rec;
        ScopedUi scope(rec);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(n)), 0);
        ASSERT_FALSE(doc.Project().ProjectReadArchive(path.c_str())) << n;
        ASSERT_EQ(rec.Messages().size(), 1u) << n;
        ASSERT_NE(rec.Messages()[0].find("ends before its data"), std::string::npos) << n;
    }
    close(fd);
    EXPECT_EQ(Snapshot(doc, dir), before);
    EXPECT_EQ(doc.Settings().projectPath, "/maps/map.prj");
}

TEST(ProjectFile, RefusesWhatTheArchiveRefuses)
{
    // Each case changes the fixture where the visible line list begins.
    FixtureOptions o;
    const std::vector<uint8_t> good = HandBuiltProject(o);
    // Header: 32 + 12 bytes, nine strings, the mapping word, two colours.
    size_t at = 44;
    for (int i = 0; i < 9; i++)
        at += 1 + good[at];
    at += 2 + 8;
    ASSERT_EQ(good[at], 1); // one visible line
    ASSERT_EQ(good[at + 2], 0xFF);

    struct Case {
        const char *name;
        std::vector<uint8_t> lineList; // replaces count and first tag
    };
    const Case cases[] = {
        {"null tag", {1, 0, 0, 0}},
        {"back-reference", {1, 0, 1, 0}},
        {"wrong class", {1, 0, 0xFF, 0xFF, 1, 0, 5, 0, 'C', 'N', 'o', 't', 'e'}},
        {"unknown class", {1, 0, 0xFF, 0xFF, 1, 0, 5, 0, 'C', 'F', 'o', 'o', 'd'}},
        {"wrong schema", {1, 0, 0xFF, 0xFF, 2, 0, 6, 0, 'C', 'C', 'h', 'a', 'i', 'n'}},
        {"count beyond the file", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    TempDir dir;
    CZelDoc doc;
    Populate(doc);
    const std::vector<uint8_t> before = Snapshot(doc, dir);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<long>(at));
        bad.insert(bad.end(), c.lineList.begin(), c.lineList.end());
        bad.insert(bad.end(), good.begin() + static_cast<long>(at), good.end());
        WriteFileBytes(dir.File("bad.prj"), bad);
        RecordingUiServices rec;
        ScopedUi scope(rec);
        EXPECT_FALSE(doc.Project().ProjectReadArchive(dir.File("bad.prj").c_str()));
        ASSERT_EQ(rec.Messages().size(), 1u);
        EXPECT_EQ(rec.events.back().icon, MsgIcon::Error);
        EXPECT_EQ(Snapshot(doc, dir), before);
    }
}

TEST(ProjectFile, MissingFileAndDirectory)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    EXPECT_FALSE(doc.Project().ProjectReadArchive(dir.File("none.prj").c_str()));
    EXPECT_FALSE(doc.Project().ProjectReadArchive(dir.Path().c_str()));
    EXPECT_FALSE(doc.Project().ProjectReadArchive(nullptr)); // no project path: no message
    EXPECT_EQ(rec.Messages(), (std::vector<std::string>{"Can not open project.", "Can not open project."}));
}

// --- The header alone -------------------------------------------------------------------------

TEST(ProjectFile, PeekReadsOnlyTheHeader)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    FixtureOptions o;
    o.imagePath = "/scans/map.tif";
    std::vector<uint8_t> bytes = HandBuiltProject(o);
    // Everything after item 15 spoilt: the header reader never gets there.
    size_t at = 44;
    for (int i = 0; i < 9; i++)
        at += 1 + bytes[at];
    at += 2;
    std::fill(bytes.begin() + static_cast<long>(at), bytes.end(), 0xEE);
    WriteFileBytes(dir.File("peek.prj"), bytes);

    CZelDoc doc;
    doc.Settings().mappingMethod = 2;
    ASSERT_TRUE(doc.Project().ProjectPeekHeader(dir.File("peek.prj").c_str()));
    EXPECT_EQ(doc.Workspace().right, 639);
    EXPECT_EQ(doc.Settings().imagePath, "/scans/map.tif");
    EXPECT_EQ(doc.Settings().projectPath, "stored.prj"); // as the file names itself
    EXPECT_EQ(doc.Project().FileVersion(), 11);
    EXPECT_EQ(doc.Raster().Thresholds().greyHigh, 180);
    EXPECT_EQ(doc.Settings().mappingMethod, 2); // item 15 is read, not kept
    EXPECT_EQ(doc.Vectors().Layers().GetCount(), 1);
    EXPECT_TRUE(rec.Messages().empty());

    // A file that ends inside the header: reported, nothing taken.
    WriteFileBytes(dir.File("short.prj"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 50));
    CZelDoc other;
    EXPECT_FALSE(other.Project().ProjectPeekHeader(dir.File("short.prj").c_str()));
    ASSERT_EQ(rec.Messages().size(), 1u);
    EXPECT_NE(rec.Messages()[0].find("ends before its data"), std::string::npos);
    EXPECT_EQ(other.Workspace().right, 511);
    EXPECT_FALSE(other.Project().ProjectPeekHeader(""));
}

TEST(ProjectFile, PeekReadsPathsLongerThanItsFirstHelping)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    doc.Settings().attributePath = std::string(200000, 'a');
    ASSERT_TRUE(doc.Project().SaveProject(dir.File("long.prj").c_str()));
    CZelDoc back;
    ASSERT_TRUE(back.Project().ProjectPeekHeader(dir.File("long.prj").c_str()));
    EXPECT_EQ(back.Settings().attributePath.size(), 200000u);
    EXPECT_EQ(back.Settings().worldFilePath, "");
}

// --- Saving -----------------------------------------------------------------------------------

TEST(ProjectFile, BackupKeepsThePreviousProject)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    const std::string path = dir.File("map.prj");
    CZelDoc doc;
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    EXPECT_FALSE(CFilePath(dir.File("map.pbk")).Exists()); // nothing to back up the first time
    const std::vector<uint8_t> v1 = ReadFileByteVector(path);
    doc.Settings().spareInt = 1;
    ASSERT_TRUE(doc.Project().SaveProject(nullptr)); // the project path
    const std::vector<uint8_t> v2 = ReadFileByteVector(path);
    EXPECT_NE(v1, v2);
    EXPECT_EQ(ReadFileByteVector(dir.File("map.pbk")), v1);
    doc.Settings().spareInt = 2;
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    EXPECT_EQ(ReadFileByteVector(dir.File("map.pbk")), v2);

    // Saving under a new name leaves the old project alone.
    ASSERT_TRUE(doc.Project().SaveProject(dir.File("copy.prj").c_str()));
    EXPECT_EQ(ReadFileByteVector(dir.File("map.pbk")), v2);
    EXPECT_FALSE(CFilePath(dir.File("copy.pbk")).Exists());

    // A project named .pbk is not backed up onto itself.
    const std::string pbk = dir.File("auto.pbk");
    ASSERT_TRUE(doc.Project().SaveProject(pbk.c_str()));
    doc.Settings().spareInt = 3;
    ASSERT_TRUE(doc.Project().SaveProject(pbk.c_str()));
    CZelDoc back;
    ASSERT_TRUE(back.Project().ProjectReadArchive(pbk.c_str()));
    EXPECT_EQ(back.Settings().spareInt, 3);

    // The backup step alone renames.
    doc.Project().BackupProjectFile(path.c_str());
    EXPECT_FALSE(CFilePath(path).Exists());
    EXPECT_TRUE(CFilePath(dir.File("map.pbk")).Exists());
    doc.Project().BackupProjectFile(path.c_str()); // nothing there: nothing happens
    EXPECT_TRUE(CFilePath(dir.File("map.pbk")).Exists());
    // Nothing left over from staging the backups.
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(ProjectFile, FailedSaveLeavesProjectBackupAndFlags)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    const std::string path = dir.File("map.prj");
    CZelDoc doc;
    Populate(doc);
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    doc.Settings().spareInt = 5;
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    const std::vector<uint8_t> project = ReadFileByteVector(path);
    const std::vector<uint8_t> backup = ReadFileByteVector(dir.File("map.pbk"));
    doc.Settings().spareInt = 6;
    ASSERT_TRUE(doc.Project().IsProjectModified());

    // The message says why: the file and the system's reason.
    auto expectUnchanged = [&](const char *what, const std::string &why) {
        SCOPED_TRACE(what);
        EXPECT_EQ(rec.Messages().back().rfind("Can not save project.\n", 0), 0u) << rec.Messages().back();
        EXPECT_NE(rec.Messages().back().find(why), std::string::npos) << rec.Messages().back();
        EXPECT_EQ(ReadFileByteVector(path), project);
        EXPECT_EQ(ReadFileByteVector(dir.File("map.pbk")), backup);
        EXPECT_TRUE(doc.Project().IsProjectModified()); // a failed save saved nothing
        EXPECT_EQ(doc.Settings().projectPath, path);
    };
    {
        // A full disk: the new file cannot be completed.
        FileSizeLimit full(project.size() / 2);
        EXPECT_FALSE(doc.Project().SaveProject(path.c_str()));
    }
    expectUnchanged("full disk", "(the disk is full or the file too large).");
    {
        ReadOnlyFolder ro(dir.Path());
        if (!ro.Active())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        EXPECT_FALSE(doc.Project().SaveProject(path.c_str()));
        // Permission denied, or not permitted for a user who may write anywhere.
        expectUnchanged("read-only folder", path + ": ");
        // Saving to a new name there fails too and keeps the project path.
        EXPECT_FALSE(doc.Project().SaveProject(dir.File("other.prj").c_str()));
    }
    EXPECT_EQ(doc.Settings().projectPath, path);
    EXPECT_FALSE(CFilePath(dir.File("other.prj")).Exists());
}

TEST(ProjectFile, SavesAtOnceLeaveNoStagingFiles)
{
    TempDir dir;
    const std::string path = dir.File("map.prj");
    {
        CZelDoc doc;
        Populate(doc);
        ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    }
    // Two programs saving one project over and over: the backup and the
    // staged copies end up as links to one file now and then.
    std::vector<pid_t> children;
    for (int c = 0; c < 2; c++) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RecordingUiServices quiet;
            ScopedUi scope(quiet);
            CZelDoc doc;
            Populate(doc);
            int failures = 0;
            for (int i = 0; i < 150; i++)
                failures += doc.Project().SaveProject(path.c_str()) ? 0 : 1;
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> names;
    for (auto &e : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"map.pbk", "map.prj"}));
    CZelDoc back;
    EXPECT_TRUE(back.Project().ProjectReadArchive(path.c_str()));
}

TEST(ProjectFile, ASavedProjectKeepsItsModeAndItsLink)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    const std::string real = dir.File("real.prj"), link = dir.File("map.prj");
    CZelDoc doc;
    Populate(doc);
    ASSERT_TRUE(doc.Project().SaveProject(real.c_str()));
    const std::vector<uint8_t> first = ReadFileByteVector(real);
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real.prj", link.c_str()), 0);
    doc.Vectors().EditLines()->DeleteAll();
    ASSERT_TRUE(doc.Project().SaveProject(link.c_str()));
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFileByteVector(real), first);
    // The backup beside the name the user saved holds the previous bytes.
    EXPECT_EQ(ReadFileByteVector(dir.File("map.pbk")), first);

    // A read-only project is not replaced.
    ASSERT_EQ(::chmod(real.c_str(), 0400), 0);
    const std::vector<uint8_t> kept = ReadFileByteVector(real);
    EXPECT_FALSE(doc.Project().SaveProject(real.c_str()));
    EXPECT_EQ(ReadFileByteVector(real), kept);
}

TEST(ProjectFile, AutosaveChangesNothingInTheDocument)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    Populate(doc);
    doc.Settings().projectPath = dir.File("map.prj");
    const std::string copy = dir.File("map.PBK");
    ASSERT_TRUE(doc.Project().AutosaveProject(copy.c_str()));
    ASSERT_TRUE(doc.Project().AutosaveProject(copy.c_str())); // over the previous copy
    EXPECT_TRUE(doc.Project().IsProjectModified()); // the work is still unsaved
    EXPECT_EQ(doc.Settings().projectPath, dir.File("map.prj"));
    EXPECT_TRUE(rec.Messages().empty());
    EXPECT_TRUE(rec.status.empty());
    EXPECT_FALSE(CFilePath(dir.File("map.prj")).Exists());
    EXPECT_FALSE(doc.Project().AutosaveProject(""));
    EXPECT_FALSE(doc.Project().AutosaveProject(dir.File("no/such/folder/x.PBK").c_str()));
    EXPECT_TRUE(rec.Messages().empty());

    CZelDoc back;
    ASSERT_TRUE(back.Project().ProjectReadArchive(copy.c_str()));
    EXPECT_EQ(back.Vectors().Lines().GetCount(), 2);
    EXPECT_EQ(back.Settings().projectPath, copy);
}

TEST(ProjectFile, SerializeLeavesTheDocumentAsStoredBothWays)
{
    CZelDoc doc;
    Populate(doc);
    ASSERT_TRUE(doc.Project().IsProjectModified());
    CArchive out;
    doc.Project().Serialize(out);
    EXPECT_FALSE(doc.Project().IsProjectModified());

    CZelDoc back;
    CArchive in(out.GetBuffer());
    back.Project().Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(back.Vectors().Points().GetCount(), 2);
    EXPECT_FALSE(back.Project().IsProjectModified());
}

// --- Questions and commands -------------------------------------------------------------------

TEST(ProjectFile, AskSaveProject)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    EXPECT_TRUE(doc.Project().AskSaveProject()); // nothing changed: nothing asked
    EXPECT_TRUE(rec.events.empty());
    doc.Vectors().EditROI()->NewChain(); // the regions of interest are not in the project
    EXPECT_TRUE(doc.Project().AskSaveProject());
    EXPECT_TRUE(rec.events.empty());

    doc.Vectors().EditLines({}, OnLayers::Hidden)->NewChain(); // the hidden lists are
    rec.answers = {Answer::No};
    EXPECT_TRUE(doc.Project().AskSaveProject());
    EXPECT_EQ(rec.events.back().text, "Save modified data?");
    doc.Vectors().EditNotes()->AddNote(RECT{1, 1, 9, 9}, "n");
    rec.answers = {Answer::No};
    EXPECT_TRUE(doc.Project().AskSaveProject());
    EXPECT_EQ(rec.events.back().text, "Save modified data?");
    rec.answers = {Answer::Cancel};
    EXPECT_FALSE(doc.Project().AskSaveProject());

    // Yes without a project path: a name is asked for; cancelling keeps the window.
    rec.answers = {Answer::Yes};
    EXPECT_FALSE(doc.Project().AskSaveProject());
    EXPECT_EQ(rec.events.back().kind, "save");
    rec.answers = {Answer::Yes};
    rec.fileNames = {dir.File("chosen")};
    EXPECT_TRUE(doc.Project().AskSaveProject());
    EXPECT_EQ(doc.Settings().projectPath, dir.File("chosen.PRJ"));
    EXPECT_TRUE(CFilePath(dir.File("chosen.PRJ")).Exists());
    EXPECT_FALSE(doc.Project().IsProjectModified());

    // Yes with a project path saves there.
    doc.Vectors().EditLayers()->AddNewLayer();
    rec.answers = {Answer::Yes};
    const size_t events = rec.events.size();
    EXPECT_TRUE(doc.Project().AskSaveProject());
    EXPECT_EQ(rec.events.size(), events + 2); // the question and the status text
    EXPECT_TRUE(CFilePath(dir.File("chosen.pbk")).Exists());
    EXPECT_TRUE(doc.SaveModified());
}

TEST(ProjectFile, SaveProjectCommands)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    // A project is ".PRJ" whatever name is chosen: never the ".prj" of a
    // shapefile or grid, and always a name that opens as a project.
    const struct {
        const char *chosen, *written;
    } names[] = {{"named.prj", "named.PRJ"}, {"named", "named.PRJ"}, {"named.v2", "named.v2.PRJ"}};
    for (const auto &n : names) {
        CZelDoc named;
        rec.fileNames = {dir.File(n.chosen)};
        EXPECT_TRUE(named.Project().SaveProjectAsCommand()) << n.chosen;
        EXPECT_EQ(named.Settings().projectPath, dir.File(n.written));
        EXPECT_TRUE(FileExists(dir.File(n.written))) << n.written;
        EXPECT_FALSE(FileExists(dir.File(n.chosen)) && std::string(n.chosen) != n.written) << n.chosen;
    }
    // No project yet: Save Project asks for a name.
    rec.fileNames = {dir.File("first.prj")};
    EXPECT_TRUE(doc.Project().SaveProjectCommand());
    EXPECT_EQ(doc.Settings().projectPath, dir.File("first.PRJ"));
    // Then it saves in place without asking.
    const size_t events = rec.events.size();
    EXPECT_TRUE(doc.Project().SaveProjectCommand());
    for (size_t i = events; i < rec.events.size(); i++)
        EXPECT_NE(rec.events[i].kind, "save");
    EXPECT_TRUE(CFilePath(dir.File("first.pbk")).Exists());
    // Save As that fails reports it.
    rec.fileNames = {dir.File("no/such/folder/x.prj")};
    EXPECT_FALSE(doc.Project().SaveProjectAsCommand());
    EXPECT_EQ(rec.Messages().back(), "Error saving project file.");
    EXPECT_EQ(rec.events.back().icon, MsgIcon::Error);
    EXPECT_EQ(doc.Settings().projectPath, dir.File("first.PRJ"));
    // Cancelled: nothing.
    EXPECT_FALSE(doc.Project().SaveProjectAsCommand());
}

// --- Opening a project ------------------------------------------------------------------------

// A shapefile's coordinate system shares the project's extension in another
// case: opening it as a project says what it is and changes nothing.
TEST(ProjectFile, ACoordinateSystemIsNoProject)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    for (const char *name : {"roads.prj", "roads.PRJ"}) {
        WriteFileBytes(dir.File(name), "PROJCS[\"NAD_1983_UTM_Zone_17N\",GEOGCS[\"GCS_North_American_1983\"]]");
        CZelDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(dir.File(name).c_str())) << name;
        ASSERT_FALSE(rec.Messages().empty());
        EXPECT_EQ(rec.Messages().back(),
                  dir.File(name) + " holds a coordinate system (the .prj of a shapefile or grid), not a project.");
        EXPECT_TRUE(doc.Settings().projectPath.empty());
    }
}

TEST(ProjectFile, OpensAProjectWithItsImage)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    auto img = MakeImage(120, 80, 8, 1, RI_KIND_BLACK_IS_ZERO, 200);
    ASSERT_EQ(WriteTiffImage(dir.File("scan.tif").c_str(), img.get(), 1), 1);

    // The project names its image where it no longer is; a copy lies
    // beside the project and is taken without asking.
    FixtureOptions o;
    o.imagePath = "/gone/away/scan.tif";
    WriteFileBytes(dir.File("map.prj"), HandBuiltProject(o));
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("map.prj").c_str()));
    EXPECT_TRUE(rec.Messages().empty());
    EXPECT_EQ(doc.Raster().Image().width, 120);
    EXPECT_EQ(doc.Settings().imagePath, dir.File("scan.tif"));
    EXPECT_EQ(doc.Settings().projectPath, dir.File("map.prj"));
    EXPECT_EQ(doc.Workspace().right, 119); // the image's, not the stored one
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Settings().pathName, dir.File("map.prj"));
    for (const auto &e : rec.events)
        EXPECT_NE(e.kind, "open");

    // Nowhere to be found: the user is asked; cancelling opens without image.
    o.imagePath = "/gone/away/other.tif";
    WriteFileBytes(dir.File("lost.prj"), HandBuiltProject(o));
    CZelDoc lost;
    ASSERT_TRUE(lost.OnOpenDocument(dir.File("lost.prj").c_str()));
    EXPECT_EQ(rec.events.back().kind, "open");
    EXPECT_EQ(lost.Raster().Image().pixels, nullptr);
    EXPECT_EQ(lost.Workspace().right, 639);
}

TEST(ProjectFile, OpeningAMissingProject)
{
    TempDir dir;
    {
        RecordingUiServices rec;
        ScopedUi scope(rec);
        CZelDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(dir.File("none.prj").c_str()));
        EXPECT_EQ(rec.Messages(), (std::vector<std::string>{"Can not open project.", "Error reading project file."}));
    }
    {
        RecordingUiServices rec;
        ScopedUi scope(rec);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        EXPECT_FALSE(doc.OnOpenDocument(dir.File("none.prj").c_str()));
        EXPECT_FALSE(rec.Saw("Error reading project file."));
    }
}

// --- Layers across points and notes -----------------------------------------------------------

TEST(ProjectFile, LayerOperationsCoverPointsAndNotes)
{
    CZelDoc doc;
    CLayer *roads = doc.Vectors().EditLayers()->AddNewLayer(); // id 1
    doc.Vectors().EditPoints()->AddPoint(1, 1, 0, 11, 0xFF)->layer = 1;
    doc.Vectors().EditPoints()->AddPoint(2, 2, 0, 11, 0xFF)->layer = 0;
    doc.Vectors().EditNotes()->AddNote(RECT{0, 0, 5, 5}, "on roads")->m_layer = 1;
    doc.Vectors().EditNotes()->AddNote(RECT{0, 0, 5, 5}, "nowhere")->m_layer = 9; // no layer has id 9

    roads->m_flags &= ~1; // off
    doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers());
    EXPECT_EQ(doc.Vectors().Points().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Points(OnLayers::Hidden).GetCount(), 1);
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Notes().GetHead()->m_text, "nowhere");
    EXPECT_EQ(doc.Vectors().Notes(OnLayers::Hidden).GetCount(), 1);

    doc.Vectors().EditLayers()->FindLayerById(1)->m_flags |= 1;
    doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers());
    EXPECT_EQ(doc.Vectors().Points().GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Points().GetTail()->layer, 1); // back at the end
    EXPECT_EQ(doc.Vectors().Notes().GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Notes(OnLayers::Hidden).GetCount(), 0);

    doc.Vectors().EditLayers()->FindLayerById(1)->m_flags &= ~1;
    doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers());
    doc.Vectors().DeleteLayer(1);
    EXPECT_EQ(doc.Vectors().Points().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Points(OnLayers::Hidden).GetCount(), 0);
    EXPECT_EQ(doc.Vectors().Notes(OnLayers::Hidden).GetCount(), 0);
    EXPECT_EQ(doc.Vectors().Notes().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Layers().GetCount(), 1);

    doc.DeleteContents();
    EXPECT_EQ(doc.Vectors().Points().GetCount() + doc.Vectors().Notes().GetCount(), 0);
}

TEST(ProjectFile, WorkspaceTakesThePointsIn)
{
    CZelDoc doc;
    doc.Vectors().EditPoints()->AddPoint(700.5f, 10.0f, 0, 11, 0xFF);
    EXPECT_TRUE(doc.UpdateWorkspaceRect());
    EXPECT_EQ(doc.Workspace().left, 0);
    EXPECT_EQ(doc.Workspace().right, 701); // the point's rectangle reaches one past it
    EXPECT_EQ(doc.Workspace().bottom, 511);
    EXPECT_EQ(doc.Vectors().Symbols().m_color, 0xFA0000u);
    EXPECT_EQ(doc.Vectors().Characters().m_gridWidth, 32);
}
