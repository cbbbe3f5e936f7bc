// Image files: recognising a file by its first bytes, loading it into an
// image record through the reader of its format, turning the readers' result
// codes into the user's messages, and saving a record in the format its
// file name asks for.
//
// The project document keeps the image path, its batch flag and its
// georeference; these functions take what they need as parameters so that
// the document (and the merge, mosaic and fusion commands) can call them.
#ifndef ZEL_RASTER_IMAGEFILE_H
#define ZEL_RASTER_IMAGEFILE_H

#include <cstdint>
#include <string>

#include "platform/UiServices.h"
#include "raster/RasterImage.h"

class SafeFileSet;

// Codes of GetImageFileType. 8 is not used; RLC files have no code (they are
// recognised by name).
enum ImageFileType {
    IMAGE_FILE_UNKNOWN = 0,
    IMAGE_FILE_TIFF = 1,
    IMAGE_FILE_BMP = 2,
    IMAGE_FILE_DICOM = 3,
    IMAGE_FILE_STACK = 4,
    IMAGE_FILE_RAW_HEADER = 5,
    IMAGE_FILE_JPEG = 6,
    IMAGE_FILE_GIF = 7,
    IMAGE_FILE_PNG = 9
};

// The type of the file by its first bytes; 0 when it cannot be opened or
// nothing matches.
int GetImageFileType(const char *path);

// True when the upper-cased path holds ".RLC" after its first character:
// such files go to the RLC reader whatever their content.
bool IsRlcPath(const char *path);

// Where the messages of image reading and saving go. Interactive use shows
// boxes and asks through Ui(). In a batch run nothing is shown and nothing
// asked: messages are written to the batch log (stderr without one) and
// questions take Yes.
class CImageFileReporter {
public:
    CImageFileReporter() = default;
    explicit CImageFileReporter(bool batch, UiServices *batchLog = nullptr) : m_batch(batch), m_log(batchLog) {}

    bool Batch() const { return m_batch; }
    void Message(const std::string &text, MsgIcon icon) const;
    // True for Yes.
    bool AskYesNo(const std::string &text) const;

private:
    bool m_batch = false;
    UiServices *m_log = nullptr;
};

// What the document needs to know after it read its image.
struct CImageReadInfo {
    int fileType = IMAGE_FILE_UNKNOWN; // GetImageFileType's code; IMAGE_FILE_UNKNOWN for RLC
    bool rlc = false;                  // read by name as RLC
    int orientation = 1;               // the TIFF Orientation the file gave (1 when absent)
    int readerResult = 0;              // the reader's own result
};

// Fills any image record but the document's (merge, mosaic, fusion,
// colorize): 1 read, 0 not. The record is reset first and is empty again
// after a failure. A TIFF is never mirrored for its orientation.
int LoadImageFile(const char *path, CRasterImage *image,
                  const CImageFileReporter &reporter = CImageFileReporter());

// The document's read of its own image: LoadImageFile plus the TIFF error
// box and the question about a TIFF origin other than top-left (Yes mirrors
// and turns the image). The GeoTIFF fields of the file travel in the record;
// after a TIFF (info->fileType == IMAGE_FILE_TIFF) the document turns them
// into its georeference. 1 read, 0 not (the record is then empty).
int ReadDocumentImage(const char *path, CRasterImage *image, const CImageFileReporter &reporter,
                      CImageReadInfo *info = nullptr);

// "Open TIFF file: " and the text of a TIFF reader's code, with the error
// icon; why, when given, on a line of its own: the file and what is wrong
// with it.
void ShowTiffReadError(int code, const CImageFileReporter &reporter, const std::string &why = std::string());
// The text of a TIFF reader's code ("" for 0 or an unknown code).
std::string TiffReadErrorText(int code);

// Puts a just-read image upright for its TIFF Orientation value: 2 mirrors
// left-right, 3 both ways, 4 top-bottom; 5 to 8 transpose the image and then
// mirror it as the value asks (5 none, 6 left-right, 7 both, 8 top-bottom).
// Other values leave it. 1 done, 0 when a step failed (the image then stays
// as the failed step left it: a failed transpose changes nothing).
int MirrorForOrientation(CRasterImage *image, int orientation);

// The TIFF compression the document saves a record with: CCITT Group 4 for
// a 1-bit image, PackBits for a palette image, none otherwise.
int TiffCompressionFor(const CRasterImage &image);

// The formats an image is saved in, by the file's extension (any case):
// ".tif" and ".tiff" TIFF, ".png" PNG, ".jpg" and ".jpeg" JPEG.
enum class ImageSaveFormat { None, Tiff, Png, Jpeg };
ImageSaveFormat ImageSaveFormatFor(const char *path);
// Why a name with another extension is not saved, naming the formats.
std::string ImageSaveFormatRefusal(const char *path);

// The document's save of its image by the file's extension (above): JPEG
// at quality 50 (grey and RGB only), PNG, or TIFF with TiffCompressionFor;
// any other extension is refused with ImageSaveFormatRefusal. Shows the
// format's message on failure. 1 saved, 0 not; a failed save leaves an
// existing file as it was. With a set, the file is staged as its next
// member and placed when the caller commits the set.
int SaveImageFile(const char *path, const CRasterImage &image,
                  const CImageFileReporter &reporter = CImageFileReporter(), SafeFileSet *set = nullptr);

// ---- Shared by the readers ----

// Returns the record to the state of a new one: every block freed, the tie
// points forgotten, every header field at its initial value.
void ResetImageRecord(CRasterImage *image);
// Hands every field and block of source to target (whose own blocks are
// freed first); source is left as a new record.
void MoveImageRecord(CRasterImage *source, CRasterImage *target);
// Gives the record a cleared pixel block for its header (the old one is
// freed). 0 when the header is invalid, the block exceeds the read limit or
// memory fails; the record then has no pixel block.
int AllocClearedPixels(CRasterImage *image);
// Gives the record a cleared 768-byte palette; 0 when memory fails.
int AllocClearedPalette(CRasterImage *image);
// The largest pixel block a reader allocates (default: what the record can
// hold). Fuzz targets lower it so that forged sizes stay cheap. Returns the
// previous limit.
int64_t SetImageReadLimit(int64_t maxBlockBytes);
int64_t ImageReadLimit();
// Fuzz targets: called with every header whose block AllocClearedPixels
// refuses (invalid, or beyond the read limit), so that the size arithmetic
// of images too large to read still runs. Null (the default) for none.
using RefusedHeaderHook = void (*)(const CRasterImage &header);
void SetRefusedHeaderHook(RefusedHeaderHook hook);

#endif
