// GEN, PNT and XYZ exports: the stored examples, the four mapping methods
// against hand-computed coordinates, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <limits>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/GenFile.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

namespace {

// The lines of the examples: IDs 12.75 and -3.5, the second line with one vertex.
void AddExampleLines(CZelDoc &doc)
{
    // These fractions are exact in a float, so the decimals in the stored files do not depend on
    // rounding.
    AddLine(*doc.Vectors().EditLines(), 0, 12.75f, {{1.5f, 2.25f}, {10, 20}, {30.125f, 40}});
    AddLine(*doc.Vectors().EditLines(), 0, -3.5f, {{5, 6}});
}

CArcExportOptions ArcOptions(int method, BOOL integerIds = TRUE)
{
    // Built without document facts, the options depend on the arguments alone. The method is the
    // button number: 1 to 4 are the mappings, 0 applies none, and -1 stands for no choice and
    // behaves like 0 in the cases below.
    CArcExportOptions o(nullptr);
    o.method = method;
    o.saveIdAsInteger = integerIds;
    return o;
}

// Workspace (0, 0, 100, 100) and two lines for the mapping cases.
void AddMappingLines(CZelDoc &doc)
{
    RECT ws{0, 0, 100, 100};
    // An ASSERT in a helper leaves only the helper. If it failed, the calling test would go on
    // without the line added below, but would be marked as failed.
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddLine(*doc.Vectors().EditLines(), 0, 7, {{10, 20}, {30.5f, 7.25f}});
}

// Control points on X = 2x + 0.5y + 0.01xy + 100, Y = -x + 3y + 0.02xy + 200.
void AddBilinearControlPoints(CZelDoc &doc)
{
    // Each coordinate has four unknown coefficients and there are five points, all exactly on the
    // surface, so the fit has to reproduce the formula. The point (50, 30), for example, maps to
    // (230, 270).
    const double pts[5][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 30}};
    for (const auto &p : pts) {
        const double x = p[0], y = p[1];
        AddControlPoint(doc, x, y, 2 * x + 0.5 * y + 0.01 * x * y + 100, -x + 3 * y + 0.02 * x * y + 200);
    }
}

// count lines of 0 to 139 vertices (some without any) at random places and
// IDs, the same for the same seed.
void AddRandomGenLines(CChainList &list, uint32_t seed, int count)
{
    // Unsigned arithmetic wraps, so the sequence is defined for every seed. The lambda advances
    // the function's own copy of the seed, and the caller's value stays as it was.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < count; i++) {
        CChain *c = list.NewChain();
        // IDs run from -1250 to 1250 in steps of 1/8, which a float holds exactly. Many have a
        // fraction, and both signs occur, so the truncation to integer IDs is exercised in both
        // directions.
        c->m_id = static_cast<float>(static_cast<int>(next() % 20001) - 10000) / 8.0f;
        // The range is -10 to 139, and a count of zero or less skips the loop below. That is 11 of
        // the 150 possible values, so a few lines in a hundred have no vertices.
        const int n = static_cast<int>(next() % 150) - 10;
        for (int k = 0; k < n; k++)
            c->AddPoint(CPointf(static_cast<float>(next() % 4000000) / 97.0f, static_cast<float>(next() % 4000000) / 61.0f));
    }
}

} // namespace

