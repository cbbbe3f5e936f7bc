// Empty files and files of another kind under a vector format's name hold
// nothing to import: each fails with its reason, and the document stays
// empty, instead of a success that read nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

TEST(ImportLosses, EmptyAndMisnamedFilesFailWithTheirReason)
{
    TempDir dir;
    struct Case {
        const char *name;
        const char *text;
        const char *reason;
    };
    const Case cases[] = {
        {"empty.shp", "", "LoadVector empty.shp: the file is empty."},
        {"empty.dxf", "", "LoadVector empty.dxf: the file is empty."},
        {"empty.gen", "", "LoadVector empty.gen: the file is empty."},
        {"lines.dxf", "1\n10,20\n30,40\nEND\nEND\n", "LoadVector lines.dxf: this is not a DXF file: it has no SECTION."},
        {"text.shp", "1\n10,20\n30,40\nEND\nEND\n",
         "LoadVector text.shp: this is not a shapefile: it does not begin with the shapefile header."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir.File(c.name), std::ios::binary) << c.text;
        ScopedRecording recording;
        CZelDoc doc;
        EXPECT_FALSE(doc.ImportVector(dir.File(c.name).c_str()));
        const std::vector<std::string> messages = recording.ui.Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], c.reason);
        EXPECT_TRUE(doc.Lines().IsEmpty());
    }
}
