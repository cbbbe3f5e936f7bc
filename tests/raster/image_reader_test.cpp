// The image reader list: each reader recognises its own files and no
// other's, RLC goes by name, and the type codes lead to their readers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "raster/ImageReader.h"

TEST(ImageReaders, EachHeadGoesToExactlyOneReader)
{
    const struct {
        const char *head;
        int bytes;
        int id;
    } cases[] = {
        {"II*\0", 4, IMAGE_FILE_TIFF},     {"MM\0*", 4, IMAGE_FILE_TIFF},         {"BM", 2, IMAGE_FILE_BMP},
        {"FILENAME", 8, IMAGE_FILE_RAW_HEADER}, {"\xFF\xD8\xFF", 3, IMAGE_FILE_JPEG}, {"GIF89a", 6, IMAGE_FILE_GIF},
        {"\x89PNG", 4, IMAGE_FILE_PNG},    {"GIF", 3, IMAGE_FILE_UNKNOWN},        {"STACK", 5, IMAGE_FILE_UNKNOWN},
        {"M", 1, IMAGE_FILE_UNKNOWN},
    };
    for (const auto &c : cases) {
        // The heads contain zero bytes, so the copy goes by the stated count and not by string
        // length. The rest of the buffer stays zero, and the reader is told how many bytes count.
        unsigned char head[kImageHeadBytes] = {};
        std::memcpy(head, c.head, c.bytes);
        int matched = 0, id = IMAGE_FILE_UNKNOWN;
        for (const CImageReader *r : ImageReaders())
            if (r->Recognises(head, c.bytes)) {
                matched++;
                id = r->Id();
            }
        // No match at all is allowed here: id then keeps IMAGE_FILE_UNKNOWN, which the cut-off and
        // foreign heads expect.
        EXPECT_LE(matched, 1) << c.head;
        EXPECT_EQ(id, c.id) << c.head;
    }
}

TEST(ImageReaders, CodesAndNamesLeadToTheirReaders)
{
    std::set<int> ids;
    for (const CImageReader *r : ImageReaders()) {
        EXPECT_FALSE(r->Extensions().empty()) << r->Name();
        // Readers without a code of their own cannot be looked up by it and are skipped. Among the
        // others a repeated code makes insert report false.
        if (r->Id() != IMAGE_FILE_UNKNOWN) {
            EXPECT_TRUE(ids.insert(r->Id()).second) << r->Name();
            EXPECT_EQ(ImageReaderById(r->Id()), r);
        }
    }
    EXPECT_EQ(ids.size(), 6u);
    for (int id : {0, 3, 4, 8}) // unknown, DICOM, stack, unused
        EXPECT_EQ(ImageReaderById(id), nullptr) << id;
    EXPECT_EQ(ImageReaderClaiming("/scans/map.rlc"), &RlcImageReader());
    // The extension counts in a directory name too and in capitals, although the file itself ends
    // in .tif. The next two paths show that "rlc" without its dot, or a bare ".rlc", is not
    // enough.
    EXPECT_EQ(ImageReaderClaiming("/scans/old.RLC/map.tif"), &RlcImageReader());
    EXPECT_EQ(ImageReaderClaiming("/scans/rlc.tif"), nullptr);
    EXPECT_EQ(ImageReaderClaiming(".rlc"), nullptr);
}
