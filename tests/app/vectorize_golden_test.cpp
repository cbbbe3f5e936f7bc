#include "GoldenBatch.h"

TEST(VectorizeGolden, SampleMap)
{
    TempDir dir;
    golden::ExpectBatchOutput(dir, std::string(ZEL_SOURCE_DIR) + "/samples/map.png",
                              {0xcb151ecedfa9e9e6ULL, 0xf14398f72ac04e60ULL});
}

TEST(VectorizeGolden, GeneratedMaps2000)
{
    {
        SCOPED_TRACE("bilevel");
        golden::ExpectGeneratedMapOutput(2000, true, {0x35185e6a29e45c0aULL, 0x31b2b38682366d56ULL});
    }
    {
        SCOPED_TRACE("grey");
        golden::ExpectGeneratedMapOutput(2000, false, {0x35185e6a29e45c0aULL, 0x89513633fce3bcf9ULL});
    }
}
