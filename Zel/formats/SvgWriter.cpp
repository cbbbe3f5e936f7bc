// SVG files: the lines as polylines and the notes as text elements. No
// options dialog and no points. Texts and attribute values are
// XML-escaped, so any note text gives a well-formed file.
//
// The coordinates are the export's default mapping, as every other format
// starts with: map coordinates once the document has control points or a
// world file, else image pixels. Pixels are written as they are (y grows
// downward in both); map coordinates keep their own numbers, the lines
// drawn in a group that turns y over so that north is up, and the notes
// placed at the same spot outside it so that their text reads upright.
// Coordinates keep their fractions, to a thousandth of a pixel.
#include <algorithm>
#include <cmath>

#include "formats/FormatRegistry.h"
#include "formats/ListProgress.h"
#include "formats/NumberText.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"

namespace {

// The mapping the export starts with.
struct CSvgExportOptions {
    MappingMethod method = MappingMethod::None;
};

// Where the drawing lies in the file.
struct SvgFrame {
    bool mapped = false;
    double west = 0, top = 0, width = 1, height = 1; // the view box
    double unitsPerPixel = 1.0; // the file's length of one image pixel
    double resolution = 1e-3;   // the difference a coordinate's decimals show
};

// The frame of the sheet: in pixels the workspace as it always was; in map
// coordinates the extent of the whole sheet, its last pixels included.
bool FrameOf(const CExportSource &source, const CExportMapping &mapping, SvgFrame *frame)
{
    const RECT &ws = source.workspace;
    // An empty workspace would give a view box that disables rendering.
    const double pixelsX = std::max<double>(1, static_cast<double>(ws.right) - ws.left);
    const double pixelsY = std::max<double>(1, static_cast<double>(ws.bottom) - ws.top);
    SvgFrame f;
    f.mapped = mapping.IsMapped();
    if (!f.mapped) {
        f.west = ws.left;
        f.top = ws.top;
        f.width = pixelsX;
        f.height = pixelsY;
        *frame = f;
        return true;
    }
    double west, south, east, north;
    const RECT sheet{ws.left, ws.top, ws.right + 1, ws.bottom + 1};
    if (!mapping.MapRectExtents(sheet, &west, &south, &east, &north))
        return false;
    f.west = west;
    f.top = -north; // y turned over
    f.width = std::max(east - west, 1e-12);
    f.height = std::max(north - south, 1e-12);
    f.unitsPerPixel = std::sqrt(f.width / (pixelsX + 1) * (f.height / (pixelsY + 1)));
    f.resolution = f.unitsPerPixel * 1e-3;
    *frame = f;
    return true;
}

std::string Number(const SvgFrame &frame, double v)
{
    return FormatResolved(v, frame.resolution, 0);
}

// The printed size: the longer side 10 cm, the other in its proportion,
// so a viewer shows the drawing undistorted.
void WriteSvgHeader(TextFileWriter &file, const SvgFrame &frame)
{
    double widthCm = 10.0, heightCm = 10.0;
    if (frame.width >= frame.height)
        heightCm = 10.0 * frame.height / frame.width;
    else
        widthCm = 10.0 * frame.width / frame.height;

    file.Write("<?xml version=\"1.0\" standalone=\"no\"?>\n");
    file.Write("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \n");
    file.Write("\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n");
    file.Printf("<svg width=\"%gcm\" height=\"%gcm\" ", widthCm, heightCm);
    file.Printf("viewBox=\"%s %s %s %s\"\n", Number(frame, frame.west).c_str(), Number(frame, frame.top).c_str(),
                Number(frame, frame.width).c_str(), Number(frame, frame.height).c_str());
    file.Write("xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n");
    file.Write("<desc>Zel vector output</desc>\n");
}

// One polyline per line with vertices. False when a vertex cannot be
// mapped.
bool WriteSvgLines(TextFileWriter &file, const CChainList &list, const CExportMapping &mapping, const SvgFrame &frame)
{
    if (frame.mapped)
        file.Write("<g transform=\"scale(1,-1)\">\n");
    const std::string strokeWidth = Number(frame, 2 * frame.unitsPerPixel);
    CListProgress progress(list.GetCount());
    int index = 0;
    std::string text;
    for (const CChain *c : list) {
        progress.At(index++);
        if (c->Points().empty())
            continue;
        std::string stroke;
        ColorToName(c->m_color, stroke);
        text = "<polyline fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"" + strokeWidth + "\"\n points=\"";
        for (const CPointf &p : c->Points()) {
            double X, Y;
            if (!mapping.Map(p.x, p.y, &X, &Y))
                return false;
            text += Number(frame, X) + "," + Number(frame, Y) + "\n";
        }
        text += "\" />\n";
        file.Write(text);
    }
    if (frame.mapped)
        file.Write("</g>\n");
    return true;
}

class CSvgWriter : public CVectorWriter {
public:
    int Id() const override { return kExportSvg; }
    const char *Description() const override { return "SVG Files"; }
    std::vector<std::string> Extensions() const override { return {"svg"}; }
    bool WritesLines() const override { return true; }
    bool WritesPoints() const override { return false; }

    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override
    {
        CSvgExportOptions options;
        options.method = DefaultExportMapping(facts);
        return options;
    }
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &) const override
    {
        CMappingRequest request; // image pixels
        if (const auto *svg = std::any_cast<CSvgExportOptions>(&options))
            request.method = svg->method;
        return request;
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &) const override
    {
        CVectorWriteSettings settings;
        settings.points = FALSE;
        return settings;
    }
    const char *WriteFailedMessage() const override { return "Can not open SVG file for saving. File not saved."; }
    bool HasDataToWrite(const CExportSource &source) const override
    {
        return !OnlyPoints(source) || (source.notes && !source.notes->IsEmpty());
    }
    const char *NothingToWriteMessage() const override
    {
        return "The document has no lines or notes: an SVG file holds those, and points go out with Export Point "
               "Layer.";
    }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        SvgFrame frame;
        if (!FrameOf(source, mapping, &frame)) {
            CVectorWriteResult result;
            result.status = WriteStatus::Unmapped;
            return result;
        }
        return WriteTextFile(path, [&](TextFileWriter &file) {
            WriteSvgHeader(file, frame);
            if (settings.lines && source.lines && !WriteSvgLines(file, *source.lines, mapping, frame))
                return WriteStatus::Unmapped;
            bool unmapped = false;
            const CNoteList::SvgPlaceFn place = [&](const CNote &n, std::string *x, std::string *y) {
                double X, Y;
                if (!mapping.MapPixel(n.m_rect.left, n.m_rect.top, &X, &Y)) {
                    unmapped = true;
                    return false;
                }
                *x = Number(frame, X);
                *y = Number(frame, frame.mapped ? -Y : Y);
                return true;
            };
            if (settings.notes && source.notes &&
                !source.notes->WriteSvgNotes(file, place, Number(frame, 40 * frame.unitsPerPixel)))
                return unmapped ? WriteStatus::Unmapped : WriteStatus::Failed;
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
