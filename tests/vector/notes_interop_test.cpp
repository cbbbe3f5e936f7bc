// Note records read by independent programs: SVG text elements by xmllint,
// DXF TEXT entities by GDAL's ogrinfo.
#include <gtest/gtest.h>

#include <string>

#include "app/ZelDoc.h"
#include "formats/DxfFile.h"
#include "georef/ExportMapping.h"
#include "formats/ExportOptions.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/Layer.h"
#include "vector/Note.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

RECT R(int l, int t, int r, int b)
{
    RECT x;
    SetRect(&x, l, t, r, b);
    return x;
}

} // namespace

// The same two notes are written twice, first without a font block and then with one, and each
// result is parsed by xmllint. A parser that undoes the escaping must give back the original text.
TEST(NotesInterop, SvgTextWithMarkupCharactersIsWellFormed)
{
    if (!HaveProgram("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    TempDir dir;
    const std::string path = dir.File("notes.svg");
    CNoteList notes;
    notes.AddNote(R(10, 20, 60, 40), "A&B<");
    notes.AddNote(R(10, 60, 60, 80), "\"quoted\" > 'single'");
    // The pass without a font has to run first, because EnsureFont leaves its font block in the
    // list for the rest of the test.
    for (bool withFont : {false, true}) {
        SCOPED_TRACE(withFont ? "with a font" : "without a font");
        if (withFont) {
            // The markup characters in the face name land in an attribute value, a different place
            // from the element text tested by the notes themselves.
            notes.EnsureFont().SetFaceName("Fancy & <Bold>");
            notes.m_color = 0x00FF00;
        }
        {
            TextFileWriter file(path);
            file.Write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n");
            ASSERT_TRUE(notes.WriteSvgNotes(file));
            file.Write("</svg>\n");
            // Closing comes before xmllint opens the path, so that it reads a complete file.
            ASSERT_TRUE(file.Close());
        }
        int status = -1;
        const std::string errors = RunCapture("xmllint --noout '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << errors;
        // The svg element declares a default namespace, so a plain //text would match nothing in
        // XPath; local-name() gets round that. The check uses find because the note text sits
        // between line breaks inside its element.
        const std::string first =
            RunCapture("xmllint --xpath \"string(//*[local-name()='text'][1])\" '" + path + "' 2>&1");
        EXPECT_NE(first.find("A&B<"), std::string::npos) << first;
        const std::string second =
            RunCapture("xmllint --xpath \"string(//*[local-name()='text'][2])\" '" + path + "' 2>&1");
        EXPECT_NE(second.find("\"quoted\" > 'single'"), std::string::npos) << second;
        const std::string family =
            RunCapture("xmllint --xpath \"string(//*[local-name()='text'][1]/@font-family)\" '" + path + "' 2>&1");
        // This is an exact comparison, including the line end xmllint prints after the value.
        EXPECT_EQ(family, withFont ? "Fancy & <Bold>\n" : "Arial\n");
    }
}

TEST(NotesInterop, DxfTextEntitiesReadByGdal)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    TempDir dir;
    CLayerList layers;
    CLayer *roads = layers.AddNewLayer();
    ASSERT_NE(roads, nullptr);
    roads->m_name = "Roads";
    CNoteList notes;
    // The line break must come out as a space, since the text is expected back as "Main St north".
    CNote *a = notes.AddNote(R(10, 20, 50, 30), "Main St\nnorth");
    a->m_angle = 45;
    a->m_layer = static_cast<int16_t>(roads->m_id);
    // This note keeps layer 0, the value a new note starts with, and is expected on DXF layer "0".
    notes.AddNote(R(200, 300, 260, 320), "A&B<");

    struct Case {
        const char *name;
        CExportMapping mapping;
        const char *firstPoint;
    };
    // The coefficients stand for x' = 2x + 1000 and y' = -2y + 5000, so the corner (10, 20)
    // becomes (1020, 4960). The scaled case turns row 20 into 100 - 20 = 80.
    const double xc[4] = {2.0, 0.0, 1000.0, 0.0}, yc[4] = {0.0, -2.0, 5000.0, 0.0};
    const Case cases[] = {
        {"scaled", CExportMapping::Scaled(1.0f, -1.0f, 0.0f, 100.0f), "POINT (10 80)"},
        {"mapped", CExportMapping::Records(xc, yc, 3), "POINT (1020 4960)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".dxf");
        {
            TextFileWriter file(path);
            // The sections must precede the TEXT entities and WriteDxfEnd must follow them, or
            // ogrinfo would not get a complete drawing.
            WriteDxfSections(file, 0, 0, 5000, 5000, layers);
            ASSERT_TRUE(notes.WriteDxfNotesThrough(file, c.mapping, 6, &layers));
            WriteDxfEnd(file);
            ASSERT_TRUE(file.Close());
        }
        int status = -1;
        const std::string out = RunCapture("ogrinfo -ro -al '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("Feature Count: 2"), std::string::npos) << out;
        EXPECT_NE(out.find("Layer (String) = Roads"), std::string::npos) << out;
        EXPECT_NE(out.find("Layer (String) = 0"), std::string::npos) << out;
        EXPECT_NE(out.find("Text (String) = Main St north"), std::string::npos) << out;
        EXPECT_NE(out.find("Text (String) = A&B<"), std::string::npos) << out;
        // GDAL reports the rotation of a text in the feature's style string, where "a:" introduces
        // the angle.
        EXPECT_NE(out.find("a:45"), std::string::npos) << out;
        EXPECT_NE(out.find(c.firstPoint), std::string::npos) << out;
    }
}

TEST(NotesInterop, DocumentDxfExportCarriesVisibleNotes)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    TempDir dir;
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    // Top 0 and bottom 99 decide the vertical flip checked below: row 20 leaves as 0 + 99 - 20 =
    // 79.
    doc.SetWorkspace(RECT{0, 0, 99, 99});
    CChain *line = doc.Vectors().EditLines()->NewChain();
    line->AddPoint(1, 1);
    line->AddPoint(50, 50);
    line->RecalcRect();
    doc.Vectors().EditNotes()->AddNote(R(10, 20, 40, 30), "Visible & <shown>")->m_angle = 30;
    // A note put among the hidden layers' notes must not reach the file, so its text is searched
    // for in the whole ogrinfo output.
    doc.Vectors().EditNotes({}, OnLayers::Hidden)->AddNote(R(60, 60, 90, 70), "Hidden");
    CDxfExportOptions options;
    options.coordinates = kDxfPixelSpace;
    const std::string path = dir.File("doc.dxf");
    ASSERT_TRUE(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(options)));
    int status = -1;
    const std::string out = RunCapture("ogrinfo -ro -al '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Text (String) = Visible & <shown>"), std::string::npos) << out;
    EXPECT_EQ(out.find("Hidden"), std::string::npos) << out;
    EXPECT_NE(out.find("POINT (10 79)"), std::string::npos) << out; // y: top + bottom - 20
    EXPECT_NE(out.find("a:30"), std::string::npos) << out;

    // The second export overwrites the same path with texts switched off, and the visible note
    // must be gone too.
    options.text = FALSE;
    ASSERT_TRUE(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(options)));
    EXPECT_EQ(RunCapture("ogrinfo -ro -al '" + path + "' 2>&1").find("Visible"), std::string::npos);
}
