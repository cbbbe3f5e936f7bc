// Image files whose headers declare far more than their bytes hold, built
// byte by byte for the tests of the readers and of the batch log.
#ifndef ZEL_TESTS_SUPPORT_HOSTILEIMAGES_H
#define ZEL_TESTS_SUPPORT_HOSTILEIMAGES_H

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void Le16(Bytes &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Le32(Bytes &b, uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

inline void Be32(Bytes &b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}

struct TiffHeader {
    uint32_t width, height;
    uint16_t bits = 1, samples = 1, compression = 1, photometric = 1;
    uint32_t stripOffset = 0; // 0: just after the directory
    uint32_t stripBytes = 16;
};

// A little-endian TIFF of one strip, its directory first and 16 data bytes.
inline Bytes Tiff(const TiffHeader &h)
{
    Bytes b = {'I', 'I', 42, 0};
    Le32(b, 8);
    const uint16_t entries = 9;
    const uint32_t dataAt = 8 + 2 + entries * 12 + 4 + 8; // the 3 BitsPerSample values before the data
    const uint32_t bitsAt = dataAt - 8;
    Le16(b, entries);
    auto entry = [&b](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        Le16(b, tag);
        Le16(b, type);
        Le32(b, count);
        Le32(b, value);
    };
    entry(256, 4, 1, h.width);
    entry(257, 4, 1, h.height);
    if (h.samples == 1)
        entry(258, 3, 1, h.bits);
    else
        entry(258, 3, h.samples, bitsAt);
    entry(259, 3, 1, h.compression);
    entry(262, 3, 1, h.photometric);
    entry(273, 4, 1, h.stripOffset ? h.stripOffset : dataAt);
    entry(277, 3, 1, h.samples);
    entry(278, 4, 1, h.height);
    entry(279, 4, 1, h.stripBytes);
    Le32(b, 0);
    for (int i = 0; i < 4; i++)
        Le16(b, h.bits);
    b.insert(b.end(), 16, 0);
    return b;
}

// A GIF whose screen and frame are w×h, with a table of 2 or 256 colours and
// a few bytes of data.
inline Bytes Gif(uint16_t w, uint16_t h, int tableBits)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Le16(b, w);
    Le16(b, h);
    b.push_back(static_cast<uint8_t>(0x80 | (tableBits - 1)));
    b.push_back(0);
    b.push_back(0);
    b.insert(b.end(), static_cast<size_t>(3) << tableBits, 0x80);
    b.push_back(',');
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, w);
    Le16(b, h);
    b.push_back(0);
    b.push_back(static_cast<uint8_t>(tableBits < 2 ? 2 : tableBits));
    b.insert(b.end(), {4, 0x00, 0x01, 0x02, 0x03, 0});
    b.push_back(';');
    return b;
}

#endif
