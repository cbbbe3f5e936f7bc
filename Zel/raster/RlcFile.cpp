#include "raster/RlcFile.h"
#include "raster/ImageReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/ImageFile.h"

namespace {

constexpr int64_t kFirstRowOffset = 4;

// Applies a run to whole bytes where it can, bit by bit at its ends.
template <bool kSet> void BitRun(unsigned char *row, int first, int length)
{
    int p = first;
    const int end = first + length;
    while (p < end && p % 8) {
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (p % 8));
        row[p / 8] = kSet ? (row[p / 8] | mask) : (row[p / 8] & ~mask);
        p++;
    }
    const int wholeBytes = (end - p) / 8;
    if (wholeBytes > 0) {
        std::memset(row + p / 8, kSet ? 0xFF : 0x00, static_cast<size_t>(wholeBytes));
        p += wholeBytes * 8;
    }
    while (p < end) {
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (p % 8));
        row[p / 8] = kSet ? (row[p / 8] | mask) : (row[p / 8] & ~mask);
        p++;
    }
}

} // namespace

int SetBitRun(unsigned char *row, int first, int length)
{
    BitRun<true>(row, first, length);
    return length;
}

int ClearBitRun(unsigned char *row, int first, int length)
{
    BitRun<false>(row, first, length);
    return length;
}

RlcReader::~RlcReader()
{
    RlcClose(*this);
}

void RlcClose(RlcReader &reader)
{
    if (reader.stream)
        std::fclose(reader.stream);
    reader.stream = nullptr;
    reader.runs.clear();
    reader.runs.shrink_to_fit();
    reader.rowOffsets.clear();
    reader.rowOffsets.shrink_to_fit();
}

int RlcReadWords(RlcReader &reader, uint16_t *buffer, int count)
{
    if (count <= 0)
        return 1;
    if (std::fread(buffer, 2, static_cast<size_t>(count), reader.stream) != static_cast<size_t>(count))
        return 0;
    for (int i = 0; i < count; i++) {
        const unsigned char *b = reinterpret_cast<const unsigned char *>(buffer + i);
        buffer[i] = static_cast<uint16_t>((b[0] << 8) | b[1]);
    }
    return 1;
}

std::unique_ptr<RlcReader> RlcOpen(const std::string &path)
{
    std::unique_ptr<RlcReader> reader(new (std::nothrow) RlcReader());
    if (!reader)
        return nullptr;
    reader->stream = std::fopen(path.c_str(), "rb");
    if (!reader->stream)
        return nullptr;

    uint16_t size[2];
    if (!RlcReadWords(*reader, size, 2) || size[0] == 0 || size[1] == 0)
        return nullptr;
    reader->rows = size[0];
    reader->columns = size[1];

    try {
        reader->runs.assign(static_cast<size_t>(reader->columns) + 2, 0);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }

    // Look at the first row that has pairs; the checks stop at the last row.
    for (int row = 0; row < reader->rows; row++) {
        uint16_t pairs = 0;
        if (!RlcReadWords(*reader, &pairs, 1))
            return nullptr;
        if (pairs == 0)
            continue;
        // Only the first half of its positions is looked at, and the run
        // buffer holds at most columns + 1 of them.
        if (pairs > reader->columns)
            return nullptr;
        if (!RlcReadWords(*reader, reader->runs.data(), pairs))
            return nullptr;
        for (int i = 0; i < pairs; i++)
            if (reader->runs[i] >= reader->columns)
                return nullptr;
        break;
    }

    reader->nextRow = reader->rows; // the first row read seeks
    return reader;
}

int RlcBuildRowIndex(RlcReader &reader)
{
    reader.rowOffsets.clear();
    try {
        reader.rowOffsets.reserve(static_cast<size_t>(reader.rows));
    } catch (const std::bad_alloc &) {
        return 0;
    }
    reader.rowOffsets.push_back(kFirstRowOffset);
    reader.nextRow = reader.rows; // the stream moves away from any row
    while (static_cast<int>(reader.rowOffsets.size()) < reader.rows) {
        const int64_t offset = reader.rowOffsets.back();
        uint16_t pairs = 0;
        if (fseeko(reader.stream, static_cast<off_t>(offset), SEEK_SET) != 0 || !RlcReadWords(reader, &pairs, 1))
            return 0;
        reader.rowOffsets.push_back(offset + 2 + 4 * static_cast<int64_t>(pairs));
    }
    return 1;
}