TEST(GenExport, StoredExamples)
{
    TempDir dir;
    CZelDoc doc;
    AddExampleLines(doc);
    ASSERT_EQ(doc.ExportVector(dir.File("int.gen").c_str(), kExportGen, CVectorExport::Given(ArcOptions(0, TRUE))),
              TRUE);
    ExpectMatchesGolden(dir.File("int.gen"), "gen_integer_ids.gen");
    ASSERT_EQ(doc.ExportVector(dir.File("dec.gen").c_str(), kExportGen, CVectorExport::Given(ArcOptions(0, FALSE))),
              TRUE);
    ExpectMatchesGolden(dir.File("dec.gen"), "gen_decimal_ids.gen");

    // The script and batch form; a line without vertices leaves an empty line.
    AddLine(*doc.Vectors().EditLines(), 0, 9, {});
    CChainList &genLines = *doc.Vectors().EditLines();
    // The second line moves to the end, which puts the line without vertices between the two
    // others: 12.75, 9, -3.5. Its empty line then falls in the middle of the file and not at the
    // end.
    genLines.AddTail(genLines.Detach(std::next(genLines.begin())));
    ASSERT_EQ(doc.ExportVector(dir.File("batch.gen").c_str(), kExportGen, CVectorExport::BatchLines(FALSE)), TRUE);
    ExpectMatchesGolden(dir.File("batch.gen"), "gen_batch.gen");
    EXPECT_EQ(doc.Settings().vectorPath, dir.File("batch.gen"));

    // A document without lines still gives a file, and the plain and the batch form each have
    // their own stored example for it.
    CZelDoc empty;
    ASSERT_EQ(empty.ExportVector(dir.File("empty.gen").c_str(), kExportGen, CVectorExport::Given(ArcOptions(0))), TRUE);
    ExpectMatchesGolden(dir.File("empty.gen"), "gen_empty.gen");
    ASSERT_EQ(empty.ExportVector(dir.File("empty_batch.gen").c_str(), kExportGen, CVectorExport::BatchLines(FALSE)),
              TRUE);
    ExpectMatchesGolden(dir.File("empty_batch.gen"), "gen_batch_empty.gen");
}

TEST(GenExport, MappingMethodsGiveHandComputedCoordinates)
{
    struct Case {
        const char *name;
        int method;
        void (*setup)(CZelDoc &);
        const char *vertices;
        // The setting counts the mappings from 0, one less than the button number: button 1 is
        // stored as 0 and button 4 as 3. Both -1 and 0 on the button side are stored as -1.
        int stored;
    };
    const Case cases[] = {
        {"none", -1, nullptr, "10.000000,20.000000\r\n30.500000,7.250000\r\n", -1},
        {"don't apply", 0, nullptr, "10.000000,20.000000\r\n30.500000,7.250000\r\n", -1},
        // 2*30.5 + 0.5*7.25 + 0.01*30.5*7.25 + 100; -30.5 + 3*7.25 + 0.02*30.5*7.25 + 200
        {"bilinear", 1, AddBilinearControlPoints, "132.000000,254.000000\r\n166.836250,195.672500\r\n", 0},
        // every triangle carries the same affine transform
        {"triangulation", 2, AddAffineCornerPoints, "120.000000,472.500000\r\n161.000000,496.750000\r\n", 1},
        // 0.5x + 0.1y + 1000, 0.2x - 0.5y + 2000
        {"world file", 3, [](CZelDoc &d) { d.Georef().EditWorldFile()->Set(0.5, 0.1, 1000, 0.2, -0.5, 2000); },
         "1007.000000,1992.000000\r\n1015.975000,2002.475000\r\n", 2},
        // y' = top + bottom - y
        {"vertical flip", 4, nullptr, "10.000000,80.000000\r\n30.500000,92.750000\r\n", 3},
    };
    for (const Case &c : cases) {
        // Each case has its own document, so control points or a world file from one case cannot
        // influence the next.
        TempDir dir;
        CZelDoc doc;
        AddMappingLines(doc);
        if (c.setup)
            c.setup(doc);
        const std::string path = dir.File("m.gen");
        ASSERT_EQ(doc.ExportVector(path.c_str(), kExportGen, CVectorExport::Given(ArcOptions(c.method))), TRUE)
            << c.name;
        // The file holds the ID as an integer, the vertices, an END for the line and a last END
        // for the file.
        EXPECT_EQ(ReadFileBytes(path), std::string("7\r\n") + c.vertices + "END\r\nEND\r\n") << c.name;
        EXPECT_EQ(doc.Settings().mappingMethod, c.stored) << c.name;
        // The vertical flip leaves the lines and the vector file path alone.
        EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetPoint(1), CPointf(30.5f, 7.25f)) << c.name;
        EXPECT_EQ(doc.Settings().vectorPath, c.method == 4 ? std::string() : path) << c.name;
    }
}

