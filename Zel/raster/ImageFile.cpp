/*
 * Turns a path into a filled image record, and a record into a file. Loading empties the record,
 * picks a reader by the file's name first and by its leading bytes second, and empties the record
 * again when the reader fails; the document's variant may then turn the pixels upright. Saving
 * picks the writer from the extension alone. The allocation helpers at the end share one read
 * limit and one hook, both file-wide, which keep their values until set again.
 */
#include "raster/ImageFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/SafeFile.h"
#include "platform/UiHelpers.h"
#include "raster/ImageReader.h"
#include "raster/JpegFile.h"
#include "raster/PngFile.h"
#include "raster/TiffFile.h"
#include "platform/AsciiText.h"

namespace {

const char kUnknownFormat[] = "Unknown file format.";
const char kOrientationQuestion[] = "Image does not use topleft as the origin, do you want to adjust?";

// Upper bound in bytes for AllocClearedPixels. SetImageReadLimit keeps it within 0 to
// RI_MAX_BLOCK_BYTES.
int64_t g_readLimit = RI_MAX_BLOCK_BYTES;
RefusedHeaderHook g_refusedHeaderHook = nullptr;

// Reads up to n bytes of the file's beginning; -1 when it cannot be opened.
int ReadFileStart(const char *path, unsigned char *bytes, size_t n)
{
    FILE *fp = OpenRegularFile(path);
    if (!fp)
        return -1;
    // A file shorter than n is no error: the count is just smaller, and the caller must check it
    // before trusting an offset.
    const size_t got = std::fread(bytes, 1, n, fp);
    std::fclose(fp);
    return static_cast<int>(got);
}

// The reader of the file's format, chosen by name (RLC) or by content.
int ReadByFormat(const char *path, CRasterImage *image, const CImageFileReporter &reporter, CImageReadInfo *info,
                 bool documentImage)
{
    // A reader that claims the name wins before any byte is looked at; info->fileType then keeps
    // the value the caller gave it.
    const CImageReader *reader = ImageReaderClaiming(path);
    if (!reader) {
        info->fileType = GetImageFileType(path);
        reader = ImageReaderById(info->fileType);
    }
    if (!reader) {
        // A file that cannot be opened has no format to name: the reason
        // the system gave (noted by the open) is the one cause.
        if (FILE *fp = OpenRegularFile(path)) {
            std::fclose(fp);
            reporter.Message(kUnknownFormat, MsgIcon::None);
        } else {
            reporter.Message(LastFileError(), MsgIcon::None);
        }
        return 0;
    }
    return reader->Read(path, image, reporter, info, documentImage);
}

// Mirrors the whole image: mode 0 swaps left and right, mode 1 top and bottom.
int Mirror(CRasterImage *image, int mode)
{
    return MirrorInPlace(image, 0, 0, image->width, image->height, 0, mode);
}

} // namespace

int GetImageFileType(const char *path)
{
    if (!path)
        return IMAGE_FILE_UNKNOWN;
    // Zero-filled, so the bytes beyond the end of a short file have a defined value when the
    // readers look at them.
    unsigned char head[kImageHeadBytes] = {};
    const int n = ReadFileStart(path, head, sizeof head);
    if (n < 0)
        return IMAGE_FILE_UNKNOWN;
    // The first reader that recognises the bytes wins, so the order of ImageReaders() matters when
    // two would accept the same file.
    for (const CImageReader *r : ImageReaders())
        if (r->Recognises(head, n))
            return r->Id();
    // Known kinds that no reader takes.
    if (n >= 5 && std::memcmp(head, "STACK", 5) == 0)
        return IMAGE_FILE_STACK;
    // The mark sits at bytes 128 to 131, so it is compared only when the whole head was read.
    if (n >= kImageHeadBytes && std::memcmp(head + 128, "DICM", 4) == 0)
        return IMAGE_FILE_DICOM;
    return IMAGE_FILE_UNKNOWN;
}

bool IsRlcPath(const char *path)
{
    // The search starts at index 1 and does not ask for the end of the name: "a.rlc.tif" matches,
    // a bare ".rlc" does not.
    return AsciiUpper(path).find(".RLC", 1) != std::string::npos;
}

