// Project-file records of the line model: the line list (with its lines),
// the layer table and the ID-colour block, read from arbitrary bytes. The
// first byte picks the record.
#include <cstddef>
#include <cstdint>

#include "platform/Archive.h"
#include "vector/ChainList.h"
#include "vector/IDColor.h"
#include "vector/Layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    CArchive ar(data + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0: {
            CChainList lines;
            lines.Serialize(ar);
            lines.RecalcRects();
            lines.GetBoundingRectF();
            break;
        }
        case 1: {
            CLayerList layers;
            layers.Serialize(ar);
            layers.MakeIdsUnique();
            break;
        }
        default: {
            CIDColorList colors;
            colors.SerializeRanges(ar);
            colors.SetRange(3, 7, 0xFF0000);
            break;
        }
        }
    } catch (const CArchiveException &) {
    }
    return 0;
}
