// The MIF/MID export: the CoordSys clause the options build, the files
// written for a small document, the ID column, the regions, and failures
// that leave no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

namespace {

// Runs the MIF/MID export end to end on small documents and compares the bytes on disk with
// expected text. Most tests build a document, adjust the export options through a scripted prompt,
// export into a temporary folder and read the pair of files back; two also call the writer
// directly to set the clause or the region switch themselves. The prompt is registered for the
// life of a scope and consults its hook on each export, so a test can change the options between
// two exports. MID rows carry no key to their objects and are matched by order alone, which is why
// the row lists are compared whole.
class MifPrompt : public ScriptedExportPrompt {
public:
    std::function<void(CMifExportOptions &)> mif;
    MifPrompt()
    {
        // The lambda looks the hook up when it runs, not when it is registered, so mif may be
        // assigned or replaced after construction. It holds this, so a copy of the prompt would
        // still call the original's hook.
        Scripted<CMifExportOptions>([this](CMifExportOptions &o, CRasterImage *) {
            if (mif)
                mif(o);
            // With no hook the export goes on with its initial options; calling an empty
            // std::function would throw instead.
            return true;
        });
    }
};

// The document's lines, points and notes as the writers take them.
CExportSource SourceOf(CZelDoc &doc)
{
    // Lines, points and notes are addresses inside the document, so the document must outlive the
    // source. Set the workspace before calling this, because it is taken over here.
    CExportSource source;
    source.lines = &doc.Vectors().Lines();
    source.points = &doc.Vectors().Points();
    source.notes = &doc.Vectors().Notes();
    source.workspace = doc.Workspace();
    return source;
}

// Workspace (0, 0, 999, 499): a closed red line of 5 vertices (ID 7.9), an
// open line (ID 3), a point (ID 2.5) and a note with a quote and a line break.
void MakeMifDocument(CZelDoc &doc)
{
    // The corners are inclusive: x runs to 999 and y to 499. The vertical flip below therefore
    // computes 499 - y, not 500 - y.
    RECT ws{0, 0, 999, 499};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    // The last vertex repeats the first, which makes this line a Region when regions are asked for
    // and a Pline of 5 otherwise. The IDs 7.9 and 2.5 tell truncation from rounding: integer IDs
    // must come out as 7 and 2.
    CChain *closed = AddLine(*doc.Vectors().EditLines(), 0, 7.9f, {{10, 10}, {100, 10}, {100, 80}, {10, 80}, {10, 10}});
    closed->m_color = RGB(255, 0, 0);
    closed->m_width = 1;
    closed->m_penStyle = 0;
    AddLine(*doc.Vectors().EditLines(), 0, 3.0f, {{200.5f, 300.25f}, {400, 450}});
    doc.Vectors().EditPoints()->AddPoint(50, 60, 2.5f, 3, 0);
    RECT r{20, 30, 120, 50};
    // The quote and the line break are there because both would break a quoted MIF string that has
    // to stay on one line.
    doc.Vectors().EditNotes()->AddNote(r, "say \"hi\"\nthere");
}

std::string MidOf(const std::string &mif)
{
    // Swaps the last three characters, so the path must end in a three-letter extension; "doc.mif"
    // gives "doc.mid".
    return mif.substr(0, mif.size() - 3) + "mid";
}

} // namespace

