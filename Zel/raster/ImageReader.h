// The seam of the image file formats: each reader is one class, kept in
// its format's file (TiffFile.cpp, PngFile.cpp, ...), that says which type
// code it is, which extensions it has, how it recognises a file by its
// first bytes (or, for RLC, by its name) and how it reads one into an image
// record with the format's own messages. LoadImageFile, GetImageFileType
// and the document's read choose through the list below.
#ifndef ZEL_RASTER_IMAGEREADER_H
#define ZEL_RASTER_IMAGEREADER_H

#include <string>
#include <vector>

#include "raster/ImageFile.h"

// The bytes a content test may look at.
constexpr int kImageHeadBytes = 150;

class CImageReader {
public:
    virtual ~CImageReader() = default;
    // The GetImageFileType code; IMAGE_FILE_UNKNOWN for a format without one.
    virtual int Id() const = 0;
    virtual const char *Name() const = 0;
    // Lower case, without the dot.
    virtual std::vector<std::string> Extensions() const = 0;
    // A format recognised by its name whatever the content; tested first.
    virtual bool ClaimsPath(const char *) const { return false; }
    // head holds the file's first n bytes (n <= kImageHeadBytes).
    virtual bool Recognises(const unsigned char *head, int n) const = 0;
    // 1 read, 0 not (after the format's messages; TIFF errors are shown
    // only for the document's own image). The reader's result and what the
    // document needs to know go to info.
    virtual int Read(const char *path, CRasterImage *image, const CImageFileReporter &reporter, CImageReadInfo *info,
                     bool documentImage) const = 0;
};

// The readers in the order they are tried.
const std::vector<const CImageReader *> &ImageReaders();
// The reader that claims the path by its name; null for none.
const CImageReader *ImageReaderClaiming(const char *path);
// The reader of a GetImageFileType code; null for none (unknown, DICOM, stack).
const CImageReader *ImageReaderById(int id);

const CImageReader &RlcImageReader();
const CImageReader &TiffImageReader();
const CImageReader &BmpImageReader();
const CImageReader &RawImageReader();
const CImageReader &JpegImageReader();
const CImageReader &GifImageReader();
const CImageReader &PngImageReader();

#endif