void CImageFileReporter::Message(const std::string &text, MsgIcon icon) const
{
    if (!m_batch) {
        Ui().Message(text, icon);
    } else if (m_log) {
        m_log->Message(text, icon, std::string());
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

bool CImageFileReporter::AskYesNo(const std::string &text) const
{
    // In a batch run this Yes makes ReadDocumentImage turn an image with another origin without
    // anyone being asked.
    if (m_batch)
        return true;
    return Ui().AskYesNo(text, Answer::Yes) == Answer::Yes;
}

std::string TiffReadErrorText(int code)
{
    switch (code) {
    case TIFF_READ_CANNOT_OPEN: return "File does not exist or invalid format.";
    case TIFF_READ_NO_MEMORY: return "Not enough memory. Add more RAM or increase swap file size.";
    case TIFF_READ_NO_SIZE: return "Missing key TIFF header parameters.";
    case TIFF_READ_BAD_BITS: return "Not supported bits per pixel, not 1, 4 or 8.";
    case TIFF_READ_BAD_SAMPLES: return "Not supported samples per pixel, not 1 or 3.";
    case TIFF_READ_BAD_PHOTOMETRIC: return "Not supported image type.";
    case TIFF_READ_NO_COLORMAP: return "Color map missing.";
    default: return std::string();
    }
}

void ShowTiffReadError(int code, const CImageFileReporter &reporter, const std::string &why)
{
    reporter.Message("Open TIFF file: " + TiffReadErrorText(code) + (why.empty() ? std::string() : "\n" + why),
                     MsgIcon::Error);
}

int LoadImageFile(const char *path, CRasterImage *image, const CImageFileReporter &reporter)
{
    if (!image)
        return 0;
    // Reset before the path is checked, so a null path also leaves an empty record rather than the
    // previous image.
    ResetImageRecord(image);
    if (!path)
        return 0;
    CImageReadInfo info;
    if (!ReadByFormat(path, image, reporter, &info, false)) {
        // A reader may fail after it has filled part of the record; this drops whatever it left.
        ResetImageRecord(image);
        return 0;
    }
    return 1;
}

int ReadDocumentImage(const char *path, CRasterImage *image, const CImageFileReporter &reporter,
                      CImageReadInfo *info)
{
    CImageReadInfo local;
    // The orientation test below reads info, so a caller that passes null gets a local one
    // instead.
    if (!info)
        info = &local;
    *info = CImageReadInfo();
    if (!image)
        return 0;
    ResetImageRecord(image);
    if (!path)
        return 0;
    if (!ReadByFormat(path, image, reporter, info, true)) {
        ResetImageRecord(image);
        return 0;
    }
    // The question stands last in the chain, so it is asked only for a TIFF whose orientation is 2
    // to 8; 1 is already upright and other values are ignored.
    if (!info->rlc && info->fileType == IMAGE_FILE_TIFF && info->orientation > 1 && info->orientation <= 8 &&
        reporter.AskYesNo(kOrientationQuestion))
        MirrorForOrientation(image, info->orientation);
    return 1;
}

int MirrorForOrientation(CRasterImage *image, int orientation)
{
    if (!image || !image->pixels)
        return 0;
    if (orientation >= 5 && orientation <= 8) {
        // Rows of the file run down the picture's columns: turn them first.
        if (!TransposeImage(image))
            return 0;
        // The axes have changed places, so their resolutions must too: 300 by 200 becomes 200 by
        // 300.
        std::swap(image->xResolution, image->yResolution);
    }
    // Values 5 to 8 arrive here already transposed and need only the mirroring left over.
    // Orientation 6, for example, is transposed and then mirrored left-right, which together is a
    // quarter turn clockwise.
    switch (orientation) {
    case 2:
    case 6: return Mirror(image, 0);
    case 3:
    case 7: return Mirror(image, 0) && Mirror(image, 1);
    case 4:
    case 8: return Mirror(image, 1);
    // Orientation 5 is complete after the transpose; 1 and unknown values count as done with
    // nothing changed.
    default: return 1;
    }
}

// Group 4 can code only 1-bit pixels, so the bilevel test guards it. PackBits is lossless, which
// keeps palette indices exact.
int TiffCompressionFor(const CRasterImage &image)
{
    if (image.IsBilevel())
        return TIFF_COMPRESS_CCITT_G4;
    if (image.IsPalette())
        return TIFF_COMPRESS_PACKBITS;
    return TIFF_COMPRESS_NONE;
}

ImageSaveFormat ImageSaveFormatFor(const char *path)
{
    if (!path)
        return ImageSaveFormat::None;
    const std::string upper = AsciiUpper(path);
    const size_t dot = upper.rfind('.');
    const size_t slash = upper.find_last_of("/\\");
    // A dot counts only after the last slash: in "scans.tif/page" the dot belongs to the folder,
    // so the extension is empty and the format None.
    const std::string ext =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? upper.substr(dot) : std::string();
    if (ext == ".TIF" || ext == ".TIFF")
        return ImageSaveFormat::Tiff;
    if (ext == ".PNG")
        return ImageSaveFormat::Png;
    if (ext == ".JPG" || ext == ".JPEG")
        return ImageSaveFormat::Jpeg;
    return ImageSaveFormat::None;
}

std::string ImageSaveFormatRefusal(const char *path)
{
    return std::string("Images are saved as TIFF (.tif, .tiff), PNG (.png) or JPEG (.jpg, .jpeg); the name ") +
           (path ? path : "") + " has none of these extensions.";
}

int SaveImageFile(const char *path, const CRasterImage &image, const CImageFileReporter &reporter, SafeFileSet *set)
{
    if (!path)
        return 0;
    // A file whose name says one format and whose bytes hold another
    // misleads every program that opens it.
    const ImageSaveFormat format = ImageSaveFormatFor(path);
    // Refused before any writer runs, so nothing is created under a name with another extension.
    if (format == ImageSaveFormat::None) {
        reporter.Message(ImageSaveFormatRefusal(path), MsgIcon::Error);
        return 0;
    }

    if (format == ImageSaveFormat::Jpeg) {
        if (!image.IsGrey() && !image.IsRGB()) {
            reporter.Message("Only greyscale and 24-bit RGB image can be saved as JPEG.", MsgIcon::Error);
            return 0;
        }
        int r;
        {
            // The inner block ends the busy cursor's lifetime before a message can appear; the
            // same holds for the other two formats.
            CBusyCursor busy;
            r = WriteJpegImage(path, 50, &image, set);
        }
        if (r == JPEG_CANNOT_OPEN)
            reporter.Message("can't open file", MsgIcon::None);
        if (r != JPEG_OK) {
            reporter.Message(WriteFailureMessage("Error saving image to JPEG format."), MsgIcon::Error);
            return 0;
        }
        return 1;
    }
    if (format == ImageSaveFormat::Png) {
        int r;
        {
            CBusyCursor busy;
            r = WritePngImage(path, &image, set);
        }
        if (r != 1) {
            reporter.Message(WriteFailureMessage("Error saving image to PNG format."), MsgIcon::Error);
            return 0;
        }
        return 1;
    }
    // Only TIFF is left here: None was refused and the other two formats have returned.
    int r;
    {
        CBusyCursor busy;
        r = WriteTiffImage(path, &image, TiffCompressionFor(image), set);
    }
    if (r != 1) {
        reporter.Message(WriteFailureMessage("Error saving file"), MsgIcon::Warning);
        return 0;
    }
    return 1;
}

void ResetImageRecord(CRasterImage *image)
{
    if (!image)
        return;
    // The blocks must be freed before the copy below overwrites their handles, or they would leak.
    image->Free();
    const CRasterImage fresh;
    // A bytewise copy runs no member's assignment, so CRasterImage must not gain members that
    // manage their own memory, such as std::string.
    std::memcpy(static_cast<void *>(image), static_cast<const void *>(&fresh), sizeof(CRasterImage));
}

void MoveImageRecord(CRasterImage *source, CRasterImage *target)
{
    // With source equal to target, Free would destroy the very blocks that are to be moved.
    if (!source || !target || source == target)
        return;
    target->Free();
    std::memcpy(static_cast<void *>(target), static_cast<const void *>(source), sizeof(CRasterImage));
    // The blocks now belong to the target.
    const CRasterImage fresh;
    // Clearing the source leaves each block with one owner; otherwise both records would free the
    // same handles.
    std::memcpy(static_cast<void *>(source), static_cast<const void *>(&fresh), sizeof(CRasterImage));
}

int AllocClearedPixels(CRasterImage *image)
{
    if (!image)
        return 0;
    // The old block goes before the size is checked, so a refusal also leaves the record without
    // pixels and no pointer to freed memory.
    if (image->hPixels)
        GlobalRelease(image->hPixels);
    image->hPixels = nullptr;
    image->pixels = nullptr;
    const int64_t bytes = image->GetBlockBytes();
    // The size is compared while still 64-bit, before the cast to size_t, so a huge header cannot
    // shrink into a small allocation.
    if (bytes <= 0 || bytes > g_readLimit) {
        if (g_refusedHeaderHook)
            g_refusedHeaderHook(*image);
        return 0;
    }
    // GHND asks for zeroed memory, so pixels that a reader does not fill stay 0.
    image->pixels = static_cast<unsigned char *>(GlobalAllocLocked(GHND, static_cast<size_t>(bytes), &image->hPixels));
    if (!image->pixels) {
        image->hPixels = nullptr;
        return 0;
    }
    return 1;
}

int AllocClearedPalette(CRasterImage *image)
{
    if (!image)
        return 0;
    if (image->hPalette)
        GlobalRelease(image->hPalette);
    image->hPalette = nullptr;
    image->red = image->green = image->blue = nullptr;
    unsigned char *p = static_cast<unsigned char *>(GlobalAllocLocked(GHND, RI_PALETTE_BYTES, &image->hPalette));
    if (!p) {
        image->hPalette = nullptr;
        return 0;
    }
    // The three channels are slices of one block under hPalette: blue's last entry is byte 512 +
    // 255 = 767. Free the handle, not the channel pointers.
    image->red = p;
    image->green = p + 256;
    image->blue = p + 512;
    return 1;
}

int64_t SetImageReadLimit(int64_t maxBlockBytes)
{
    const int64_t previous = g_readLimit;
    // Out-of-range requests are clamped: -5 becomes 0, after which AllocClearedPixels refuses
    // every block. Pass the returned value back in to restore the earlier limit.
    g_readLimit = std::clamp<int64_t>(maxBlockBytes, 0, RI_MAX_BLOCK_BYTES);
    return previous;
}

int64_t ImageReadLimit()
{
    return g_readLimit;
}

void SetRefusedHeaderHook(RefusedHeaderHook hook)
{
    g_refusedHeaderHook = hook;
}