// An export writes a file of its own, not the project: lines that only
// the export holds are still unsaved, in any mapping.
TEST(GenExport, AnExportLeavesTheProjectUnsaved)
{
    TempDir dir;
    CZelDoc doc;
    AddMappingLines(doc);
    // A shift by 5 in both directions, needed only so that method 3 has a world file to work with.
    doc.Georef().EditWorldFile()->Set(1, 0, 5, 0, 1, 5);
    // The three exports share one document. A flag cleared by one of them would stay cleared, so
    // the first method reported is the one to look at.
    for (int method : {3, 4, 0}) {
        ASSERT_EQ(doc.ExportVector(dir.File("a.gen").c_str(), kExportGen, CVectorExport::Given(ArcOptions(method))),
                  TRUE);
        EXPECT_EQ(doc.Project().IsProjectModified(), TRUE) << method;
    }
}

TEST(GenExport, FailuresLeaveThePreviousFileAndTheDocument)
{
    struct Case {
        const char *name;
        int method;
        void (*setup)(CZelDoc &);
        const char *message;
    };
    const Case cases[] = {
        {"collinear control points", 1,
         [](CZelDoc &d) {
             // The three points (0, 0), (10, 0) and (20, 0) lie on one line, which says nothing
             // about how the result changes with y, so there is no fit.
             for (int i = 0; i < 3; i++)
                 AddControlPoint(d, i * 10, 0, i, 0);
         },
         "Bad control points for mapping, please reselect."},
        {"too few for triangles", 2, [](CZelDoc &d) { AddControlPoint(d, 0, 0, 0, 0); },
         "Bad control points for mapping, please reselect."},
        {"no world file", 3, nullptr, "Bad control points for mapping, please reselect."},
        // A vertex far outside every triangle cannot be mapped.
        {"vertex beyond the triangles", 2,
         [](CZelDoc &d) {
             // The control points are good and the first two vertices can be mapped; the one added
             // here alone has to make the whole export fail.
             AddAffineCornerPoints(d);
             d.Vectors().Lines().GetHead()->AddPoint(50000, 50000);
         },
         "Bad control points for mapping, please reselect."},
    };
    for (const Case &c : cases) {
        TempDir dir;
        RecordingUiServices rec;
        ScopedUi ui(rec);
        CZelDoc doc;
        AddMappingLines(doc);
        if (c.setup)
            c.setup(doc);
        const std::string path = dir.File("old.gen");
        // The temporary stream closes at the end of this statement, so "previous" is on disk
        // before the export starts. Finding it afterwards shows that a failed mapping does not
        // truncate the target.
        std::ofstream(path) << "previous";
        EXPECT_EQ(doc.ExportVector(path.c_str(), kExportGen, CVectorExport::Given(ArcOptions(c.method))), FALSE)
            << c.name;
        EXPECT_EQ(rec.Messages(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(ReadFileBytes(path), "previous") << c.name;
        EXPECT_EQ(doc.Settings().vectorPath, "") << c.name;
        EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetPoint(0), CPointf(10, 20));
    }

    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    AddMappingLines(doc);
    // The flip needs neither control points nor a world file, so the missing folder is what makes
    // this export fail.
    EXPECT_EQ(doc.ExportVector("/nonexistent-folder/x.gen", kExportGen, CVectorExport::Given(ArcOptions(4))), FALSE);
    EXPECT_EQ(rec.FirstLines(), std::vector<std::string>{"Error saving line data."});
}

TEST(GenExport, ListWritersAndProgress)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CChainList list;
    for (int i = 0; i < 45; i++)
        AddLine(list, 0, static_cast<float>(i), {{static_cast<float>(i), 1}});
    const double x[4] = {1, 0, 0, 10}, y[4] = {0, 1, 0, 20};
    // The fourth coefficient of each record is the constant: the vertex (1, 1) of the second line
    // becomes (1 + 10, 1 + 20), or 11 and 21.
    ASSERT_EQ(WriteGenLines(list, dir.File("a.gen"), TRUE, CExportMapping::Records(x, y, 4), 6, nullptr), TRUE);
    EXPECT_EQ(rec.progressUpper, 2);
    const std::vector<std::string> lines = CrLfLines(ReadFileBytes(dir.File("a.gen")));
    // Each of the 45 lines takes three rows, its ID, one vertex and END, and the file's own END
    // follows. Row 3 is therefore the ID of the second line.
    ASSERT_EQ(lines.size(), 45u * 3 + 1);
    EXPECT_EQ(lines[3], "1");
    EXPECT_EQ(lines[4], "11.000000,21.000000");
    // Null records or order 0: image coordinates.
    ASSERT_EQ(WriteGenLines(list, dir.File("b.gen"), TRUE, CExportMapping::Records(x, nullptr, 4), 6, nullptr), TRUE);
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir.File("b.gen")))[1], "0.000000,1.000000");
    EXPECT_EQ(WriteGenLines(list, dir.File("none/c.gen"), TRUE, CExportMapping::Image(), 6, nullptr), FALSE);

    // An empty triangle list can map no vertex. The flag tells this failure from one of writing
    // the file; callers that do not need to know pass null.
    CTriangleList empty;
    BOOL unmapped = FALSE;
    EXPECT_EQ(WriteGenLines(list, dir.File("t.gen"), TRUE, CExportMapping::Triangles(&empty), 6, &unmapped), FALSE);
    EXPECT_EQ(unmapped, TRUE);
    EXPECT_FALSE(FileExists(dir.File("t.gen")));
}

