// SVG files: the lines as polylines and the notes as text elements, in
// image pixels (y grows downward in both). No options, no mapping, no
// points. Texts and attribute values are XML-escaped, so any note text
// gives a well-formed file.
#include <algorithm>

#include "formats/FormatRegistry.h"
#include "formats/ListProgress.h"
#include "geometry/Geometry.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"

namespace {

// The printed size: the longer side of the workspace 10 cm, the other in
// its proportion, so a viewer shows the drawing undistorted.
void WriteSvgHeader(TextFileWriter &file, const RECT &workspace)
{
    // An empty workspace would give a view box that disables rendering.
    const long width = std::max<long>(1, static_cast<long>(workspace.right) - workspace.left);
    const long height = std::max<long>(1, static_cast<long>(workspace.bottom) - workspace.top);
    double widthCm = 10.0, heightCm = 10.0;
    if (width >= height)
        heightCm = 10.0 * static_cast<double>(height) / static_cast<double>(width);
    else
        widthCm = 10.0 * static_cast<double>(width) / static_cast<double>(height);

    file.Write("<?xml version=\"1.0\" standalone=\"no\"?>\n");
    file.Write("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \n");
    file.Write("\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n");
    file.Printf("<svg width=\"%gcm\" height=\"%gcm\" ", widthCm, heightCm);
    file.Printf("viewBox=\"%ld %ld %ld %ld\"\n", static_cast<long>(workspace.left), static_cast<long>(workspace.top),
                width, height);
    file.Write("xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n");
    file.Write("<desc>Zel vector output</desc>\n");
}

// One polyline per line with vertices; each vertex at x + 0.5 and y + 0.5
// truncated.
void WriteSvgLines(TextFileWriter &file, const CChainList &list)
{
    CListProgress progress(list.GetCount());
    int index = 0;
    for (const CChain *c : list) {
        progress.At(index++);
        if (c->Points().empty())
            continue;
        std::string stroke;
        ColorToName(c->m_color, stroke);
        file.Printf("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\"\n", stroke.c_str());
        file.Write(" points=\"");
        for (const CPointf &p : c->Points())
            file.Printf("%d,%d\n", TruncToInt(p.x + 0.5f), TruncToInt(p.y + 0.5f));
        file.Write("\" />\n");
    }
}

class CSvgWriter : public CVectorWriter {
public:
    int Id() const override { return kExportSvg; }
    const char *Description() const override { return "SVG Files"; }
    std::vector<std::string> Extensions() const override { return {"svg"}; }
    bool WritesLines() const override { return true; }
    bool WritesPoints() const override { return false; }

    CExportOptionsModel InitialOptions(const CExportFacts &) const override { return CNoExportOptions(); }
    bool EditOptions(CExportOptionsPrompt &, CExportOptionsModel &, CRasterImage &) const override { return true; }
    CMappingRequest Mapping(const CExportOptionsModel &, const CExportSource &) const override
    {
        return CMappingRequest(); // image pixels
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &) const override
    {
        CVectorWriteSettings settings;
        settings.points = FALSE;
        return settings;
    }
    const char *WriteFailedMessage() const override { return "Can not open SVG file for saving. File not saved."; }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &,
                             const CVectorWriteSettings &settings) const override
    {
        return WriteTextFile(path, [&](TextFileWriter &file) {
            WriteSvgHeader(file, source.workspace);
            if (settings.lines && source.lines)
                WriteSvgLines(file, *source.lines);
            if (settings.notes && source.notes && !source.notes->WriteSvgNotes(file))
                return WriteStatus::Failed;
            file.Write("</svg>\n");
            return WriteStatus::Written;
        });
    }
};

} // namespace

const CVectorWriter &SvgWriter()
{
    static const CSvgWriter writer;
    return writer;
}
