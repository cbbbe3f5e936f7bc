/*
 * Moves a list of colour classes between memory and two stored forms, a text file and a block in
 * the project archive. The text lines give the three means and then the three deviations, while
 * the struct and the archive put each deviation next to its mean, so reading and writing text
 * reorders the values. Both loaders check an identifying value first, a tag in the text header or
 * a marker number in the archive, before they take any feature.
 */
#include "raster/ColourFeatures.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Archive.h"
#include "platform/TextFile.h"

namespace {

const char kHeaderTag[] = "#ZEL COLOR";
const char kHeaderLine[] = "#ZEL COLOR FEATURE FILE";
const int32_t kFeatureBlockMarker = 1000;

} // namespace

int ReadColorFeatureFile(CColorFeatureArray &features, const std::string &path)
{
    features.clear();
    TextLineReader in(path);
    if (!in.IsOpen())
        return 0;
    std::string line;
    if (!in.ReadLine(line) || line.find(kHeaderTag) == std::string::npos)
        return 0;
    while (in.ReadLine(line)) {
        if (line.empty())
            continue;
        float mr, mg, mb, sr, sg, sb;
        if (ScanC(line.c_str(), "%f%f%f%f%f%f", &mr, &mg, &mb, &sr, &sg, &sb) != 6)
            continue;
        // A value that is not a finite number cannot bound a colour class.
        if (!std::isfinite(mr) || !std::isfinite(mg) || !std::isfinite(mb) || !std::isfinite(sr) ||
            !std::isfinite(sg) || !std::isfinite(sb))
            continue;
        // The initialiser follows the struct's order: the line "200 10 30 5 6 7" is stored as 200,
        // 5, 10, 6, 30, 7.
        features.push_back(tagRGBFEATURE{mr, sr, mg, sg, mb, sb});
    }
    return 1;
}

int WriteColorFeatureFile(const CColorFeatureArray &features, const std::string &path)
{
    TextFileWriter out(path);
    if (!out.IsOpen())
        return 0;
    out.WriteLine(kHeaderLine);
    for (const tagRGBFEATURE &f : features)
        out.WriteLine(FormatC("%f %f %f %f %f %f", f.meanRed, f.meanGreen, f.meanBlue, f.sdRed, f.sdGreen,
                              f.sdBlue));
    return out.Close() ? 1 : 0;
}

void SerializeColorFeatures(CColorFeatureArray &features, CArchive &ar)
{
    static_assert(sizeof(tagRGBFEATURE) == 24, "six floats");
    if (ar.IsStoring()) {
        ar << kFeatureBlockMarker;
        ar.WriteCount(static_cast<uint32_t>(features.size()));
        for (const tagRGBFEATURE &f : features)
            ar << f.meanRed << f.sdRed << f.meanGreen << f.sdGreen << f.meanBlue << f.sdBlue;
        return;
    }
    int32_t marker = 0;
    ar >> marker;
    if (marker != kFeatureBlockMarker)
        return;
    const uint32_t count = ar.ReadCount(sizeof(tagRGBFEATURE));
    // The features are read into a separate list, so the caller's list stays unchanged until the
    // swap at the end.
    CColorFeatureArray loaded(count);
    for (tagRGBFEATURE &f : loaded)
        ar >> f.meanRed >> f.sdRed >> f.meanGreen >> f.sdGreen >> f.meanBlue >> f.sdBlue;
    features.swap(loaded);
}
