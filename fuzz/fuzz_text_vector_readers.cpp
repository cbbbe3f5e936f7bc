// The GEN, SDL, PNT and XYZ readers of the format registry from arbitrary
// bytes, in image pixels, through transform records and through a
// triangulation. The first byte picks the reader and the mapping; what was
// read is then bounded, drawn into files again and dispatched through the
// document, so that odd values pass every later use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "FuzzMapping.h"
#include "FuzzSupport.h"
#include "app/ZelDoc.h"
#include "formats/FormatRegistry.h"
#include "formats/GenFile.h"
#include "georef/Triangle.h"
#include "platform/UiServices.h"
#include "vector/AttribList.h"

namespace {

const CVectorReader &ReaderOf(int pick)
{
    switch (pick) {
    case 0:
        return GenReader();
    case 1:
        return SdlReader();
    case 2:
        return PntReader();
    default:
        return XyzReader();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    const std::string file = fuzzsupport::TempPath("text_vectors");
    if (!fuzzsupport::WriteFile(file, data + 1, size - 1))
        return 0;
    const CVectorReader &reader = ReaderOf(data[0] % 4);

    CTriangleList triangles;
    const CExportMapping mapping = fuzzsupport::PickMapping((data[0] / 4) % 3, triangles);

    CChainList lines;
    CPtList points;
    CNoteList notes;
    CAttribList attributes;
    CVectorReadTarget target;
    target.lines = &lines;
    target.points = &points;
    target.notes = &notes;
    target.attributes = &attributes;
    reader.Read(file, mapping, target);
    lines.GetBoundingRect();
    lines.GetBoundingRectF();
    points.GetBoundingRect();
    const std::string out = fuzzsupport::TempPath("text_vectors_out");
    WriteGenLines(lines, out, FALSE, CExportMapping::Image(), 6, nullptr);
    attributes.WriteSdaFile(out.c_str());

    // The whole import: layers, short lines, the workspace fitted to the
    // data (and scaled when the quiet answer says so).
    if ((data[0] / 12) % 2) {
        const std::string named = file + (data[0] % 4 == 1 ? ".sdl" : data[0] % 4 == 2 ? ".pnt" : ".gen");
        if (rename(file.c_str(), named.c_str()) == 0) {
            CZelDoc doc;
            doc.ImportVector(named.c_str());
            const std::string sda = fuzzsupport::TempPath("text_vectors") + ".sda";
            unlink(sda.c_str());
            unlink(named.c_str());
        }
    }
    unlink(file.c_str());
    unlink(out.c_str());
    return 0;
}
