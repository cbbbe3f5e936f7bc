/*
 * Keeps the table of ids with their names and texts, and moves it to and from its text file.
 * Reading takes three lines at a time and hands an entry to AddEntry once all three are there, so
 * a cut-off entry adds nothing. Entries keep their order, which decides the one FindById returns
 * when ids repeat.
 */
#include "vector/AttribList.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <new>
#include <stdexcept>

#include "platform/TextFile.h"
#include "platform/UiServices.h"

namespace {

// The next name or text line, cut to its longest form; false at the end of
// the file and at the line "END".
bool ReadValueLine(TextLineReader &reader, size_t maxLength, std::string *value)
{
    if (!reader.ReadLine(*value) || *value == "END")
        return false;
    if (value->size() > maxLength)
        value->resize(maxLength);
    return true;
}

// Names and texts take one line each in the file.
std::string OneLine(std::string text)
{
    for (char &c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

} // namespace

AttribEntry *CAttribList::AddEntry(long id, const char *name, const char *text)
{
    return AddNew([&] {
        auto e = std::make_unique<AttribEntry>();
        // FindById compares this 32-bit value with the full long, so an id has to fit in 32 bits
        // to be found again.
        e->id = static_cast<int32_t>(id);
        e->name = name ? name : "";
        e->text = text ? text : "";
        return e;
    });
}

const AttribEntry &CAttribList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        throw std::out_of_range("attribute entry index");
    return **std::next(begin(), index);
}

const AttribEntry *CAttribList::FindById(long id) const
{
    for (const AttribEntry *e : *this)
        if (e->id == id)
            return e;
    return nullptr;
}

BOOL CAttribList::ReadSdaFile(const char *path)
{
    if (!path)
        return FALSE;
    TextLineReader reader(path);
    if (!reader.IsOpen())
        return FALSE;
    std::string line;
    if (!reader.ReadLine(line))
        return TRUE; // an empty file: nothing to add
    if (line.find(kSdaSignature) == std::string::npos) {
        Ui().Message("Invalid file format.", MsgIcon::Warning);
        return FALSE;
    }
    for (;;) {
        int32_t id;
        if (!reader.ReadLine(line) || !ParseLeadingInt32(line, &id))
            break;
        std::string name, text;
        if (!ReadValueLine(reader, kSdaMaxName, &name) || !ReadValueLine(reader, kSdaMaxText, &text))
            break;
        if (!AddEntry(id, name.c_str(), text.c_str()))
            break;
    }
    return TRUE;
}

BOOL CAttribList::WriteSdaFile(const char *path) const
{
    if (!path)
        return FALSE;
    TextFileWriter file(path);
    if (!file.IsOpen())
        return FALSE;
    file.Printf("%s\n", kSdaSignature);
    for (const AttribEntry *e : *this) {
        // int32_t is not a long on every platform, and %ld needs one, hence the cast.
        file.Printf("%ld\n", static_cast<long>(e->id));
        // A line break left in the name would shift the lines after it: of "a", break, "b", the
        // reader would take b for the text and the real text for the next id.
        file.Write(OneLine(e->name) + "\n");
        file.Write(OneLine(e->text) + "\n");
    }
    file.Write("END\n");
    return file.Close() ? TRUE : FALSE;
}
