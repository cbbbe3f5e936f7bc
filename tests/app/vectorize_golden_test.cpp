#include "GoldenBatch.h"

// The bilevel and grey maps hold the same pixels, so their outlines (-b)
// are the same file, byte for byte, as their centre lines (-c) are.

TEST(VectorizeGolden, SampleMap)
{
    TempDir dir;
    golden::ExpectBatchOutput(dir, std::string(ZEL_SOURCE_DIR) + "/samples/map.png",
                              {0x75a10c5e61afc76dULL, 0xf14398f72ac04e60ULL});
}

TEST(VectorizeGolden, GeneratedMaps2000)
{
    {
        SCOPED_TRACE("bilevel");
        golden::ExpectGeneratedMapOutput(2000, true, {0x4eaaba4ffd862036ULL, 0x89513633fce3bcf9ULL});
    }
    {
        SCOPED_TRACE("grey");
        golden::ExpectGeneratedMapOutput(2000, false, {0x4eaaba4ffd862036ULL, 0x89513633fce3bcf9ULL});
    }
}
