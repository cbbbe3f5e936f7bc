// The character-set side file (".ocr") and the character-set archive record
// from arbitrary bytes. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/Archive.h"
#include "platform/UiServices.h"
#include "vectorize/CharRecog.h"

namespace {

// Recognises each character against the set, as reading blocks would.
void Exercise(CCharList &set)
{
    for (int i = 0; i < set.GetCount(); i++)
        set.Recognize(*set.GetAt(i));
    CArchive out;
    set.Serialize(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    CCharList set;
    if (data[0] & 1) {
        try {
            CArchive in(data + 1, size - 1);
            set.Serialize(in);
        } catch (const CArchiveException &) {
            return 0;
        }
        Exercise(set);
        return 0;
    }
    const std::string file = fuzzsupport::WriteUniqueFile("ocr", data + 1, size - 1);
    if (file.empty())
        return 0;
    const char *path = file.c_str();
    if (set.ReadOcrFile(path))
        Exercise(set);
    unlink(path);
    return 0;
}
