// The document's image commands: conversions, filters and RGB reads over its
// image record, with the document's messages and modified flags.
#include "app/ZelDoc.h"

#include <vector>

#include "app/ImageCommands.h"
#include "pixkit_colour.h"
#include "platform/UiServices.h"
#include "raster/DisplayBitmap.h"
#include "raster/ImageConvert.h"
#include "raster/RoutineAside.h"

namespace {

constexpr const char *kNoMemoryForConversion = "Not enough memory for the conversion.";

} // namespace

void CZelDoc::ImagePixelsChanged()
{
    // The display palette belongs to the pixels: a palette of the pixels
    // before would show (and convert to indices) colours the image no
    // longer has.
    m_raster.RebuildDisplayPalette();
    SetImageModified(TRUE);
    NoteChange(kDocImage);
}

void CountDocChange(CZelDoc &doc, CRasterImage &)
{
    doc.Raster().DisplayPaletteOutOfDate();
    doc.NoteChange(kDocImage);
}

void CDocRaster::RebuildDisplayPalette()
{
    BuildDisplayPalette(m_image);
    m_paletteOutOfDate = false;
}

void CDocRaster::SettleDisplayPalette() const
{
    if (!m_paletteOutOfDate)
        return;
    // Built from the pixels as they are: what any reader of the image would
    // have seen had the edit built it as it ended.
    BuildDisplayPalette(const_cast<CRasterImage &>(m_image));
    m_paletteOutOfDate = false;
}

int CDocRaster::Apply(const CImagePixelOp &op)
{
    CPixelWork work{m_image, m_thresholds, m_doc};
    const int done = op.Change(work);
    if (work.after == CPixelWork::After::Changed || (work.after == CPixelWork::After::AsResult && done == 1))
        m_doc.ImagePixelsChanged();
    return done;
}

int CDocRaster::GetGreyThresholds(int &low, int &high)
{
    return m_thresholds.GetGreyThresholds(m_image, low, high);
}

namespace {

// A conversion's result as the document takes it: the message when memory
// ran out; 1 when it was done, -1 when it was stopped, else 0.
int ConversionResult(const CZelDoc &doc, ConvertResult result)
{
    if (result == ConvertResult::OutOfMemory)
        doc.Report(kNoMemoryForConversion, MsgIcon::Error);
    return result == ConvertResult::Done ? 1 : result == ConvertResult::Stopped ? -1 : 0;
}

} // namespace

namespace CImageOp {

// The long conversions and the threshold build the new pixels in bands with
// progress: 1 done, 0 refused or failed, -1 stopped by Esc with the image as
// it was.
int ConvertBilevelToGrey::Change(CPixelWork &work) const
{
    return BilevelToGreyInSteps(work.image);
}

int GreyToRGB::Change(CPixelWork &work) const
{
    return work.image.GreyToRGB(red, green, blue) ? 1 : 0;
}

int PaletteToRGB::Change(CPixelWork &work) const
{
    return work.image.PaletteToRGB() ? 1 : 0;
}

int SetPaletteKind::Change(CPixelWork &work) const
{
    work.image.kind = kind;
    return 1;
}

int PaletteToGrey::Change(CPixelWork &work) const
{
    return PaletteToGreyInPlace(work.image) == ConvertResult::Done ? 1 : 0;
}

int RGBToGrey::Change(CPixelWork &work) const
{
    const ConvertResult result = RGBToGreyImage(work.image);
    if (result == ConvertResult::Done) {
        // The grey image's own threshold is stored, as the image's reader
        // finds it.
        int low = 0, high = 0;
        work.thresholds.GetGreyThresholds(work.image, low, high);
    }
    return ConversionResult(work.doc, result);
}

int Grey16ToGrey8::Change(CPixelWork &work) const
{
    return ConversionResult(work.doc, Grey16ToGrey8Image(work.image)) == 1 ? 1 : 0;
}

int RGBToPalette::Change(CPixelWork &work) const
{
    // The conversion indexes the pixels through the palette's inverse table,
    // which reading the image settles.
    work.doc.Raster().Image();
    return ConversionResult(work.doc, RGBToPaletteImage(work.image));
}

int ClassToBilevel::Change(CPixelWork &work) const
{
    return ClassToBilevelImage(work.image, rect) == ConvertResult::Done ? 1 : 0;
}

int GreyToBilevel::Change(CPixelWork &work) const
{
    return work.thresholds.GreyToBilevel(work.image, training);
}

int ImageFilter::Change(CPixelWork &work) const
{
    return ImageCommandApplies(command, work.image) ? FilterImage(work.image, command) : 0;
}

// Runs aside (RunRoutineAside): 1 done, 0 refused or failed, -1 stopped by
// Esc with the image as it was.
int ClassifyImage::Change(CPixelWork &work) const
{
    if (!work.image.IsRGB() && !work.image.IsPalette())
        return 0;
    const int classes = this->classes, iterations = this->iterations;
    return RunRoutineAside(work.image, [classes, iterations](CRasterImage &image) {
        return ImageCluster(&image, classes, iterations);
    });
}

int NegateImage::Change(CPixelWork &work) const
{
    return NegatePixels(work.image);
}

int SegmentationPrepass::Change(CPixelWork &work) const
{
    if (!work.image.IsGrey())
        return 0;
    // Each step that the person stops leaves the image as that step found it;
    // nothing is reported then.
    static constexpr struct {
        ImageCommand command;
        const char *failure;
    } kSteps[] = {
        {ImageCommand::MedianFilter, "Error smoothing image. Process aborted."},
        {ImageCommand::GradientEdge, "Error detecting edge. Process aborted."},
        {ImageCommand::EdgePropagate, "Error propagating edge. Process aborted."},
        {ImageCommand::Negate, "Error reversing image. Process aborted."},
    };
    for (const auto &step : kSteps) {
        const int done = ImageCommandApplies(step.command, work.image) ? FilterImage(work.image, step.command) : 0;
        if (done != 1) {
            if (&step != &kSteps[0])
                work.after = CPixelWork::After::Changed; // the steps before stay
            if (done < 0)
                return -1;
            work.doc.Report(step.failure, MsgIcon::None);
            return 0;
        }
    }
    return 1;
}

} // namespace CImageOp