TEST(MifExport, CoordSysClauseOfTheOptions)
{
    // An empty clause leaves the choice to the writer's default line. An Earth record that opens
    // with a quoted name loses the name and its comma and gets the prefix: "Mercator", 10, 62
    // becomes "Projection  10, 62", with two spaces because the blank after the comma stays. A
    // record that already starts with CoordSys passes unchanged, and bare numbers such as "1, 104"
    // give no clause. An unknown unit name falls back to metres.
    const struct {
        int kind;
        const char *unit;
        const char *record;
        const char *clause;
    } cases[] = {
        {kMifLatLong, "inches", "\"Mercator\", 10, 62, \"m\", 0", ""},
        {kMifNonEarth, "inches", "", "CoordSys Nonearth\nUnits \"in\""},
        {kMifNonEarth, "kilometers", "", "CoordSys Nonearth\nUnits \"km\""},
        {kMifNonEarth, "meters", "", "CoordSys Nonearth\nUnits \"m\""},
        {kMifNonEarth, "Miles", "", "CoordSys Nonearth\nUnits \"m\""}, // case-sensitive
        {kMifNonEarth, "centimeters", "", "CoordSys Nonearth\nUnits \"cm\""},
        {kMifEarth, "", "\"Mercator\", 10, 62, \"m\", 0", "CoordSys Earth Projection  10, 62, \"m\", 0"},
        {kMifEarth, "", "CoordSys Earth Projection 1, 104", "CoordSys Earth Projection 1, 104"},
        {kMifEarth, "", "1, 104", ""},
    };
    for (const auto &c : cases) {
        CMifExportOptions o;
        o.coordinateKind = c.kind;
        o.unitName = c.unit;
        o.parameterRecord = c.record;
        EXPECT_EQ(o.CoordSysClause(), c.clause) << c.unit << " " << c.record;
    }
    // Initial values: the document's clause; Bi-Linear wins over Use TFW.
    CExportFacts facts;
    // The checks below build new options from the same facts each time, so a change to the facts
    // shows in the next check.
    facts.mifCoordSys = "CoordSys Earth Projection 1, 104";
    facts.worldTransform = true;
    facts.hasLines = true;
    EXPECT_EQ(CMifExportOptions(&facts).parameterRecord, facts.mifCoordSys);
    EXPECT_EQ(CMifExportOptions(&facts).method, 3);
    EXPECT_TRUE(CMifExportOptions(&facts).lines && !CMifExportOptions(&facts).points);
    // The world transform is still set, so the change from method 3 to method 1 comes from the
    // control points alone.
    facts.controlPointCount = 3;
    EXPECT_EQ(CMifExportOptions(&facts).method, 1);
    EXPECT_EQ(CMifExportOptions().parameterRecord, "\"Mercator\", 10, 62, \"m\", 0");
    EXPECT_EQ(CMifExportOptions(&facts).coordinateKind, kMifLatLong);
    // A sheet without georeference starts on Non-Earth in metres, which the
    // writer's default Nonearth line declares; another unit has its clause.
    CExportFacts plain;
    plain.hasLines = true;
    CMifExportOptions first(&plain);
    EXPECT_EQ(first.coordinateKind, kMifNonEarth);
    EXPECT_EQ(first.unitName, "meters");
    // The table above gets a written clause for this same kind and unit from options made without
    // facts. Here the untouched initial options give an empty one, and changing the unit is enough
    // to have a clause written.
    EXPECT_EQ(first.CoordSysClause(), "");
    first.unitName = "feet";
    EXPECT_EQ(first.CoordSysClause(), "CoordSys Nonearth\nUnits \"ft\"");
}

TEST(MifExport, NonEarthInchesWithRegionsAndIntegerIds)
{
    TempDir dir;
    CZelDoc doc;
    MakeMifDocument(doc);
    // Integer IDs change two places together: the column type in the MIF header and the numbers in
    // the MID rows.
    doc.Settings().decimalIds = FALSE;
    MifPrompt prompt;
    prompt.mif = [](CMifExportOptions &o) {
        o.coordinateKind = kMifNonEarth;
        o.unitName = "inches";
        o.regions = TRUE;
        // Method 0 leaves the coordinates in image pixels, so the numbers in the file are those of
        // MakeMifDocument.
        o.method = 0;
    };
    ScopedPrompts<CExportOptionsPrompt> scoped(prompt);
    const std::string path = dir.File("doc.mif");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportMif), TRUE);
    EXPECT_EQ(prompt.calls, 1);
    // The golden files fix the whole output; the checks after them name the single lines that
    // matter, so that a failure tells which rule broke.
    ExpectMatchesGolden(path, "mif_nonearth_regions.mif");
    ExpectMatchesGolden(MidOf(path), "mif_nonearth_regions.mid");

    const std::vector<std::string> lines = CrLfLines(ReadFileBytes(path));
    ASSERT_GE(lines.size(), 12u);
    // This clause takes three lines, at 3 to 5, which puts the ID column at 7, Data at 8 and the
    // first object at 9. A clause of another length shifts everything after it.
    EXPECT_EQ(lines[3], "CoordSys Nonearth");
    EXPECT_EQ(lines[4], "Units \"in\"");
    EXPECT_EQ(lines[5], "Bounds (0,0) (999,499)");
    EXPECT_EQ(lines[7], "  ID Integer");
    EXPECT_EQ(lines[9], "Region 1");
    EXPECT_EQ(lines[10], "5");
    EXPECT_EQ(lines[16], "    Pen (1,2,16711680)");
    EXPECT_EQ(lines[17], "Pline 2");
    // The text on one line, its quotes doubled.
    EXPECT_NE(ReadFileBytes(path).find("TEXT \"say \"\"hi\"\" there\"\r\n20 30 120 50\r\n"), std::string::npos);
    // The order is closed line, open line, point, note. A note has no ID of its own but still
    // needs its row, written as 0.
    EXPECT_EQ(CrLfLines(ReadFileBytes(MidOf(path))), (std::vector<std::string>{"7", "3", "2", "0"}));
}

