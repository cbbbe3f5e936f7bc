// SVG export through Export Vector: the stored example, colour names,
// vertices with their fractions, the printed size in the workspace's proportion, escaped
// texts, hidden layers, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/Note.h"

namespace {

// Workspace (0, 0, 999, 499); lines of four colours, one without
// vertices, and one on a hidden layer; two notes, one with markup
// characters, and one on the hidden layer.
void MakeSvgExampleDocument(CZelDoc &doc)
{
    RECT ws{0, 0, 999, 499};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    CLayer *hidden = doc.Vectors().EditLayers()->AddNewLayer();
    hidden->m_name = "Hidden";
    AddLine(*doc.Vectors().EditLines(), 0, 1, {{10.5f, 20.49f}, {30, 40}})->m_color = RGB(255, 0, 0);
    AddLine(*doc.Vectors().EditLines(), 0, 2, {{0, 0}, {999, 499}})->m_color = RGB(30, 200, 40);
    AddLine(*doc.Vectors().EditLines(), 0, 3, {{100, 100}, {200, 150}, {300, 100}})->m_color = RGB(60, 60, 60);
    AddLine(*doc.Vectors().EditLines(), 0, 4, {})->m_color = RGB(0, 0, 0);
    AddLine(*doc.Vectors().EditLines(), 0, 5, {{400, 400}, {450, 420}})->m_color = RGB(0, 0, 0);
    AddLine(*doc.Vectors().EditLines(), hidden->m_id, 6, {{1, 1}, {2, 2}});
    RECT a{50, 60, 250, 100}, b{300, 300, 400, 340}, c{5, 5, 20, 20};
    doc.Vectors().EditNotes()->AddNote(a, "Main St");
    doc.Vectors().EditNotes()->AddNote(b, "A<B & \"C\"");
    doc.Vectors().EditNotes()->AddNote(c, "unseen")->m_layer = static_cast<int16_t>(hidden->m_id);
    hidden->SetOn(FALSE);
    doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers());
}

std::vector<std::string> FileNamesIn(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

} // namespace

TEST(SvgExport, ExampleDocumentThroughExportVector)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    MakeSvgExampleDocument(doc);
    ASSERT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetCount(), 1);
    ASSERT_EQ(doc.Vectors().Notes(OnLayers::Hidden).GetCount(), 1);
    doc.Vectors().EditPoints()->AddPoint(3, 4, 7.0f, 3, RGB(0, 0, 255)); // points are not exported

    const std::string path = dir.File("map.svg");
    ASSERT_EQ(doc.ExportVector(path.c_str(), VectorExportCodeFromPath(path)), TRUE);
    EXPECT_TRUE(rec.Messages().empty());
    ExpectMatchesGolden(path, "svg_example.svg");

    const std::vector<std::string> lines = CrLfLines(ReadFileBytes(path));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[3], "<svg width=\"10cm\" height=\"4.99499cm\" viewBox=\"0 0 999 499\"");
    const std::vector<std::string> polylines = {
        "<polyline fill=\"none\" stroke=\"red\" stroke-width=\"2\"", " points=\"10.5,20.49", "30,40", "\" />",
        "<polyline fill=\"none\" stroke=\"green\" stroke-width=\"2\"",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 11), polylines);
    const std::string text = ReadFileBytes(path);
    EXPECT_NE(text.find("stroke=\"white\""), std::string::npos);
    EXPECT_NE(text.find("stroke=\"black\""), std::string::npos);
    EXPECT_NE(text.find("A&lt;B &amp; &quot;C&quot;"), std::string::npos);
    EXPECT_EQ(text.find("unseen"), std::string::npos);
    EXPECT_EQ(text.find(" points=\"2,2"), std::string::npos);
    EXPECT_EQ(text.find("<polyline", text.find("<text")), std::string::npos); // notes after the lines
    // The export neither remembers the file nor marks the lines saved.
    EXPECT_EQ(doc.Settings().vectorPath, "");
}

TEST(SvgExport, EmptyDocumentAndPrintedSizeInProportion)
{
    TempDir dir;
    const struct {
        RECT workspace;
        const char *svgLine;
    } cases[] = {
        {{0, 0, 999, 499}, "<svg width=\"10cm\" height=\"4.99499cm\" viewBox=\"0 0 999 499\""},
        {{10, 20, 110, 420}, "<svg width=\"2.5cm\" height=\"10cm\" viewBox=\"10 20 100 400\""},
        {{0, 0, 300, 300}, "<svg width=\"10cm\" height=\"10cm\" viewBox=\"0 0 300 300\""},
    };
    for (const auto &c : cases) {
        CZelDoc doc;
        RECT ws = c.workspace;
        ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
        const std::string path = dir.File("empty.svg");
        ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSvg), TRUE);
        const std::vector<std::string> expected = {
            "<?xml version=\"1.0\" standalone=\"no\"?>",
            "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" ",
            "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">",
            c.svgLine,
            "xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">",
            "<desc>Zel vector output</desc>",
            "</svg>",
        };
        EXPECT_EQ(CrLfLines(ReadFileBytes(path)), expected);
    }
}

TEST(SvgExport, NoteFontAndColour)
{
    TempDir dir;
    CZelDoc doc;
    RECT ws{0, 0, 100, 100}, r{7, 9, 40, 30};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    doc.Vectors().EditNotes()->AddNote(r, "x");
    doc.Vectors().EditNotes()->EnsureFont().SetFaceName("Serif & Co");
    doc.Vectors().EditNotes()->m_color = RGB(0, 200, 200);
    const std::string path = dir.File("notes.svg");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSvg), TRUE);
    const std::string text = ReadFileBytes(path);
    EXPECT_NE(text.find("<text x=\"7\" y=\"9\"\r\nfont-family=\"Serif &amp; Co\" font-size=\"40\" fill=\"cyan\" >\r\n"
                        "x\r\n</text>\r\n</svg>\r\n"),
              std::string::npos)
        << text;
}

// A file that cannot be created: the message, FALSE, and nothing left in
// the folder (neither the file nor a temporary one); an earlier file of
// the name stays as it was when the target is unwritable.
TEST(SvgExport, FailureLeavesNoFile)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    MakeSvgExampleDocument(doc);
    EXPECT_EQ(doc.ExportVector("/nonexistent-folder/a.svg", kExportSvg), FALSE);
    EXPECT_EQ(rec.FirstLines(), std::vector<std::string>{"Can not open SVG file for saving. File not saved."});

    const std::string target = dir.File("taken.svg");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0); // a folder of that name
    EXPECT_EQ(doc.ExportVector(target.c_str(), kExportSvg), FALSE);
    EXPECT_EQ(FileNamesIn(dir.Path()), std::vector<std::string>{"taken.svg"});
    EXPECT_TRUE(FileNamesIn(target).empty());
}
