// The choices of the "Vectorize" dialog (CVectorDlg) as plain data: which
// lines to extract, what kind of image it is, whether the stored threshold
// and the region-of-interest polygons are used, with the rules that enable
// the two check boxes and that let Start end the dialog.
#ifndef ZEL_VECTORIZE_VECTORDLGMODEL_H
#define ZEL_VECTORIZE_VECTORDLGMODEL_H

#include <string>

#include "platform/WinTypes.h"

// What the dialog needs to know of the document and the view.
struct CVectorDlgFacts {
    bool greyImage = false;
    bool rgbImage = false;
    int storedLow = 0;  // the stored grey threshold; both 0 means none
    int storedHigh = 0;
    bool hasRoi = false;          // the document has region-of-interest polygons
    bool hasColourFeatures = false;
    bool hasSelection = false;    // the view's selection rectangle is not empty

    bool HasStoredThreshold() const { return storedLow != 0 || storedHigh != 0; }
};

class CVectorDlgModel {
public:
    enum Method { kCenterLine = 0, kBoundaryLine = 1 };
    // The items of the "Image Source:" box; the field may hold any text.
    static constexpr const char *kSourceMap = "Map";
    static constexpr const char *kSourceCad = "CAD Drawing";
    static constexpr const char *kRgbRefusal =
        "24bit Color: please use the Set Threshold button to select color range and then vectorize.";

    explicit CVectorDlgModel(const CVectorDlgFacts &facts);

    int method = kCenterLine;
    std::string imageSource = kSourceMap;
    BOOL useThreshold = FALSE;
    BOOL useRoi = FALSE;

    const CVectorDlgFacts &Facts() const { return m_facts; }
    // The document changed while the dialog is open (Set Thresholds).
    void SetFacts(const CVectorDlgFacts &facts) { m_facts = facts; }

    // "Use Existing Image Threshold": grey and RGB images only.
    bool IsThresholdEnabled() const { return m_facts.greyImage || m_facts.rgbImage; }
    // "Use Selected Image Region (ROI)": only when there are polygons.
    bool IsRoiEnabled() const { return m_facts.hasRoi; }

    // After the threshold dialog: a stored threshold now in force is used.
    void OnThresholdsSet(bool thresholdStored);

    // The message that keeps the dialog open after Start, or null when it
    // may end: an RGB image with nothing to tell the foreground by (no
    // colour feature, no stored threshold, no selection).
    const char *StartRefusal() const;

    bool Boundary() const { return method == kBoundaryLine; }
    // Any text that does not name a map is taken for a CAD drawing.
    bool IsCad() const { return imageSource.find(kSourceMap) == std::string::npos; }

private:
    CVectorDlgFacts m_facts;
};

#endif
