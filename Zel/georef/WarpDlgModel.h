// The model of the "Image Warp Dialog": the transform method, the vertical
// flip, the scale applied to the control points' targets for the warp, and
// the estimated size of the output. Estimates are 64-bit: a large scale
// passes any 32-bit count.
#ifndef ZEL_GEOREF_WARPDLGMODEL_H
#define ZEL_GEOREF_WARPDLGMODEL_H

#include <cstdint>
#include <string>

class CWarpDlgModel {
public:
    static constexpr double kMinScale = 0.000001;
    static constexpr double kMaxScale = 1000000.0;

    int m_method = 0;    // 0 bilinear, 1 triangulation
    int m_flip = 0;      // flip the image vertically afterwards
    float m_scale = 1.0f;

    // Set by the caller before the dialog shows.
    int64_t m_sourceWidth = 0, m_sourceHeight = 0;
    int m_bitsPerPixel = 1;

    int64_t m_estimatedWidth = 0, m_estimatedHeight = 0, m_estimatedBytes = 0;

    // Width and height times the scale in single precision, truncated; the
    // bytes by bits per pixel: up to 1 ((w + 7) h) / 8, up to 8 w h, up to
    // 16 2 w h, else 3 w h.
    void EstimateOutput();
    // Takes the typed scale; false with the message when it is no number or
    // lies outside 0.000001 to 1000000 (the scale then stays).
    bool TakeScale(const std::string &text, std::string *message);
};

#endif
