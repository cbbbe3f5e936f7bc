// The DXF reader from arbitrary bytes. The first byte picks the mapping
// (none, transform records, triangulation) and whether the document
// already has layers and lines; whatever was read is then bounded and
// written back as DXF, so that odd values pass every use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "FuzzMapping.h"
#include "FuzzSupport.h"
#include "formats/DxfFile.h"
#include "formats/DxfReader.h"
#include "formats/PointRecords.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    CChainList lines;
    CPtList points;
    CNoteList notes;
    CLayerList layers;
    if (data[0] & 4) {
        CLayer *roads = layers.AddNewLayer();
        roads->m_name = "Roads";
        CChain *c = lines.NewChain();
        c->AddPoint(1, 1);
        c->AddPoint(2, 2);
        c->m_layer = roads->m_id;
    }
    CVectorReadTarget target;
    target.lines = &lines;
    target.points = &points;
    target.notes = &notes;
    target.layers = &layers;

    CTriangleList triangles;
    const CExportMapping mapping = fuzzsupport::PickMapping(data[0], triangles);

    const std::string file = fuzzsupport::TempPath("dxf", ".dxf");
    if (fuzzsupport::WriteFile(file, data + 1, size - 1)) {
        CFixedTextMeasure measure;
        ReadDxfFile(file, mapping, target, measure);
    }
    unlink(file.c_str());

    lines.RecalcRects();
    lines.GetBoundingRect();
    points.GetBoundingRect();
    const std::string out = fuzzsupport::TempPath("dxf_out", ".dxf");
    {
        TextFileWriter w(out);
        WriteDxfSections(w, 0, 0, 100, 100, layers);
        WriteDxfLines(lines, w, CExportMapping::Image(), 6, TRUE, &layers);
        WriteDxfPoints(points, w, CExportMapping::Image(), 6, TRUE, &layers);
        notes.WriteDxfNotesThrough(w, CExportMapping::Image(), 6, &layers);
        WriteDxfEnd(w);
        w.Close();
    }
    unlink(out.c_str());
    return 0;
}