TEST(GenExport, ManyLinesAreWrittenAsPrintfWritesThemOneByOne)
{
    // Enough vertices for many pieces formatted on several threads; the
    // reference is printf, line after line, as the writers once did it.
    CChainList list;
    AddRandomGenLines(list, 62, 3000);
    std::string plain, batch;
    bool first = true;
    for (const CChain *c : list) {
        // The plain form writes the ID and END for each line, even one without vertices.
        plain += FormatC("%d\r\n", TruncateId(c->m_id));
        // In the batch form the line break stands before each line but the first, and END carries
        // none of its own. A line without vertices adds only this break, so between two others it
        // shows as one empty row.
        if (!first)
            batch += "\r\n";
        first = false;
        if (!c->Points().empty())
            batch += FormatC("%d\r\n", TruncateId(c->m_id));
        for (const CPointf &p : c->Points()) {
            plain += FormatC("%f,%f\r\n", p.x, p.y);
            batch += FormatC("%f,%f\r\n", p.x, p.y);
        }
        plain += "END\r\n";
        if (!c->Points().empty())
            batch += "END";
    }
    plain += "END\r\n";
    batch += "\r\nEND\r\n";

    TempDir dir;
    ASSERT_EQ(WriteGenLines(list, dir.File("a.gen"), TRUE, CExportMapping::Image(), 6, nullptr), TRUE);
    // The strings are compared outside the macro, so a mismatch does not print two very large
    // files.
    EXPECT_TRUE(ReadFileBytes(dir.File("a.gen")) == plain);
    ASSERT_EQ(WriteBatchGenLines(list, dir.File("b.gen"), CExportMapping::Image(), 6), TRUE);
    EXPECT_TRUE(ReadFileBytes(dir.File("b.gen")) == batch);
}

