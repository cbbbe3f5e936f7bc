// The outlines of the fax sheets of ../shared/data against their components
// labelled by flood fill (tests/vectorize/OutlineBorders.h).
#include <gtest/gtest.h>

#include <string>

#include "support/BilevelSheets.h"
#include "OutlineBorders.h"

using namespace outline_borders;

TEST(EdgeTraceSheets, EveryBorderOnceOnTheFaxSheets)
{
    const bool found = ForEachBilevelSheet([](const std::string &name, const CRasterImage &page) {
        const Components parts(page);
        const auto lines = Outlines(page, Way::Bands);
        ExpectEveryBorderOnce(parts, lines, name);
        RecordProperty(name, std::to_string(lines.size()) + " outlines, " + std::to_string(parts.InkCount()) +
                                 " ink components, " + std::to_string(parts.PaperCount() - 1) + " holes");
    });
    if (!found)
        GTEST_SKIP() << "../shared/data is absent";
}
