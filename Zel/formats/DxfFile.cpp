// ASCII DXF of the oldest common version (AC1003): group code and value on
// a line each.
#include "formats/DxfFile.h"

#include "formats/ListProgress.h"

std::string DxfText(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

namespace {

// A channel quantised to quarters; only 255 reaches 1.
float QuantiseChannel(int c)
{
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

// The name a line's layer is written under, looked up once per run of
// lines on the same layer.
class CLayerNameCache {
public:
    explicit CLayerNameCache(const CLayerList *layers) : m_layers(layers) {}
    const std::string &Name(int id)
    {
        if (!m_valid || id != m_id) {
            if (m_layers)
                m_layers->GetLayerName(m_name, id);
            else
                m_name = "Default";
            m_name = DxfText(m_name);
            m_id = id;
            m_valid = true;
        }
        return m_name;
    }

private:
    const CLayerList *m_layers;
    std::string m_name;
    int m_id = 0;
    bool m_valid = false;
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
    for (const Entry &e : table)
        if (r == e.r && g == e.g && b == e.b)
            return e.aci;
    return 3;
}

void WriteDxfLayers(TextFileWriter &file, const CLayerList &layers)
{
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
    file.Printf("9\n$EXTMIN\n10\n%f\n20\n%f\n", x0, y0);
    file.Printf("9\n$EXTMAX\n10\n%f\n20\n%f\n", x1, y1);
    file.Printf("9\n$LIMMIN\n10\n%f\n20\n%f\n", x0, y0);
    file.Printf("9\n$LIMMAX\n10\n%f\n20\n%f\n", x1, y1);
    file.Write("0\nENDSEC\n");
    WriteDxfLayers(file, layers);
    file.Write("0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n");
    file.Write("0\nSECTION\n2\nENTITIES\n");
}

BOOL WriteDxfLines(const CChainList &list, TextFileWriter &file, const CExportMapping &mapping, BOOL idAsZ,
                   const CLayerList *layers)
{
    CLayerNameCache names(layers);
    CListProgress progress(list.GetCount());
    int index = 0;
    for (const CChain *c : list) {
        progress.At(index++);
        const std::string &layer = names.Name(c->m_layer);
        // No colour, width or closed flag: entities take their layer's
        // colour, and a closed line ends on its stored copy of the first vertex.
        file.Printf("0\nPOLYLINE\n8\n%s\n", layer.c_str());
        file.Write("6\nCONTINUOUS\n66\n1\n");
        if (idAsZ)
            file.Printf("10\n0.0\n20\n0.0\n30\n%f\n", c->m_id);
        for (const CPointf &p : c->Points()) {
            double X, Y;
            if (!mapping.Map(p.x, p.y, &X, &Y))
                return FALSE;
            if (idAsZ)
                file.Printf("0\nVERTEX\n8\n%s\n10\n%f\n20\n%f\n30\n%f\n", layer.c_str(), X, Y, c->m_id);
            else
                file.Printf("0\nVERTEX\n8\n%s\n10\n%f\n20\n%f\n", layer.c_str(), X, Y);
        }
        file.Write("0\nSEQEND\n");
    }
    return TRUE;
}

void WriteDxfEnd(TextFileWriter &file)
{
    file.Write("0\nENDSEC\n0\nEOF\n");
}
