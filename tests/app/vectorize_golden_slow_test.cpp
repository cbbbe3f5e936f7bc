#include "GoldenBatch.h"

TEST(VectorizeGolden, GeneratedMaps10000)
{
    {
        SCOPED_TRACE("bilevel");
        golden::ExpectGeneratedMapOutput(10000, true, {0x2542d5cbb8dc5907ULL, 0xd49fe4526316b0a1ULL});
    }
    {
        SCOPED_TRACE("grey");
        golden::ExpectGeneratedMapOutput(10000, false, {0x2542d5cbb8dc5907ULL, 0x05bd7fef54e409e5ULL});
    }
}