TEST(MifExport, DecimalIdsPlinesAndTheDefaultCoordSys)
{
    TempDir dir;
    CZelDoc doc;
    MakeMifDocument(doc);
    doc.Settings().decimalIds = TRUE;
    const std::string path = dir.File("doc.mif");
    // Without a prompt: the initial values (Latitude/Longitude, no regions).
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportMif), TRUE);
    const std::vector<std::string> lines = CrLfLines(ReadFileBytes(path));
    ASSERT_GE(lines.size(), 8u);
    // An empty clause makes the writer use its own one-line form, with the bounds on the same
    // line. The header is two lines shorter than in the test above, so the ID column stands at 5
    // and the first object at 7.
    EXPECT_EQ(lines[3], "Coordsys Nonearth Units \"m\" bounds (0,0) (999,499)");
    EXPECT_EQ(lines[5], "  ID Float");
    EXPECT_EQ(lines[7], "Pline 5");
    // Decimal IDs have six places, while the note's placeholder row stays a plain 0.
    EXPECT_EQ(CrLfLines(ReadFileBytes(MidOf(path))),
              (std::vector<std::string>{"7.900000", "3.000000", "2.500000", "0"}));
}

// A Pline needs 2 vertices: a line of one is written as a Point, an empty
// line not at all, and the MID rows stay in step with the objects.
TEST(MifExport, ShortLinesAsPointsOrNothingWithTheMidInStep)
{
    TempDir dir;
    CZelDoc doc;
    RECT ws{0, 0, 999, 499};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddLine(*doc.Vectors().EditLines(), 0, 1.0f, {});
    AddLine(*doc.Vectors().EditLines(), 0, 2.0f, {{5, 6}});
    AddLine(*doc.Vectors().EditLines(), 0, 3.0f, {{10, 10}, {20, 20}});
    doc.Settings().decimalIds = FALSE;
    const std::string path = dir.File("short.mif");
    // The first pass takes the ordinary export and the second the batch export without regions.
    // Both write the same path, so the second pass also replaces the files of the first.
    for (int batch = 0; batch < 2; batch++) {
        ASSERT_EQ(batch ? doc.ExportVector(path.c_str(), kExportMif, CVectorExport::BatchLines(FALSE))
                        : doc.ExportVector(path.c_str(), kExportMif),
                  TRUE);
        const std::string text = ReadFileBytes(path);
        EXPECT_EQ(text.find("Pline 0"), std::string::npos) << batch;
        EXPECT_EQ(text.find("Pline 1"), std::string::npos) << batch;
        const std::vector<std::string> lines = CrLfLines(text);
        // Positions are counted from the Data line, so the check does not depend on how long the
        // CoordSys clause makes the header.
        const auto at = std::find(lines.begin(), lines.end(), "Data");
        ASSERT_NE(at, lines.end());
        // Keeps the reads up to at[5] inside the vector.
        ASSERT_GE(lines.end() - at, 6);
        EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
                  (std::vector<std::string>{"Point 5.000000 6.000000", "Pline 2", "10.000000 10.000000",
                                            "20.000000 20.000000"}))
            << batch;
        EXPECT_EQ(at[5].rfind("    Pen (", 0), 0u) << batch;
        // The row of the empty line, ID 1, is missing along with its object. Had it been written,
        // the rows 2 and 3 would belong to the wrong objects.
        EXPECT_EQ(CrLfLines(ReadFileBytes(MidOf(path))), (std::vector<std::string>{"2", "3"})) << batch;
    }
}

