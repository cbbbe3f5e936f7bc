// Attribute tables: a name and a descriptive text for a numeric feature ID,
// read from an attribute file (".sda") named in the SDL export's options.
// The SDL writers look each feature's truncated ID up and print the entry's
// name and text in place of the generic label. A table lives for one export
// and is not part of the project.
//
// The attribute file is text: a first line holding "TOVI SOFTWARE ATTRIBUTE
// FILE", then three lines per entry (the id, the name, the text) and "END".
#ifndef ZEL_VECTOR_ATTRIBLIST_H
#define ZEL_VECTOR_ATTRIBLIST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/OwningList.h"

constexpr const char *kSdaSignature = "TOVI SOFTWARE ATTRIBUTE FILE";
// Longest name and text an attribute file gives; longer lines are cut.
constexpr size_t kSdaMaxName = 510;
constexpr size_t kSdaMaxText = 254;

struct AttribEntry {
    int32_t id = 0;
    std::string name;
    std::string text;
};

class CAttribList : public OwningList<AttribEntry> {
public:
    CAttribList() = default;
    ~CAttribList() = default;
    CAttribList(const CAttribList &) = delete;
    CAttribList &operator=(const CAttribList &) = delete;

    // The container is OwningList<AttribEntry>, in the order the entries
    // were added (file order).
    // A walk from the head. Checked: std::out_of_range.
    const AttribEntry &GetAt(int index) const;

    void DeleteAll() { Clear(); }
    // Appends an entry; a null name or text is stored empty. Null when
    // memory runs out.
    AttribEntry *AddEntry(long id, const char *name, const char *text);
    // The first entry with the id; null when none. IDs need not be unique.
    const AttribEntry *FindById(long id) const;

    // Appends the entries of an attribute file. FALSE when the file cannot
    // be opened, or after the message "Invalid file format." when its first
    // line lacks the signature (nothing added either way). An empty file
    // gives TRUE. Reading ends quietly, keeping the entries read, at the
    // end of the file, at an id line without a leading integer (the "END"
    // line), at a name or text line "END", or at an entry cut short by the
    // end of the file.
    BOOL ReadSdaFile(const char *path);
    // Writes the table in the same form (each line ended, so that reading
    // gives the names and texts back). FALSE when the file cannot be written.
    BOOL WriteSdaFile(const char *path) const;
};

#endif