int RlcSeekRow(RlcReader &reader, int row)
{
    if (row < 0 || row >= reader.rows)
        return 0;
    if (row == reader.nextRow)
        return 1;
    if (row < static_cast<int>(reader.rowOffsets.size())) {
        if (fseeko(reader.stream, static_cast<off_t>(reader.rowOffsets[row]), SEEK_SET) != 0)
            return 0;
        reader.nextRow = row;
        return 1;
    }
    if (row < reader.nextRow || reader.nextRow >= reader.rows) {
        // Start over from the last row whose offset is known.
        const int from = reader.rowOffsets.empty() ? 0 : static_cast<int>(reader.rowOffsets.size()) - 1;
        const int64_t offset = reader.rowOffsets.empty() ? kFirstRowOffset : reader.rowOffsets.back();
        if (fseeko(reader.stream, static_cast<off_t>(offset), SEEK_SET) != 0)
            return 0;
        reader.nextRow = from;
    }
    while (reader.nextRow < row) {
        uint16_t pairs = 0;
        if (!RlcReadWords(reader, &pairs, 1)) {
            reader.nextRow = reader.rows;
            return 0;
        }
        if (fseeko(reader.stream, static_cast<off_t>(4) * pairs, SEEK_CUR) != 0) {
            reader.nextRow = reader.rows;
            return 0;
        }
        reader.nextRow++;
    }
    return 1;
}

int RlcReadRow(RlcReader &reader, unsigned char *row, int rowNumber)
{
    if (!reader.stream || !RlcSeekRow(reader, rowNumber))
        return -1;
    uint16_t pairs = 0;
    const bool counted = RlcReadWords(reader, &pairs, 1) != 0;
    reader.nextRow = counted ? reader.nextRow + 1 : reader.rows;
    // A row holds at most one black run for every two columns, rounded up
    // (black, white, black ... in a row of odd width).
    if (!counted || pairs > (reader.columns + 1) / 2)
        return -1;
    const int n = pairs;
    if (!RlcReadWords(reader, reader.runs.data(), 2 * n)) {
        reader.nextRow = reader.rows;
        return -1;
    }
    const int columns = reader.columns;
    uint16_t *t = reader.runs.data();
    t[2 * n] = static_cast<uint16_t>(columns);
    // Positions past the row's left end mean its left end.
    for (int i = 0; i < 2 * n; i++)
        t[i] = std::min<uint16_t>(t[i], static_cast<uint16_t>(columns));

    // From the left end, taking the positions from the right: a white gap,
    // then a black run, pair by pair. Positions out of order give empty
    // runs, and no run goes past the row's end.
    int x = 0;
    auto run = [&](int from, int to, bool black) {
        const int length = std::min(std::max(to - from, 0), columns - x);
        if (black)
            SetBitRun(row, x, length);
        else
            ClearBitRun(row, x, length);
        x += length;
    };
    for (int k = n; k >= 1; k--) {
        run(t[2 * k - 1], t[2 * k], false);
        run(t[2 * k - 2], t[2 * k - 1], true);
    }
    run(0, t[0], false);
    return 1;
}

int ReadRlcImage(const char *path, CRasterImage *image)
{
    if (!image)
        return 0;
    ResetImageRecord(image);
    if (!path)
        return 0;
    std::unique_ptr<RlcReader> reader = RlcOpen(path);
    if (!reader)
        return 0;

    // Every row costs at least its pair count: a file that cannot hold
    // those for the rows it declares is no cut-short scan but a header
    // asking for a block its bytes cannot back.
    struct stat st;
    if (fstat(fileno(reader->stream), &st) == 0 && S_ISREG(st.st_mode) &&
        4 + 2 * static_cast<int64_t>(reader->rows) > static_cast<int64_t>(st.st_size)) {
        RlcClose(*reader);
        return 0;
    }

    image->width = reader->columns;
    image->height = reader->rows;
    image->planes = 1;
    image->bitsPerSample = 1;
    image->kind = RI_KIND_WHITE_IS_ZERO;
    const int64_t blockBytes = image->GetBlockBytes();
    if (blockBytes <= 0 || !AllocClearedPixels(image)) {
        ResetImageRecord(image);
        return 0;
    }

    RlcBuildRowIndex(*reader); // without a full index the rows are found by skipping
    const int64_t rowBytes = image->GetRowBytes();
    for (int y = 0; y < reader->rows; y++) {
        if (RlcReadRow(*reader, image->pixels + static_cast<int64_t>(y) * rowBytes, y) < 0)
            break;
    }
    RlcClose(*reader);
    return 1;
}

namespace {

// RLC files have no magic: a path holding ".RLC" after its first character
// goes to this reader whatever the file holds.
class CRlcImageReader : public CImageReader {
public:
    int Id() const override { return IMAGE_FILE_UNKNOWN; }
    const char *Name() const override { return "RLC"; }
    std::vector<std::string> Extensions() const override { return {"rlc"}; }
    bool ClaimsPath(const char *path) const override { return IsRlcPath(path); }
    bool Recognises(const unsigned char *, int) const override { return false; }
    int Read(const char *path, CRasterImage *image, const CImageFileReporter &, CImageReadInfo *info,
             bool) const override
    {
        info->rlc = true;
        info->readerResult = ReadRlcImage(path, image);
        return info->readerResult > 0 ? 1 : 0;
    }
};

} // namespace

const CImageReader &RlcImageReader()
{
    static const CRlcImageReader reader;
    return reader;
}
