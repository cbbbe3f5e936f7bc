// Exported SVG files checked by independent programs: xmllint parses the
// whole file and gives the note texts back as they were, rsvg-convert
// renders it to a PNG of the workspace's proportion (ImageMagick's
// identify reads its size).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formats/ExportTestSupport.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/Note.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

// Workspace (0, 0, 800, 400): a red frame, a green diagonal and notes with
// the markup characters, a control character and a line break.
void MakeSvgInteropDocument(CZelDoc &doc)
{
    RECT ws{0, 0, 800, 400};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddLine(*doc.Vectors().EditLines(), 0, 1, {{20, 20}, {780, 20}, {780, 380}, {20, 380}, {20, 20}})->m_color =
        RGB(255, 0, 0);
    AddLine(*doc.Vectors().EditLines(), 0, 2, {{20, 380}, {780, 20}})->m_color = RGB(0, 160, 0);
    RECT a{60, 100, 400, 140}, b{60, 220, 400, 260}, c{60, 320, 400, 360};
    doc.Vectors().EditNotes()->AddNote(a, "Roads <main> & \"side\"");
    doc.Vectors().EditNotes()->AddNote(b, "it's\x01 fine");
    doc.Vectors().EditNotes()->AddNote(c, "two\nrows");
    doc.Vectors().EditNotes()->EnsureFont().SetFaceName("DejaVu Sans");
    doc.Vectors().EditNotes()->m_color = RGB(0, 0, 255);
}

std::string XPath(const std::string &expr, const std::string &path)
{
    return RunCapture("xmllint --xpath \"" + expr + "\" '" + path + "' 2>&1");
}

} // namespace

TEST(SvgInterop, XmllintReadsTheFileAndItsTexts)
{
    if (!HaveProgram("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    TempDir dir;
    CZelDoc doc;
    MakeSvgInteropDocument(doc);
    const std::string path = dir.File("notes.svg");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSvg), TRUE);

    int status = -1;
    const std::string errors = RunCapture("xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(XPath("count(//*[local-name()='polyline'])", path), "2\n");
    EXPECT_EQ(XPath("string(/*[local-name()='svg']/@viewBox)", path), "0 0 800 400\n");
    EXPECT_EQ(XPath("string(/*[local-name()='svg']/@height)", path), "5cm\n");
    EXPECT_EQ(XPath("normalize-space(//*[local-name()='text'][1])", path), "Roads <main> & \"side\"\n");
    EXPECT_EQ(XPath("normalize-space(//*[local-name()='text'][2])", path), "it's fine\n");
    EXPECT_EQ(XPath("normalize-space(//*[local-name()='text'][3])", path), "two rows\n");
}

TEST(SvgInterop, RsvgConvertRendersInProportion)
{
    if (!HaveProgram("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed (librsvg2-bin)";
    if (!HaveProgram("identify"))
        GTEST_SKIP() << "identify (ImageMagick) is not installed";
    TempDir dir;
    CZelDoc doc;
    MakeSvgInteropDocument(doc);
    const std::string path = dir.File("map.svg"), png = dir.File("map.png");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSvg), TRUE);
    int status = -1;
    const std::string errors =
        RunCapture("rsvg-convert -w 800 -b white -o '" + png + "' '" + path + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_EQ(RunCapture("identify -format '%w %h' '" + png + "' 2>&1"), "800 400");
    // The red frame lies where the view box puts it: pixel (20, 200) on its
    // left side; the middle of the top half stays white.
    EXPECT_EQ(RunCapture("convert '" + png + "' -format '%[pixel:p{20,200}]' info: 2>&1"), "srgb(255,0,0)");
    EXPECT_EQ(RunCapture("convert '" + png + "' -format '%[pixel:p{600,60}]' info: 2>&1"), "srgb(255,255,255)");
    if (const char *keep = std::getenv("ZEL_KEEP_SVG_PNG"))
        std::rename(png.c_str(), keep);
}
