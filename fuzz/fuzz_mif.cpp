// The MIF/MID reader from arbitrary bytes. The first byte picks the
// mapping (none, bilinear records, triangulation); the rest up to a zero
// byte is the MIF file and what follows it the MID file (none without a
// zero byte). What was read is then bounded and written back as MIF.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/MifFile.h"
#include "georef/Triangle.h"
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

    static const double xCoef[4] = {2.0, 0.5, 0.01, 100.0};
    static const double yCoef[4] = {-0.5, 1.5, 0.02, 50.0};
    CTriangleList triangles;
    CExportMapping mapping = CExportMapping::Image();
    if (data[0] % 3 == 1) {
        mapping = CExportMapping::Records(xCoef, yCoef, 4);
    } else if (data[0] % 3 == 2) {
        CControlPtList cps;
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
    CNoteList notes;
    CVectorReadTarget target;
    target.lines = &lines;
    target.points = &points;
    target.notes = &notes;
    MifReader().Read(mif, mapping, target);
    unlink(mif.c_str());
    unlink(mid.c_str());

    lines.GetBoundingRect();
    lines.GetBoundingRectF();
    points.GetBoundingRect();
    CExportSource source;
    source.lines = &lines;
    source.points = &points;
    source.notes = &notes;
    source.workspace = RECT{0, 0, 999, 999};
    const std::string out = fuzzsupport::TempPath("mif_out", ".mif");
    MifWriter().Write(out, source, CExportMapping::Image(), CVectorWriteSettings());
    unlink(out.c_str());
    unlink(MifMidPath(out).c_str());
    return 0;
}
