// The shapefile reader from arbitrary bytes. The first byte picks the
// mapping to pixels (none, bilinear records, a triangulation); the next two
// give the length of an attribute table written beside the main file, the
// rest is the main file. Whatever was read is then bounded, drawn into an
// export of its own and written back as a set.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "formats/Shapefile.h"
#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"

namespace {

void RemoveSet(const std::string &stem)
{
    for (const char *ext : {".shp", ".shx", ".dbf", ".cpg"})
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

    CExportMapping mapping;
    CControlPtList cps;
    CTriangleList triangles;
    if (kind == 1) {
        static const double xCoef[4] = {2.0, 0.5, 0.01, 100.0};
        static const double yCoef[4] = {-0.5, 1.5, 0.02, 50.0};
        mapping = CExportMapping::Records(xCoef, yCoef, 4);
    } else if (kind == 2) {
        const double src[4][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
        for (const auto &s : src) {
            CControlPt *cp = cps.AddNew();
            cp->m_sourceX = s[0] * 2 + 7;
            cp->m_sourceY = s[1] * 3 - 5;
            cp->m_targetX = s[0];
            cp->m_targetY = s[1];
        }
        triangles.Triangulate(cps, RECT{0, 0, 100, 100}, TRUE);
        mapping = CExportMapping::Triangles(&triangles);
    }

    CChainList lines;
    CPtList points;
    CLayerList layers;
    CVectorReadTarget target;
    target.lines = &lines;
    target.points = &points;
    target.layers = &layers;
    CAVFile(stem + ".shp", target, mapping).Import();
    RemoveSet(stem);

    lines.RecalcRects();
    lines.GetBoundingRectF();
    points.GetBoundingRectF();
    const std::string out = fuzzsupport::TempPath("shp_out");
    CAVFile(out + ".shp", lines, RECT{0, 0, 100, 100}, CExportMapping::Image(), TRUE).Export(TRUE, TRUE);
    CAVFile(out + ".shp", lines, RECT{0, 0, 100, 100}, CExportMapping::Image(), FALSE).Export(FALSE, FALSE);
    CAVFile(out + ".shp", points, RECT{0, 0, 100, 100}, CExportMapping::Image()).Export(TRUE, TRUE);
    RemoveSet(out);
    return 0;
}
