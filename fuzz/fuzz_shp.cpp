// The shapefile reader from arbitrary bytes. The first byte picks the
// mapping to pixels (none, bilinear records, a triangulation); the next two
// give the length of an attribute table written beside the main file, the
// rest is the main file. Whatever was read is then bounded and its
// attributes looked up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "FuzzMapping.h"
#include "FuzzSupport.h"
#include "formats/Shapefile.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"

namespace {

void RemoveSet(const std::string &stem)
{
    for (const char *ext : {".shp", ".dbf"})
        unlink((stem + ext).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    const int kind = data[0] % 3;
    const size_t tableSize = std::min<size_t>(size - 3, static_cast<size_t>(data[1] | data[2] << 8));
    const std::string stem = fuzzsupport::TempPath("shp");
    if (!fuzzsupport::WriteFile(stem + ".shp", data + 3 + tableSize, size - 3 - tableSize))
        return 0;
    if (tableSize > 0)
        fuzzsupport::WriteFile(stem + ".dbf", data + 3, tableSize);

    CTriangleList triangles;
    const CExportMapping mapping = fuzzsupport::PickMapping(kind, triangles);

    CChainList lines;
    CPtList points;
    CLayerList layers;
    CVectorReadTarget target;
    target.lines = &lines;
    target.points = &points;
    target.layers = &layers;
    CAVFile(stem + ".shp", target, mapping).Import();
    RemoveSet(stem);

    // What the document does next with imported lines and points.
    lines.RecalcRects();
    lines.GetBoundingRectF();
    points.GetBoundingRectF();
    for (const CChain *c : lines)
        for (size_t i = 0; i < lines.m_columnNames.size(); i++)
            c->GetAttribute(static_cast<int>(i));
    return 0;
}
