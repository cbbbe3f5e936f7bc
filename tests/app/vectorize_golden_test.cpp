#include "GoldenBatch.h"

#include <sched.h>

#include "platform/Workers.h"

// The bilevel and grey maps hold the same pixels, so their outlines (-b)
// are the same file, byte for byte, as their centre lines (-c) are.

TEST(VectorizeGolden, SampleMap)
{
    TempDir dir;
    golden::ExpectBatchOutput(dir, std::string(ZEL_SOURCE_DIR) + "/samples/map.png",
                              {0x75a10c5e61afc76dULL, 0x440a908429d7bf78ULL});
}

TEST(VectorizeGolden, GeneratedMaps2000)
{
    {
        SCOPED_TRACE("bilevel");
        golden::ExpectGeneratedMapOutput(2000, true, {0x4eaaba4ffd862036ULL, 0xf89a18fbc33dfe60ULL});
    }
    {
        SCOPED_TRACE("grey");
        golden::ExpectGeneratedMapOutput(2000, false, {0x4eaaba4ffd862036ULL, 0xf89a18fbc33dfe60ULL});
    }
}

// The work is shared out by the cores the run may use (bands of the
// thinning and the tracing, the line makers, the pieces of every stage):
// pinned to one, two or three of them, the run writes the same bytes.
TEST(VectorizeGolden, GeneratedMapOnAnyNumberOfCores)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const int usable = UsableCores();
    for (int cores : {1, 2, 3}) {
        if (cores > usable)
            break;
        SCOPED_TRACE(testing::Message() << cores << " cores");
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cores; c++)
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &some);
                taken++;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        ASSERT_EQ(UsableCores(), cores);
        golden::ExpectGeneratedMapOutput(2000, true, {0x4eaaba4ffd862036ULL, 0xf89a18fbc33dfe60ULL});
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
}