TEST(MifExport, ClauseWithoutTheWordAndTheVerticalFlip)
{
    TempDir dir;
    CZelDoc doc;
    MakeMifDocument(doc);
    MifPrompt prompt;
    prompt.mif = [](CMifExportOptions &o) {
        o.coordinateKind = kMifEarth;
        // The kind is Earth but the record already begins with CoordSys, so it reaches the file as
        // it stands. Because it contains "Nonearth", the writer adds a Bounds line below it.
        o.parameterRecord = "CoordSys Nonearth Units \"m\"";
        // Method 4 mirrors y within the workspace: the point at y = 60 goes to 499 - 60 = 439. The
        // note's edges 30 and 50 become 469 and 449 and are written smaller first, so its
        // rectangle stays in order.
        o.method = 4;
        o.createMid = FALSE;
    };
    ScopedPrompts<CExportOptionsPrompt> scoped(prompt);
    const std::string path = dir.File("flip.mif");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportMif), TRUE);
    const std::string text = ReadFileBytes(path);
    EXPECT_NE(text.find("CoordSys Nonearth Units \"m\"\r\nBounds (0,0) (999,499)\r\n"), std::string::npos);
    EXPECT_NE(text.find("Point 50.000000 439.000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n20 449 120 469\r\n"), std::string::npos);
    EXPECT_FALSE(FileExists(MidOf(path)));
    // The flip applies to the written coordinates and must not reach the document, or a second
    // export would turn it back.
    EXPECT_EQ(doc.Vectors().Points().GetHead()->y, 60.0f); // the document as it was

    // A clause without the word gets it in front, and no Bounds without "Nonearth".
    const CExportSource source = SourceOf(doc);
    // Calling the writer directly passes by the prompt and the options, so the clause arrives
    // exactly as given here.
    CVectorWriteSettings settings;
    settings.coordSys = "Earth Projection 1, 104";
    settings.createMid = FALSE;
    ASSERT_EQ(MifWriter().Write(path, source, CExportMapping::Image(), settings).status, WriteStatus::Written);
    EXPECT_EQ(CrLfLines(ReadFileBytes(path))[3], "CoordSys Earth Projection 1, 104");
    // Columns directly after the clause shows that no Bounds line came between them.
    EXPECT_EQ(CrLfLines(ReadFileBytes(path))[4], "Columns 1");
}

