// Vector files read while memory gives out: a read either brings in every
// feature of the file or fails (false, or out of memory thrown up to the
// command that runs it). A read that lets a feature go and reports success
// loses the user's data without a word.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "VectorTestSupport.h"
#include "formats/DxfReader.h"
#include "formats/FormatRegistry.h"
#include "formats/VectorFormat.h"
#include "georef/ExportMapping.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"

namespace {

// The number of features a complete read of a sample file leaves in the target lists.
struct Counts {
    int lines, points, notes;
};

// The reader is held as a function and called inside the failing scope, so allocations made while
// fetching it are exposed to the failure too.
struct ReadCase {
    const char *name;
    const CVectorReader &(*reader)();
    const char *file;
    const char *text;
    Counts whole;
};

// DXF alternates a group code line with a value line: 10 and 20 give the start point, 11 and 21
// the end, 1 the text. Three LINE and one TEXT entities make the expected {3, 0, 1}.
const char kDxf[] = "0\nSECTION\n2\nENTITIES\n"
                    "0\nLINE\n8\n0\n10\n1\n20\n1\n11\n50\n21\n1\n"
                    "0\nLINE\n8\n0\n10\n1\n20\n5\n11\n50\n21\n5\n"
                    "0\nLINE\n8\n0\n10\n1\n20\n9\n11\n50\n21\n9\n"
                    "0\nTEXT\n8\n0\n10\n5\n20\n20\n40\n3\n1\nNote\n"
                    "0\nENDSEC\n0\nEOF\n";

const char kMif[] = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
                    "CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\nColumns 1\n  ID Integer\nData\n\n"
                    "Line 1 1 50 1\nLine 1 5 50 5\nLine 1 9 50 9\nPoint 5 20\nPoint 6 21\n";

// An ID, its points and END make up a line; the extra END closes the file.
const char kGen[] = "1\n1,1\n50,1\nEND\n2\n1,5\n50,5\nEND\n3\n1,9\n50,9\nEND\nEND\n";

const ReadCase kCases[] = {
    {"DXF", DxfReader, "in.dxf", kDxf, {3, 0, 1}},
    {"MIF", MifReader, "in.mif", kMif, {3, 2, 0}},
    {"GEN", GenReader, "in.gen", kGen, {3, 0, 0}},
};

TEST(ImportUnderFailingMemory, EveryFeatureOrAFailure)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    for (const ReadCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.file);
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        bool wholeSeen = false;
        // Fails the first allocation, then the second, and so on, until a read finishes without
        // reaching the chosen one. The limit of 400 keeps the loop finite.
        for (long n = 1; n <= 400 && !wholeSeen; n++) {
            // The lists are new for each attempt, so features left by a read that failed halfway
            // cannot add to the next count.
            CChainList lines;
            CPtList points;
            CNoteList notes;
            CLayerList layers;
            CVectorReadTarget target;
            target.lines = &lines;
            target.points = &points;
            target.notes = &notes;
            target.layers = &layers;
            BOOL ok = FALSE;
            bool failed = false;
            {
                // The injection lives only in this block, so the checks below can allocate
                // normally.
                InjectNewFailure fail(n);
                try {
                    ok = c.reader().Read(path, CExportMapping::Image(), target);
                } catch (const std::bad_alloc &) {
                    failed = true;
                }
                // This has to be read while the injection is still in place. A countdown above
                // zero means allocation n was not reached.
                wholeSeen = g_newFailCountdown > 0; // the read ended before the failing allocation
            }
            // A reported failure is a correct outcome, whatever the lists then hold; the counts
            // matter when the read claims success.
            if (failed || !ok)
                continue;
            EXPECT_EQ(lines.GetCount(), c.whole.lines) << "allocation " << n;
            EXPECT_EQ(points.GetCount(), c.whole.points) << "allocation " << n;
            EXPECT_EQ(notes.GetCount(), c.whole.notes) << "allocation " << n;
        }
        EXPECT_TRUE(wholeSeen) << "the read needs more than 400 allocations";
    }
}

} // namespace