TEST(GenExport, AnyNumberOfThreadsWritesTheBytesOfOne)
{
    // About 16 pieces of lines: several windows of pieces on two threads,
    // pieces finishing out of order in one window on eight.
    CChainList many, none;
    AddRandomGenLines(many, 7, 4000);
    TempDir dir;
    // The empty list has to come last: the checks after the loop read the files its final round
    // left behind.
    for (const CChainList *list : {&many, &none}) {
        // The last argument is the number of threads; the output of one thread is the reference
        // for the others.
        ASSERT_EQ(WriteGenLines(*list, dir.File("one.gen"), FALSE, CExportMapping::Image(), 6, nullptr, 1), TRUE);
        ASSERT_EQ(WriteBatchGenLines(*list, dir.File("one.bgen"), CExportMapping::Image(), 6, 1), TRUE);
        const std::string plain = ReadFileBytes(dir.File("one.gen")), batch = ReadFileBytes(dir.File("one.bgen"));
        // Guards the comparisons below, which two empty files would also pass.
        EXPECT_EQ(plain.empty(), false);
        for (int threads : {2, 8}) {
            ASSERT_EQ(WriteGenLines(*list, dir.File("n.gen"), FALSE, CExportMapping::Image(), 6, nullptr, threads), TRUE);
            EXPECT_TRUE(ReadFileBytes(dir.File("n.gen")) == plain) << threads << " threads, " << list->GetCount();
            ASSERT_EQ(WriteBatchGenLines(*list, dir.File("n.bgen"), CExportMapping::Image(), 6, threads), TRUE);
            EXPECT_TRUE(ReadFileBytes(dir.File("n.bgen")) == batch) << threads << " threads, " << list->GetCount();
        }
    }
    EXPECT_EQ(ReadFileBytes(dir.File("n.gen")), "END\r\n");
    // With no lines, only the closing "\r\nEND\r\n" of the batch form remains, so this file starts
    // with an empty row, unlike the plain one.
    EXPECT_EQ(ReadFileBytes(dir.File("n.bgen")), "\r\nEND\r\n");

    // A vertex that cannot be mapped stops every thread and leaves no file.
    CTriangleList noTriangles;
    BOOL unmapped = FALSE;
    EXPECT_EQ(WriteGenLines(many, dir.File("t.gen"), TRUE, CExportMapping::Triangles(&noTriangles), 6, &unmapped, 4),
              FALSE);
    EXPECT_EQ(unmapped, TRUE);
    EXPECT_FALSE(FileExists(dir.File("t.gen")));
}

TEST(GenExport, IdsBeyondTheIntegerRangeAreClamped)
{
    TempDir dir;
    CZelDoc doc;
    AddLine(*doc.Vectors().EditLines(), 0, 3e10f, {{1, 1}});
    AddLine(*doc.Vectors().EditLines(), 0, -3e10f, {{1, 1}});
    AddLine(*doc.Vectors().EditLines(), 0, std::numeric_limits<float>::quiet_NaN(), {{1, 1}});
    ASSERT_EQ(doc.ExportVector(dir.File("a.gen").c_str(), kExportGen, CVectorExport::Given(ArcOptions(0))), TRUE);
    const std::vector<std::string> lines = CrLfLines(ReadFileBytes(dir.File("a.gen")));
    // Three lines of three rows each and the final END make ten, with the IDs in rows 0, 3 and 6.
    // The NaN has no nearest integer and is written as 0.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "2147483647");
    EXPECT_EQ(lines[3], "-2147483648");
    EXPECT_EQ(lines[6], "0");
}