TEST(MifExport, RepeatedVerticesAreWrittenOnce)
{
    TempDir dir;
    CZelDoc doc;
    // Neighbouring equal vertices are merged, so these five become the three of "Pline 3".
    AddLine(*doc.Vectors().EditLines(), 0, 1.0f, {{10, 10}, {20, 10}, {20, 10}, {20, 30}, {20, 30}});
    // Five vertices become four: the doubled (5,5) is merged, but the closing (0,0) stays, because
    // its neighbour is (5,5) and the first vertex is not next to it.
    AddLine(*doc.Vectors().EditLines(), 0, 2.0f, {{0, 0}, {5, 0}, {5, 5}, {5, 5}, {0, 0}});
    // No workspace was set by hand, so it is computed from the lines before SourceOf takes it.
    doc.UpdateWorkspaceRect();
    const CExportSource source = SourceOf(doc);
    CVectorWriteSettings settings;
    settings.regions = TRUE;
    settings.createMid = FALSE;
    const std::string path = dir.File("dup.mif");
    ASSERT_EQ(MifWriter().Write(path, source, CExportMapping::Image(), settings).status, WriteStatus::Written);
    const std::string text = ReadFileBytes(path);
    EXPECT_NE(text.find("Pline 3\r\n10.000000 10.000000\r\n20.000000 10.000000\r\n20.000000 30.000000\r\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("Region 1\r\n4\r\n"), std::string::npos) << text;
}

TEST(MifExport, FailuresLeaveNoFile)
{
    TempDir dir;
    CZelDoc doc;
    MakeMifDocument(doc);
    RecordingUiServices rec;
    ScopedUi ui(rec);
    MifPrompt prompt;
    prompt.mif = [](CMifExportOptions &o) { o.method = 2; }; // triangulation without control points
    ScopedPrompts<CExportOptionsPrompt> scoped(prompt);
    const std::string path = dir.File("bad.mif");
    EXPECT_EQ(doc.ExportVector(path.c_str(), kExportMif), FALSE);
    // Comparing the whole list also shows that the failure is reported once, with no second
    // message about the file.
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Bad control points for mapping, please reselect and save again."});
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(MidOf(path)));

    // Replaces the hook of the prompt already in use. With a method that works, the missing folder
    // is the one cause of failure left.
    prompt.mif = [](CMifExportOptions &o) { o.method = 0; };
    const std::string nowhere = dir.File("missing/dir/x.mif");
    EXPECT_EQ(doc.ExportVector(nowhere.c_str(), kExportMif), FALSE);
    EXPECT_EQ(rec.FirstLines().back(), "Error opening file, MIF file not saved.");
    // The detail names the .mid path although a .mif was asked for, so the failure reported is the
    // one from the MID file.
    EXPECT_NE(rec.Messages().back().find("missing/dir/x.mid: No such file or directory."), std::string::npos);
}

TEST(MifExport, PointLayerHeader)
{
    TempDir dir;
    CZelDoc doc;
    MakeMifDocument(doc);
    const std::string path = dir.File("pts.mif");
    // The point layer leaves out the document's lines and its note. It declares the ID column like
    // the full export but writes no MID file.
    ASSERT_EQ(doc.ExportVector(path.c_str(), PointLayerFormat(2), CVectorExport::PointLayer()), TRUE);
    EXPECT_EQ(ReadFileBytes(path), "Version 300\r\nCharset \"WindowsLatin1\"\r\nDelimiter \",\"\r\nCoordSys Nonearth\r\n"
                              "Units \"m\"\r\nBounds (0,0) (999,499)\r\nColumns 1\r\n  ID Integer\r\nData\r\n"
                              "Point 50.000000 60.000000\r\n");
    EXPECT_FALSE(FileExists(MidOf(path)));
}

TEST(MifExport, BatchLinesWriteEverythingWithTheDocumentsClause)
{
    TempDir dir;
    CZelDoc doc;
    MakeMifDocument(doc);
    doc.Settings().decimalIds = FALSE;
    doc.Georef().SetMifCoordSys("CoordSys Nonearth Units \"m\"");
    const std::string path = dir.File("batch.mif");
    // The argument switches regions on, and the closed line comes out as a Region. There are no
    // options to set here: the clause comes from the document.
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportMif, CVectorExport::BatchLines(TRUE)), TRUE);
    const std::string text = ReadFileBytes(path);
    EXPECT_NE(text.find("CoordSys Nonearth Units \"m\"\r\nBounds (0,0) (999,499)\r\n"), std::string::npos);
    EXPECT_NE(text.find("Region 1\r\n5\r\n"), std::string::npos);
    EXPECT_NE(text.find("Point 50.000000 60.000000\r\n"), std::string::npos);
    EXPECT_EQ(CrLfLines(ReadFileBytes(MidOf(path))), (std::vector<std::string>{"7", "3", "2", "0"}));

    // Mapped by the world file: the Bounds of the two mapped corners.
    doc.Georef().EditWorldFile()->Set(2, 0, 1000, 0, -2, 5000);
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportMif, CVectorExport::BatchLines(FALSE, true)), TRUE);
    EXPECT_NE(ReadFileBytes(path).find("Bounds (1000.000000,4002.000000) (2998.000000,5000.000000)\r\n"),
              std::string::npos);
    EXPECT_NE(ReadFileBytes(path).find("Pline 5\r\n1020.000000 4980.000000\r\n"), std::string::npos);
}

