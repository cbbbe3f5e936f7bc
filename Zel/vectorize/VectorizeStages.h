// Automatic vectorization as a pipeline of named stages over plain data:
//
//   binarise -> mask by regions of interest -> thin -> trace (centre or
//   outline) -> drop short lines -> measure widths -> join ends -> assign
//   layer (-> simplify for a CAD drawing)
//
// Each stage is a function that takes the image, lists and settings it works
// on; RunVectorize calls them in order, times them, and asks between stages
// (the tracers and the thinning also ask inside their loops) whether the
// person cancelled. A cancelled run puts back what it changed.
#ifndef ZEL_VECTORIZE_VECTORIZESTAGES_H
#define ZEL_VECTORIZE_VECTORIZESTAGES_H

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"
#include "raster/Threshold.h"
#include "vector/ChainList.h"
#include "vectorize/JoinEnds.h"

// What lines are traced: the centre lines of the thinned foreground, or the
// outlines of its regions.
enum class TraceMode { CentreLine, Outline };
// What the image shows: a CAD drawing has every line of the list simplified
// with the CAD tolerance after tracing.
enum class ImageSource { Map, CadDrawing };
// What happens to the image's first plane, which the stages overwrite:
// nothing, put back after the run, put back only when the run is cancelled,
// or kept aside for the caller (VectorizeData::keptPlane) while the image
// stays binary, as batch runs keep it (put back when cancelled).
enum class ImageCopy { None, RestoreAfter, RestoreOnCancel, KeepAside };
// The run's outcome. The values match the document's BOOL results (1 done,
// 0 failed); a cancelled run is neither and shows no error.
enum class VectorizeResult { Failed = 0, Done = 1, Cancelled = -1 };

struct VectorizeParams {
    TraceMode mode = TraceMode::CentreLine;
    ImageSource source = ImageSource::Map;
    bool useStoredThreshold = false; // the stored grey threshold or RGB ranges, when one is set
    bool useRoi = false;             // restrict to the region-of-interest polygons (when there are any)
    RECT training{0, 0, 0, 0};       // rectangle whose colours define the foreground; empty: none
    RECT area{0, 0, 0, 0};           // inclusive image area to vectorize
    ImageCopy imageCopy = ImageCopy::RestoreAfter; // batch runs (quiet documents) make no copy
    float cadTolerance = 1.0f;   // simplification tolerance for a CAD drawing, pixels
    int32_t shortLineLength = 1; // lines whose length lies in [0, this] are dropped
    int maxWidthRun = 50;        // longest run followed across a line when measuring its width
};

// Layer, colour and pen style the new lines get.
struct NewLineStyle {
    int layer = 0;
    COLORREF colour = 0;
    int penStyle = 0;
};

// The document's data a run reads and writes.
struct VectorizeData {
    CRasterImage *image = nullptr;
    CThresholdSettings *thresholds = nullptr; // the computed grey threshold is stored here
    CChainList *roi = nullptr;                // clipped to the image frame on every run
    CChainList *lines = nullptr;              // receives the new lines
    NewLineStyle style;
    BOOL quiet = FALSE; // batch run: no message boxes
    bool imageRestored = false; // set by the run when the image got its own pixels back
    // ImageCopy::KeepAside: the first plane as it was before the run, when
    // it could be kept.
    std::shared_ptr<class CPlaneCopy> keptPlane;
};

enum class VectorizeStage {
    CopyImage,      // keeping the first plane aside
    Binarise,       // threshold and conversion to foreground 1 / background 0
    Mask,           // region-of-interest polygons clipped and applied
    Thin,           // tiled thinning (centre lines only)
    Trace,          // centre lines of the skeleton or outlines of the regions
    DropShortLines, // lines of length up to shortLineLength
    MeasureWidths,  // on the binary image (centre lines only)
    UntieKnots,     // knots of the junctions untied on the binary image (centre lines only)
    JoinEnds,       // free line ends carried on to the area's edge and to the lines they run into (centre lines only)
    AssignLayer,    // new lines onto the line list with the layer's attributes
    Simplify,       // every line for a CAD drawing
    RestoreImage,   // the first plane put back
    Count
};
const char *VectorizeStageName(VectorizeStage stage);

// Filled by RunVectorize: seconds spent in each stage (0 for stages not
// run); stageDone, when set, is called after each stage that ran.
struct VectorizeStats {
    double seconds[static_cast<int>(VectorizeStage::Count)] = {};
    std::function<void(VectorizeStage, double seconds)> stageDone;
};