TEST(XyzExport, LinesInImageAndMapCoordinates)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    AddLine(*doc.Vectors().EditLines(), 0, 4, {{1, 2}, {3, 4}, {5, 6}});
    AddLine(*doc.Vectors().EditLines(), 0, 2.5f, {{7, 8}, {9, 10}});
    CExportFacts facts = GetExportFacts(doc);
    // The options take their starting method from the facts: without a world file the mapping is
    // not applied, and once one is set below, the method is 3. The facts have to be fetched again
    // after the change.
    CXyzExportOptions o(&facts);
    ASSERT_EQ(o.method, MappingMethodToButton(MappingMethod::DontApply));
    ASSERT_EQ(doc.ExportVector(dir.File("a.xyz").c_str(), kExportXyz, CVectorExport::Given(o)), TRUE);
    EXPECT_EQ(ReadFileBytes(dir.File("a.xyz")), "1.000000 2.000000 4.000000\r\n3.000000 4.000000 4.000000\r\n"
                                          "5.000000 6.000000 4.000000\r\n7.000000 8.000000 2.500000\r\n"
                                          "9.000000 10.000000 2.500000\r\n");

    doc.Georef().EditWorldFile()->Set(2, 0, 100, 0, -1, 50);
    facts = GetExportFacts(doc);
    CXyzExportOptions mapped(&facts);
    ASSERT_EQ(mapped.method, 3);
    // No options are given, so the export works out its own and must arrive at the world file too.
    // The last vertex (9, 10) becomes 2*9 + 100 and -10 + 50, and the ID 2.5 keeps its fraction.
    ASSERT_EQ(doc.ExportVector(dir.File("b.xyz").c_str(), kExportXyz), TRUE);
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir.File("b.xyz")))[4], "118.000000 40.000000 2.500000");

    // The lines' own XYZ writers give the same lines.
    {
        TextFileWriter f(dir.File("c.xyz"));
        double x[4], y[4];
        // The world file gives three coefficients for each coordinate, hence the count of 3 below;
        // the fourth element stays unset and must not be counted.
        ASSERT_TRUE(doc.Georef().WorldFile().GetAffine(x, y, FALSE));
        EXPECT_EQ(WriteXyzLines(doc.Vectors().Lines(), f, CExportMapping::Records(x, y, 3), 6), TRUE);
        // The file must be closed before it is read back and compared below.
        ASSERT_TRUE(f.Close());
    }
    EXPECT_EQ(ReadFileBytes(dir.File("c.xyz")), ReadFileBytes(dir.File("b.xyz")));

    // The world file is gone while the options still ask for it, so the export has to refuse and
    // not fall back to image coordinates.
    doc.Georef().EditWorldFile()->Reset();
    mapped.method = 3;
    EXPECT_EQ(doc.ExportVector(dir.File("d.xyz").c_str(), kExportXyz, CVectorExport::Given(mapped)), FALSE);
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Can not apply TFW data. XYZ file not saved."});
    EXPECT_FALSE(FileExists(dir.File("d.xyz")));
}

TEST(PntExport, PointFileMethodsAndPaths)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    ASSERT_EQ(doc.ExportVector(dir.File("a.pnt").c_str(), kExportPnt, CVectorExport::Given(ArcOptions(0))), TRUE);
    // A document without points still gives the closing END, while the empty XYZ file further down
    // has no content at all.
    EXPECT_EQ(ReadFileBytes(dir.File("a.pnt")), "END\r\n");
    EXPECT_EQ(doc.Settings().pointPath, dir.File("a.pnt"));

    ASSERT_EQ(doc.ExportVector(dir.File("b.pnt").c_str(), kExportPnt, CVectorExport::Given(ArcOptions(4))), TRUE);
    // The flipped file does not become the document's point file, so the path stays at a.pnt,
    // although the method is remembered as 3, one less than its button.
    EXPECT_EQ(doc.Settings().pointPath, dir.File("a.pnt"));
    EXPECT_EQ(doc.Settings().mappingMethod, 3);

    // The three failures have separate causes, in this order: no world file, no control points for
    // triangles, and a missing folder. The messages are compared in the same order.
    EXPECT_EQ(doc.ExportVector(dir.File("c.pnt").c_str(), kExportPnt, CVectorExport::Given(ArcOptions(3))), FALSE);
    EXPECT_EQ(doc.ExportVector(dir.File("c.pnt").c_str(), kExportPnt, CVectorExport::Given(ArcOptions(2))), FALSE);
    EXPECT_EQ(doc.ExportVector(dir.File("no/c.pnt").c_str(), kExportPnt, CVectorExport::Given(ArcOptions(0))), FALSE);
    const std::vector<std::string> expected = {"Error applying TFW parameters.",
                                               "Bad control points for mapping, please reselect.",
                                               "Error saving point data."};
    EXPECT_EQ(rec.FirstLines(), expected);

    // The point exports of the point layer command.
    ASSERT_EQ(doc.ExportVector(dir.File("p.xyz").c_str(), PointLayerFormat(4), CVectorExport::PointLayer()), TRUE);
    EXPECT_EQ(ReadFileBytes(dir.File("p.xyz")), "");
    // The mapped point layer export needs control points, and this document has none.
    EXPECT_EQ(doc.ExportVector(dir.File("g.pnt").c_str(), PointLayerFormat(0), CVectorExport::PointLayer(true)), FALSE);
    EXPECT_TRUE(rec.Saw("Need more than 3 control points to do the mapping."));
}