TEST(MifExport, TheMidFileIsReplacedWithTheMifFileOrNeither)
{
    TempDir dir;
    CZelDoc doc;
    MakeMifDocument(doc);
    RecordingUiServices rec;
    ScopedUi ui(rec);
    MifPrompt prompt;
    ScopedPrompts<CExportOptionsPrompt> scoped(prompt);
    const std::string path = dir.File("pair.mif");
    ASSERT_TRUE(doc.ExportVector(path.c_str(), kExportMif));
    const std::string oldMif = ReadFileBytes(path), oldMid = ReadFileBytes(MidOf(path));
    ASSERT_FALSE(oldMid.empty());

    // A read-only MID file: the export fails with its message, the old pair stays.
    AddLine(*doc.Vectors().EditLines(), 0, 9.0f, {{1, 1}, {2, 2}});
    ASSERT_EQ(::chmod(MidOf(path).c_str(), 0444), 0);
    EXPECT_FALSE(doc.ExportVector(path.c_str(), kExportMif));
    EXPECT_EQ(rec.FirstLines().back(), "Error opening file, MIF file not saved.");
    EXPECT_EQ(ReadFileBytes(path), oldMif);
    EXPECT_EQ(ReadFileBytes(MidOf(path)), oldMid);

    // Either file a folder: neither changes.
    ASSERT_EQ(::chmod(MidOf(path).c_str(), 0644), 0);
    // Puts a folder in the place of each file in turn while the real file waits under another
    // name, then restores it to compare its bytes.
    for (const std::string &blocked : {path, MidOf(path)}) {
        const std::string aside = dir.File("aside");
        ASSERT_EQ(::rename(blocked.c_str(), aside.c_str()), 0);
        ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
        EXPECT_FALSE(doc.ExportVector(path.c_str(), kExportMif)) << blocked;
        // rmdir succeeds on an empty folder alone, so this also checks that the failed export left
        // nothing inside it.
        ASSERT_EQ(::rmdir(blocked.c_str()), 0);
        ASSERT_EQ(::rename(aside.c_str(), blocked.c_str()), 0);
        EXPECT_EQ(ReadFileBytes(path), oldMif);
        EXPECT_EQ(ReadFileBytes(MidOf(path)), oldMid);
    }
    // With both names free again the same export goes through and the MID file changes, which
    // shows that the earlier comparisons could have caught a write.
    ASSERT_TRUE(doc.ExportVector(path.c_str(), kExportMif));
    EXPECT_NE(ReadFileBytes(MidOf(path)), oldMid);
}

// Map coordinates carry the document's system as MIF's clause, the point
// layer's too; a system MIF has no form for is said, not hidden.
TEST(MifExport, MapCoordinatesNameTheirSystemOrSayWhyNot)
{
    TempDir dir;
    CZelDoc doc;
    MakeMifDocument(doc);
    doc.Georef().EditWorldFile()->Set(2, 0, 400000, 0, -2, 300000);
    doc.Georef().SetCoordSys("EPSG:27700");
    const std::string lines = dir.File("bng.mif"), points = dir.File("bngp.mif");
    RecordingUiServices rec;
    {
        ScopedUi scope(rec);
        ASSERT_EQ(doc.ExportVector(lines.c_str(), kExportMif, CVectorExport::BatchLines(FALSE, true)), TRUE);
        // The lines are mapped by the world file alone, but the point layer needs control points
        // for its fit and is refused until they are added below.
        ASSERT_EQ(doc.ExportVector(points.c_str(), PointLayerFormat(2), CVectorExport::PointLayer(true)), FALSE);
    }
    const std::string bng = "CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000\r\n";
    // Columns follows the clause at once: an Earth projection gets no Bounds line, unlike a
    // Nonearth one.
    EXPECT_NE(ReadFileBytes(lines).find("Delimiter \",\"\r\n" + bng + "Columns"), std::string::npos);
    // Only the point layer's refusal (no control points yet) was said.
    ASSERT_EQ(rec.Messages().size(), 1u);

    // Three control points for the point layer's bilinear fit.
    AddAffineCornerPoints(doc);
    {
        ScopedUi scope(rec);
        ASSERT_EQ(doc.ExportVector(points.c_str(), PointLayerFormat(2), CVectorExport::PointLayer(true)), TRUE);
    }
    EXPECT_NE(ReadFileBytes(points).find("Delimiter \",\"\r\n" + bng + "Columns 1"), std::string::npos);

    // Krovak: no MIF projection.
    doc.Georef().SetCoordSys("EPSG:5514");
    // A recorder of its own, so the count below is not mixed with the refusal already recorded
    // above.
    RecordingUiServices krovak;
    {
        ScopedUi scope(krovak);
        // A system without a MIF form does not stop the export: the mapped coordinates are written
        // under the default Nonearth line in metres, and a single message names the system that
        // was dropped.
        ASSERT_EQ(doc.ExportVector(lines.c_str(), kExportMif, CVectorExport::BatchLines(FALSE, true)), TRUE);
    }
    EXPECT_NE(ReadFileBytes(lines).find("Coordsys Nonearth Units \"m\" bounds ("), std::string::npos);
    ASSERT_EQ(krovak.Messages().size(), 1u);
    EXPECT_NE(krovak.Messages()[0].find("S-JTSK / Krovak East North has no MIF CoordSys form"), std::string::npos)
        << krovak.Messages()[0];
}
