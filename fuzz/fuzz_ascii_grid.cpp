// The ASCII grid reader from arbitrary bytes: a grid read or refused, and
// every read grid as large as it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/ElevationFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CElevationGrid grid;
    if (ParseAsciiGrid(data, size, grid) == ElevationReadResult::Read) {
        if (grid.rows <= 0 || grid.columns <= 0 || grid.heights.size() != size_t(grid.rows) * size_t(grid.columns))
            std::abort();
    }
    return 0;
}
