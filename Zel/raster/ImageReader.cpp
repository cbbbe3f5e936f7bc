/*
 * Builds the ordered list of format readers once and searches it by path or type code, the first
 * match winning.
 */
#include "raster/ImageReader.h"

const std::vector<const CImageReader *> &ImageReaders()
{
    static const std::vector<const CImageReader *> readers{
        &RlcImageReader(),  &TiffImageReader(), &BmpImageReader(), &RawImageReader(),
        &JpegImageReader(), &GifImageReader(),  &PngImageReader(),
    };
    return readers;
}

const CImageReader *ImageReaderClaiming(const char *path)
{
    for (const CImageReader *r : ImageReaders())
        if (r->ClaimsPath(path))
            return r;
    return nullptr;
}

const CImageReader *ImageReaderById(int id)
{
    // A format without a code reports this value too, so the search could otherwise return its
    // reader.
    if (id == IMAGE_FILE_UNKNOWN)
        return nullptr;
    for (const CImageReader *r : ImageReaders())
        if (r->Id() == id)
            return r;
    return nullptr;
}