TEST(BatchExport, GeoGenUsesFitWorldFileOrIdentity)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    AddMappingLines(doc);
    // Two control points and no world file: the identity in the mapped form.
    AddControlPoint(doc, 0, 0, 5, 5);
    AddControlPoint(doc, 10, 0, 15, 5);
    // Two control points are too few for a fit and there is no world file, so the coordinates come
    // out unchanged. The mapped form does not set the vector path, as the check after it shows.
    ASSERT_EQ(doc.ExportVector(dir.File("a.gen").c_str(), kExportGen, CVectorExport::BatchLines(FALSE, true)), TRUE);
    EXPECT_EQ(ReadFileBytes(dir.File("a.gen")), "7\r\n10.000000,20.000000\r\n30.500000,7.250000\r\nEND\r\nEND\r\n");
    EXPECT_EQ(doc.Settings().vectorPath, "");

    doc.Georef().EditWorldFile()->Set(0.5, 0.1, 1000, 0.2, -0.5, 2000);
    ASSERT_EQ(doc.ExportVector(dir.File("b.gen").c_str(), kExportGen, CVectorExport::BatchLines(FALSE, true)), TRUE);
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir.File("b.gen")))[1], "1007.000000,1992.000000");

    // From 3 control points on the fit wins; a failed fit says nothing.
    AddControlPoint(doc, 20, 0, 25, 5);
    // The three control points all have y = 0, so the fit fails. The world file set above would
    // still work but must not be used in its place: the number of points alone decides which
    // mapping is tried.
    EXPECT_EQ(doc.ExportVector(dir.File("c.gen").c_str(), kExportGen, CVectorExport::BatchLines(FALSE, true)), FALSE);
    EXPECT_FALSE(FileExists(dir.File("c.gen")));
    EXPECT_TRUE(rec.Messages().empty());
}

TEST(GenExport, HiddenLayersAreNeverWritten)
{
    TempDir dir;
    CZelDoc doc;
    CLayer *hidden = doc.Vectors().EditLayers()->AddNewLayer();
    AddLine(*doc.Vectors().EditLines(), 0, 1, {{1, 1}});
    AddLine(*doc.Vectors().EditLines(), hidden->m_id, 2, {{2, 2}});
    hidden->SetOn(FALSE);
    // Switching the layer off is followed by this call, which carries the state over to the lines.
    // The next check makes sure that the line is hidden before any export runs.
    doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers());
    ASSERT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetCount(), 1);
    ASSERT_EQ(doc.ExportVector(dir.File("a.gen").c_str(), kExportGen, CVectorExport::Given(ArcOptions(0))), TRUE);
    EXPECT_EQ(ReadFileBytes(dir.File("a.gen")), "1\r\n1.000000,1.000000\r\nEND\r\nEND\r\n");
    ASSERT_EQ(doc.ExportVector(dir.File("b.gen").c_str(), kExportGen, CVectorExport::BatchLines(FALSE)), TRUE);
    // For a single line with vertices, the batch form gives the same bytes as the plain one; the
    // two differ only for lines without vertices or an empty list.
    EXPECT_EQ(ReadFileBytes(dir.File("b.gen")), "1\r\n1.000000,1.000000\r\nEND\r\nEND\r\n");
    ASSERT_EQ(doc.ExportVector(dir.File("c.xyz").c_str(), kExportXyz), TRUE);
    EXPECT_EQ(ReadFileBytes(dir.File("c.xyz")), "1.000000 1.000000 1.000000\r\n");
}