// The first plane of an image kept aside: in memory when the copy takes at
// most kPlaneInMemoryBytes (and the memory is there), else in an anonymous
// temporary file (removed when closed): never a file beside the image, never
// an existing file. An 8-bit plane of 0s and 1s (a binarised image) is kept
// as bits, so a binarised 65000 x 65000 plane still stays in memory.
class CPlaneCopy {
public:
    static const int64_t kPlaneInMemoryBytes = int64_t(512) << 20;

    // inMemoryLimit: the largest copy kept in memory (0: always the file).
    explicit CPlaneCopy(const CRasterImage &image, int64_t inMemoryLimit = kPlaneInMemoryBytes);
    ~CPlaneCopy();
    CPlaneCopy(const CPlaneCopy &) = delete;
    CPlaneCopy &operator=(const CPlaneCopy &) = delete;

    bool Saved() const { return m_fp != nullptr || m_memory != nullptr; }
    bool InMemory() const { return m_memory != nullptr; }
    bool Restore(CRasterImage &image);

private:
    bool KeepInMemory(const CRasterImage &image, int64_t limit);
    bool WriteBits(const CRasterImage &image);
    bool ReadBits(CRasterImage &image);

    FILE *m_fp = nullptr;
    std::unique_ptr<unsigned char[]> m_memory;
    int64_t m_bitsOf = -1; // bytes of the plane kept as bits, or -1
};

// --- The stages ---

// The area limited to the image; FALSE when nothing of it is left.
BOOL LimitAreaToImage(const CRasterImage &image, RECT &area);

// For a grey image, the packed foreground range: the stored threshold when
// asked for and set, else the optimal threshold of the area's histogram on
// the dark side, which is stored (grey range and red range). 0 for other images.
int32_t FindGreyThreshold(CRasterImage &image, CThresholdSettings &thresholds, const RECT &area,
                          bool useStoredThreshold);

struct BinariseResult {
    bool ok = false;
    bool classBorders = false; // a class image's borders were marked: they are traced as centre lines
    int outlineId = 0;         // ID for outlines: the packed mean colour of a measured RGB feature
};
// Entry v is 1 when class value v is selected (values outside 0..255 skipped), else 0.
void BuildSelectedClassTable(const std::vector<int> &selectedClasses, BYTE table[256]);
// Converts the area of the first plane in place to foreground 1 / background
// 0 (depth and kind unchanged). Not ok when no selection table can be built
// for the image (the caller reports it).
BinariseResult Binarise(CRasterImage &image, CThresholdSettings &thresholds, const VectorizeParams &params,
                        const RECT &area);

// Cuts the region-of-interest polygons at the image frame (they keep that form).
void ClipRegionsOfInterest(CChainList &roi, const CRasterImage &image);
// Clears every pixel of the area's rows outside the polygons. FALSE (image
// unchanged) when there are no polygons.
BOOL MaskByRegions(CRasterImage &image, CChainList &roi, const RECT &area);

// Keeps the binary image aside in binary (when it can) and thins the whole
// area, its edge pixels included.
void ThinArea(CRasterImage &image, const RECT &area, std::unique_ptr<CPlaneCopy> &binary);

// Traces into lines: the skeleton's centre lines or the regions' outlines.
void TraceCentreLines(CRasterImage &image, const RECT &area, CChainList &lines);
void TraceOutlines(CRasterImage &image, const RECT &area, int id, CChainList &lines);

// Drops the lines whose length lies in [0, maxLength], but for a bridge
// between two junctions (both its ends shared with other lines).
void DropShortLines(CChainList &lines, int32_t maxLength);
// Puts the binary image back from binary and measures the lines' widths on it.
void MeasureWidths(CRasterImage &image, CPlaneCopy &binary, CChainList &lines, int maxRun);
// Gives the new lines the layer's attributes and moves them to the end of
// the document's list (order kept).
void AssignLayer(CChainList &newLines, const NewLineStyle &style, CChainList &lines);
void SimplifyForCad(CChainList &lines, float tolerance);

// --- The run ---

// Runs the stages in order over params.area (the caller replaces an empty
// area by its workspace); the area limited to the image is returned in
// usedArea (when given). Cancellation is asked of the installed UiServices
// after the stages that show progress (thinning, tracing); it must keep
// answering "cancelled" until the next progress bar begins.
VectorizeResult RunVectorize(const VectorizeParams &params, VectorizeData &data, VectorizeStats *stats = nullptr,
                             RECT *usedArea = nullptr);

#endif
