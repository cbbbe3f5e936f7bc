#include "GoldenBatch.h"

// The bilevel and grey maps hold the same pixels, so their outlines (-b)
// are the same file, byte for byte, as their centre lines (-c) are.

TEST(VectorizeGolden, GeneratedMaps10000)
{
    {
        SCOPED_TRACE("bilevel");
        golden::ExpectGeneratedMapOutput(10000, true, {0xbaace6bdbc57e8a3ULL, 0x110215589c357523ULL});
    }
    {
        SCOPED_TRACE("grey");
        golden::ExpectGeneratedMapOutput(10000, false, {0xbaace6bdbc57e8a3ULL, 0x110215589c357523ULL});
    }
}
