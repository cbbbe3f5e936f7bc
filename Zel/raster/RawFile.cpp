/*
 * Loads an image whose samples lie bare in one file and whose size and layout are described by a
 * text header beside it, and writes such headers. Reading runs from the header's text lines to a
 * RawImageHeader, from its file name to a data file that exists on this machine, and from its
 * numbers to the image record, whose block size then decides how many bytes to fetch. The sizes
 * are checked against the data file's real length before pixel memory is taken. A small reader
 * class at the end offers the same path through the general image reader interface.
 */
#include "raster/RawFile.h"
#include "raster/ImageReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"

namespace {

bool IsRegularFile(const std::string &path)
{
    // An embedded NUL is refused because c_str() would end there and stat would test a different,
    // shorter path.
    struct stat st;
    return !path.empty() && path.find('\0') == std::string::npos && stat(path.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

// The number a value begins with, as atol reads it (blanks, sign, digits,
// anything after ignored); 0 without digits or out of range.
int64_t LeadingNumber(const std::string &value, int64_t lowest, int64_t highest)
{
    // strtoll reports overflow only through errno and never clears it, so an old error would
    // otherwise turn a good number into 0.
    errno = 0;
    char *end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    if (errno != 0 || end == value.c_str() || n < lowest || n > highest)
        return 0;
    return n;
}

int IntValue(const std::string &value)
{
    // A size too large for an int becomes 0 instead of wrapping, and ReadRawImageByHeader refuses
    // zero rows or columns.
    return static_cast<int>(LeadingNumber(value, INT32_MIN, INT32_MAX));
}

// The value of a line that begins with key: what follows the key and one
// separator character.
std::string ValueAfter(const std::string &line, const char *key)
{
    // For "COLS 640" the key has 4 characters, so the value starts at index 5. The separator is
    // not checked, and a line holding just the key gives an empty value, which reads as 0.
    const size_t start = std::strlen(key) + 1;
    return line.size() > start ? line.substr(start) : std::string();
}

bool StartsWith(const std::string &line, const char *key)
{
    return line.compare(0, std::strlen(key), key) == 0;
}

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    // The root folder already ends in a slash, so joining it the usual way would give "//name".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The file name of a path written on either system: after the last slash or
// backslash, and after a drive letter.
std::string BareName(const std::string &path)
{
    std::string name = path;
    const size_t sep = name.find_last_of("/\\");
    if (sep != std::string::npos)
        name = name.substr(sep + 1);
    else if (name.size() >= 2 && name[1] == ':')
        name = name.substr(2);
    // "C:\scans\a.raw" and "C:a.raw" both give "a.raw"; a path ending in a separator gives an
    // empty name, which the caller must test for.
    return name;
}

bool IsAbsolute(const std::string &path)
{
    // Windows forms count as well, so LocateRawDataFile doesn't append a drive path to the
    // header's folder but goes straight to the bare name.
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'));
}

bool SupportedLayout(int bits, int planes)
{
    // The bits are those of one sample, despite the header's BITSPERPIXEL: a colour image has 8
    // bits and 3 planes, not 24 bits.
    if (planes == 1)
        return bits == 1 || bits == 8 || bits == 16;
    return planes == 3 && bits == 8;
}

} // namespace

bool ReadRawImageHeader(const std::string &path, RawImageHeader *header)
{
    TextLineReader in(path);
    if (!in.IsOpen())
        return false;
    std::string line;
    while (in.ReadLine(line)) {
        // No key is a prefix of another, so the order of these tests is free; a new key must keep
        // that true or be tested before the shorter one. Lines matching no key are passed over.
        if (StartsWith(line, "FILENAME"))
            header->fileName = ValueAfter(line, "FILENAME");
        else if (StartsWith(line, "COLS"))
            header->columns = IntValue(ValueAfter(line, "COLS"));
        else if (StartsWith(line, "ROWS"))
            header->rows = IntValue(ValueAfter(line, "ROWS"));
        else if (StartsWith(line, "PLANES"))
            header->planes = IntValue(ValueAfter(line, "PLANES"));
        else if (StartsWith(line, "BITSPERPIXEL"))
            header->bitsPerPixel = IntValue(ValueAfter(line, "BITSPERPIXEL"));
        else if (StartsWith(line, "MINISBLACK"))
            header->photometric = RAW_MINISBLACK;
        else if (StartsWith(line, "MINISWHITE"))
            header->photometric = RAW_MINISWHITE;
        else if (StartsWith(line, "COLOR"))
            header->photometric = RAW_COLOR;
        else if (StartsWith(line, "SKIPBYTES"))
            header->skipBytes = LeadingNumber(ValueAfter(line, "SKIPBYTES"), INT64_MIN, INT64_MAX);
    }
    return true;
}

bool WriteRawImageHeader(const std::string &path, const RawImageHeader &header)
{
    TextFileWriter out(path);
    if (!out.IsOpen())
        return false;
    out.WriteLine("FILENAME " + header.fileName);
    out.Printf("COLS %d\n", header.columns);
    out.Printf("ROWS %d\n", header.rows);
    out.Printf("PLANES %d\n", header.planes);
    out.Printf("BITSPERPIXEL %d\n", header.bitsPerPixel);
    out.Printf("SKIPBYTES %lld\n", static_cast<long long>(header.skipBytes));
    out.WriteLine("LITTLEENDIAN");
    // Any photometric value other than the two grey ones is written as COLOR.
    out.WriteLine(header.photometric == RAW_MINISWHITE   ? "MINISWHITE"
                  : header.photometric == RAW_MINISBLACK ? "MINISBLACK"
                                                         : "COLOR");
    return out.Close();
}

std::string LocateRawDataFile(const std::string &headerPath, const std::string &fileName)
{
    if (fileName.empty())
        return std::string();
    if (IsRegularFile(fileName))
        return fileName;
    const std::string folder = FolderOf(headerPath);
    if (!IsAbsolute(fileName)) {
        const std::string beside = JoinPath(folder, fileName);
        if (IsRegularFile(beside))
            return beside;
    }
    const std::string name = BareName(fileName);
    if (name.empty())
        return std::string();
    const std::string byName = JoinPath(folder, name);
    return IsRegularFile(byName) ? byName : std::string();
}

int ReadRawImageByHeader(const char *headerPath, CRasterImage *image)
{
    if (!image)
        return 0;
    ResetImageRecord(image);
    if (!headerPath)
        return 0;

    RawImageHeader h; // items a header leaves out: no size, min is black, no skip
    if (!ReadRawImageHeader(headerPath, &h))
        return 0;
    const std::string dataPath = LocateRawDataFile(headerPath, h.fileName);
    if (dataPath.empty())
        return 0;
    if (h.rows <= 0 || h.columns <= 0 || !SupportedLayout(h.bitsPerPixel, h.planes))
        return 0;

    // GetBlockBytes works from the record's own fields, so these must be set first; from here on
    // every failure has to reset the record.
    image->width = h.columns;
    image->height = h.rows;
    image->bitsPerSample = h.bitsPerPixel;
    image->planes = h.planes;
    // Colour needs three planes, so a one-plane image marked COLOR is taken as grey with black at
    // zero. Other photometric values go into kind as they are, which ties the RAW_ constants to
    // the record's kind numbers.
    image->kind = (h.photometric == RAW_COLOR && h.planes < 3) ? RI_KIND_BLACK_IS_ZERO : h.photometric;
    const int64_t bytes = image->GetBlockBytes();
    if (bytes <= 0) {
        ResetImageRecord(image);
        return 0;
    }

    FilePtr fp(OpenRegularFile(dataPath));
    // The length is taken from the open file, not from its path, so it belongs to the very file
    // that is read below even if the name has since been given to another.
    struct stat st;
    if (!fp || fstat(fileno(fp.get()), &st) != 0) {
        ResetImageRecord(image);
        Ui().Message("Error: Can not open image to read.", MsgIcon::None);
        return 0;
    }
    const int64_t length = static_cast<int64_t>(st.st_size);

    int64_t skip = h.skipBytes;
    if (skip < 0) {
        // Any negative skip means the image occupies the file's last bytes: with a length of 10512
        // and an image of 10000 bytes, the skip becomes 512.
        skip = length - bytes;
        if (skip < 0) {
            ResetImageRecord(image);
            Ui().Message("Failed reading image: file size doesn't match image size.", MsgIcon::None);
            return 0;
        }
    }
    // A data file too short for the image fails before any memory is taken.
    if (skip > length || bytes > length - skip) {
        // The test subtracts because skip + bytes could overflow with a huge SKIPBYTES, and
        // checking skip > length first keeps the difference from going negative. With a length of
        // 10400, a skip of 512 leaves 9888 bytes, too few for an image of 10000. Surplus bytes
        // after the image are accepted.
        ResetImageRecord(image);
        return 0;
    }

    if (!AllocClearedPixels(image) || fseeko(fp.get(), static_cast<off_t>(skip), SEEK_SET) != 0 ||
        std::fread(image->pixels, 1, static_cast<size_t>(bytes), fp.get()) != static_cast<size_t>(bytes)) {
        // A short read also ends here, for instance when the file shrank after its length was
        // taken, so a partly filled image is never reported as read.
        ResetImageRecord(image);
        return 0;
    }
    return 1;
}

namespace {

// "FI": the header file of a raw image ("FILENAME" first).
class CRawImageReader : public CImageReader {
public:
    int Id() const override { return IMAGE_FILE_RAW_HEADER; }
    const char *Name() const override { return "Raw image with header"; }
    std::vector<std::string> Extensions() const override { return {"hdr"}; }
    // The length test comes first so that a shorter buffer is not read past its end. A header must
    // start with its FILENAME line to be recognised here, although ReadRawImageHeader itself takes
    // the keys in any order.
    bool Recognises(const unsigned char *b, int n) const override { return n >= 2 && b[0] == 'F' && b[1] == 'I'; }
    int Read(const char *path, CRasterImage *image, const CImageFileReporter &, CImageReadInfo *info,
             bool) const override
    {
        info->readerResult = ReadRawImageByHeader(path, image);
        return info->readerResult == 1 ? 1 : 0;
    }
};

} // namespace

const CImageReader &RawImageReader()
{
    // Built on the first call and shared by all callers, who get a reference and must not delete
    // it.
    static const CRawImageReader reader;
    return reader;
}
