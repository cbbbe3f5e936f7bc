// ASCII DXF of the oldest common version (AC1003): group code and value on
// a line each.
#include "formats/DxfFile.h"

#include <map>

#include "formats/LineText.h"
#include "formats/ListProgress.h"
#include "formats/PointRecords.h"

// Writes line and point lists as ASCII DXF text, one group code or value to a line.
// WriteDxfSections comes first and leaves the ENTITIES section open, WriteDxfLines and
// WriteDxfPoints append entities to it, and WriteDxfEnd closes it. Layer names pass through
// DxfText both in the LAYER table and on the entities, so the two spellings agree. Coordinates go
// through the export mapping, while colours are written only in the LAYER table.
std::string DxfText(const std::string &text)
{
    std::string out = text;
    // A line break left inside a value would put every later code and value out of step. Each
    // character is replaced singly, so "A\r\nB" becomes "A", two spaces, "B".
    for (char &c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

namespace {

// A channel quantised to quarters; only 255 reaches 1.
float QuantiseChannel(int c)
{
    // Rounds down, not to the nearest quarter: 127 gives 0.498 and so 0.25, 128 gives 0.502 and so
    // 0.5, and 254 still gives 0.75.
    const float f = static_cast<float>(c) / 255.0f;
    if (f < 0.25f)
        return 0.0f;
    if (f < 0.5f)
        return 0.25f;
    if (f < 0.75f)
        return 0.5f;
    if (f < 1.0f)
        return 0.75f;
    return 1.0f;
}

// The names the lines' layers are written under, each looked up once
// before the lines are written (the writing threads only read them).
class CLayerNames {
public:
    CLayerNames(const CLayerList *layers, const CChainList &list)
    {
        for (const CChain *c : list) {
            if (m_names.count(c->m_layer))
                continue;
            std::string name = "Default";
            if (layers)
                layers->GetLayerName(name, c->m_layer);
            m_names.emplace(c->m_layer, DxfText(name));
        }
    }
    // at() throws for an id the constructor did not see, so ask only for layers of chains in the
    // list it was built from.
    const std::string &Name(int id) const { return m_names.at(id); }

private:
    std::map<int, std::string> m_names;
};

} // namespace

int ColorToAci(COLORREF color)
{
    const float r = QuantiseChannel(GetRValue(color));
    const float g = QuantiseChannel(GetGValue(color));
    const float b = QuantiseChannel(GetBValue(color));
    struct Entry {
        float r, g, b;
        int aci;
    };
    static const Entry table[] = {
        {0, 0, 0, 3},          {1, 0, 0, 1},      {1, 1, 0, 2},      {0, 1, 0, 3},          {0, 1, 1, 4},
        {0, 0, 1, 5},          {1, 0, 1, 6},      {1, 1, 1, 7},      {0.5f, 0.5f, 0.5f, 8}, {0.75f, 0.75f, 0.75f, 9},
    };
    // Comparing floats with == is sound here, because both sides hold only 0, 0.25, 0.5, 0.75 or
    // 1, all exact in binary. RGB 200, 200, 200 becomes three times 0.75 and gives 9; 254, 0, 0
    // becomes 0.75, 0, 0, matches no entry and falls through to 3.
    for (const Entry &e : table)
        if (r == e.r && g == e.g && b == e.b)
            return e.aci;
    return 3;
}

void WriteDxfLayers(TextFileWriter &file, const CLayerList &layers)
{
    // Without layers the whole TABLES section is left out, not written empty.
    if (layers.GetCount() == 0)
        return;
    file.Write("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n");
    file.Printf("70\n%d\n", layers.GetCount());
    for (int i = 0; i < layers.GetCount(); i++) {
        const CLayer &layer = layers.GetAt(i);
        file.Write("0\nLAYER\n");
        file.Printf("2\n%s\n", DxfText(layer.m_name).c_str());
        file.Write("70\n64\n");
        file.Printf("62\n%d\n", ColorToAci(layer.m_color));
        file.Write("6\nCONTINUOUS\n");
    }
    file.Write("0\nENDTAB\n0\nENDSEC\n");
}

void WriteDxfSections(TextFileWriter &file, double minX, double minY, double maxX, double maxY,
                      const CLayerList &layers)
{
    // The extents are held as floats in the header, as they always were.
    const float x0 = static_cast<float>(minX), y0 = static_cast<float>(minY);
    const float x1 = static_cast<float>(maxX), y1 = static_cast<float>(maxY);
    file.Write("0\nSECTION\n2\nHEADER\n");
    file.Write("9\n$ACADVER\n1\nAC1003\n");
    // A float near five million moves in steps of 0.5, so 5000000.3 is written as 5000000.500000
    // and the extents can differ slightly from the vertices.
    file.Printf("9\n$EXTMIN\n10\n%f\n20\n%f\n", x0, y0);
    file.Printf("9\n$EXTMAX\n10\n%f\n20\n%f\n", x1, y1);
    file.Printf("9\n$LIMMIN\n10\n%f\n20\n%f\n", x0, y0);
    file.Printf("9\n$LIMMAX\n10\n%f\n20\n%f\n", x1, y1);
    file.Write("0\nENDSEC\n");
    WriteDxfLayers(file, layers);
    file.Write("0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n");
    file.Write("0\nSECTION\n2\nENTITIES\n");
}

BOOL WriteDxfLines(const CChainList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals,
                   BOOL idAsZ, const CLayerList *layers)
{
    const CLayerNames names(layers, list);
    CListProgress progress(list.GetCount());
    const bool ok = WriteLinesText(
        list, file,
        [&](const CChain &c, size_t, std::string &out) {
            const std::string &layer = names.Name(c.m_layer);
            // No colour, width or closed flag: entities take their layer's
            // colour, and a closed line ends on its stored copy of the first vertex.
            out += "0\r\nPOLYLINE\r\n8\r\n";
            out += layer;
            out += "\r\n6\r\nCONTINUOUS\r\n66\r\n1\r\n";
            if (idAsZ) {
                out += "10\r\n0.0\r\n20\r\n0.0\r\n30\r\n";
                AppendFixed(out, c.m_id, 6);
                out += "\r\n";
            }
            for (const CPointf &p : c.Points()) {
                double X, Y;
                // One vertex that cannot be mapped fails the whole export, not just its line.
                if (!mapping.Map(p.x, p.y, &X, &Y))
                    return false;
                out += "0\r\nVERTEX\r\n8\r\n";
                out += layer;
                out += "\r\n10\r\n";
                AppendFixed(out, X, decimals);
                out += "\r\n20\r\n";
                AppendFixed(out, Y, decimals);
                out += "\r\n";
                // The id is repeated on every vertex because BuildPolyline reads it back from the
                // first vertex's z, not from the header point above.
                if (idAsZ) {
                    out += "30\r\n";
                    AppendFixed(out, c.m_id, 6);
                    out += "\r\n";
                }
            }
            out += "0\r\nSEQEND\r\n";
            return true;
        },
        [&](size_t i) { progress.At(static_cast<int>(i)); });
    return ok ? TRUE : FALSE;
}

bool WriteDxfPoints(const CPtList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals,
                    BOOL is3D, const CLayerList *layers)
{
    // Unlike the lines, each point looks up its layer name as it is written.
    return WriteMappedPoints(list, file, mapping, [&](std::string &text, const PtItem &p, double X, double Y) {
        std::string layer = "Default";
        if (layers)
            layers->GetLayerName(layer, p.layer);
        text += "0\nPOINT\n8\n" + DxfText(layer) + "\n10\n";
        AppendFixed(text, X, decimals);
        text += "\n20\n";
        AppendFixed(text, Y, decimals);
        text += '\n';
        if (is3D) {
            text += "30\n";
            AppendFixed(text, p.id, 6);
            text += '\n';
        }
    });
}

// Call it once, after the last entity: the first ENDSEC ends ENTITIES, and EOF must be the final
// pair.
void WriteDxfEnd(TextFileWriter &file)
{
    file.Write("0\nENDSEC\n0\nEOF\n");
}
