// The point readers from arbitrary bytes: PNT files (plain, mapped and
// triangulated), XYZ files and the point list's project record. The first
// byte picks the reader; whatever was read is then written back, drawn and
// bounded, so that odd values (infinities, huge sizes) pass every use.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FuzzMapping.h"
#include "FuzzSupport.h"
#include "platform/Archive.h"
#include "formats/PointRecords.h"
#include "platform/UiServices.h"
#include "vector/PtList.h"

namespace {

// Fills a point list by one of five routes and hands it to UseAll, which bounds, writes, draws,
// renumbers and stores it. A failed read does not end the run: UseAll takes the list as it stands,
// even empty. Input and output have separate scratch names, and each file is unlinked after its
// use.
void UseAll(CPtList &list, const std::string &scratch)
{
    list.GetBoundingRect();
    WritePntPoints(list, scratch, TRUE, CExportMapping::Image(), 6);
    WritePntPoints(list, scratch, FALSE, CExportMapping::Image(), 9);
    {
        // The enclosing block ends the writer's life before the file is unlinked; the four formats
        // follow one another in this one file.
        TextFileWriter file(scratch);
        WriteXyzPoints(list, file, CExportMapping::Image(), 6);
        WriteDxfPoints(list, file, CExportMapping::Scaled(0.5f, -1.0f, 0.0f, 100.0f), 6, TRUE, nullptr);
        WriteSdlPoints(list, file, nullptr, CExportMapping::Image(), 6);
        WriteMifPoints(list, file, CExportMapping::Image(), 6);
        file.Close();
    }
    RecordingDrawContext dc;
    list.Draw(dc, [](const CPointf &p) { return CPointf(p.x * 3.0f, p.y * 3.0f); }, TRUE, FALSE);
    list.DrawScaled(dc, 0.25f, 0.25f, 1, 1);
    list.RenumberIds(1, 1, TRUE);
    list.ApplyIdColors();
    CArchive out;
    list.Serialize(out);
    unlink(scratch.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    CPtList list;
    // The remainder selects the route: 7 gives 2, the triangulated PNT read; 9 gives 4, the
    // archive record; 8 gives 3, which lands in the default case as XYZ.
    const int kind = data[0] % 5;
    if (kind == 4) {
        CArchive ar(data + 1, size - 1);
        try {
            // The exception is swallowed, so the list reaches UseAll in whatever state the throw
            // left it.
            list.Serialize(ar);
        } catch (const CArchiveException &) {
        }
    } else {
        const std::string file = fuzzsupport::TempPath("point_file");
        const char *path = file.c_str();
        if (fuzzsupport::WriteFile(file, data + 1, size - 1)) {
            switch (kind) {
            case 0:
                ReadPntPoints(list, file, CExportMapping::Image());
                break;
            case 1:
                ReadPntPoints(list, file, CExportMapping::Records(fuzzsupport::kXCoef, fuzzsupport::kYCoef, 4));
                break;
            case 2: {
                // Declared in the case's own scope so that it lives until the read returns, as the
                // mapping is given its address.
                CTriangleList triangles;
                fuzzsupport::TriangulateCorners(triangles);
                ReadPntPoints(list, file, CExportMapping::Triangles(&triangles));
                break;
            }
            default:
                ReadXyzPoints(list, file);
                break;
            }
        }
        unlink(path);
    }
    UseAll(list, fuzzsupport::TempPath("point_out"));
    return 0;
}
