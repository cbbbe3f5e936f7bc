// The MIF/MID reader from arbitrary bytes. The first byte picks the
// mapping (none, bilinear records, triangulation); the rest up to a zero
// byte is the MIF file and what follows it the MID file (none without a
// zero byte). What was read is then bounded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

#include "FuzzMapping.h"
#include "FuzzSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/MifFile.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QuietUiServices quiet;
    quiet.SetLog([](const std::string &, void *) {}, nullptr);
    ScopedUi scope(quiet);

    const std::string mif = fuzzsupport::TempPath("mif", ".mif");
    const std::string mid = MifMidPath(mif);
    const uint8_t *body = data + 1;
    const size_t bodySize = size - 1;
    const uint8_t *zero = static_cast<const uint8_t *>(std::memchr(body, 0, bodySize));
    const size_t mifSize = zero ? static_cast<size_t>(zero - body) : bodySize;
    fuzzsupport::WriteFile(mif, body, mifSize);
    if (zero)
        fuzzsupport::WriteFile(mid, zero + 1, bodySize - mifSize - 1);

    CTriangleList triangles;
    const CExportMapping mapping = fuzzsupport::PickMapping(data[0], triangles);

    CChainList lines;
    CPtList points;
    CNoteList notes;
    CVectorReadTarget target;
    target.lines = &lines;
    target.points = &points;
    target.notes = &notes;
    MifReader().Read(mif, mapping, target);
    unlink(mif.c_str());
    unlink(mid.c_str());

    // Bounds of extreme coordinates saturate.
    lines.RecalcRects();
    lines.GetBoundingRect();
    lines.GetBoundingRectF();
    points.GetBoundingRect();
    points.GetBoundingRectF();
    return 0;
}
