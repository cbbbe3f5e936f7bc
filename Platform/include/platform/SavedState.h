// CSavedState: what a part of the document held when it was last saved, so
// that "modified" is read from the data instead of being kept by the code
// that changes them. The part's stored bytes (the archive its Serialize
// writes, what a project holds of it) are reduced to a 64-bit fingerprint
// when it is saved or read; the part differs from its saved state when the
// fingerprint of its bytes now is another. Whatever changes the part, and
// however (a list's own operation, a tool through a pointer into it, a
// dialog), moves it away; an undo or a Cancel that puts the data back puts
// it back. KeepsSavedState<Part> gives a part the three calls.
#ifndef PLATFORM_SAVEDSTATE_H
#define PLATFORM_SAVEDSTATE_H

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/Archive.h"

class CSavedState {
public:
    CSavedState() = default;
    // A copy of a part is not what was saved, and a part given another's
    // contents keeps its own saved state (what its file holds).
    CSavedState(const CSavedState &) {}
    CSavedState &operator=(const CSavedState &) { return *this; }

    // The part as it stands is what its file holds.
    template <class Part> void Take(const Part &part)
    {
        m_known = Fingerprint(part, m_value);
    }
    // No file holds the part as it stands, whatever it holds (work taken
    // up from a recovery copy).
    void Forget() { m_known = false; }
    // True when the part is not what was saved: never saved, or saved with
    // other bytes, or too large to store now (which a save would find too).
    template <class Part> bool Differs(const Part &part) const
    {
        std::uint64_t now = 0;
        return !m_known || !Fingerprint(part, now) || now != m_value;
    }

    // The fingerprint of stored bytes (FNV-1a over 64-bit words, then the tail).
    static std::uint64_t FingerprintOf(const std::vector<std::uint8_t> &bytes);

private:
    // Storing writes the part and changes nothing in it, though Serialize,
    // which also reads, is not const.
    template <class Part> static bool Fingerprint(const Part &part, std::uint64_t &out)
    {
        try {
            CArchive ar;
            const_cast<Part &>(part).Serialize(ar);
            out = FingerprintOf(ar.GetBuffer());
            return true;
        } catch (const std::bad_alloc &) {
            return false;
        } catch (const std::length_error &) {
            return false;
        }
    }

    std::uint64_t m_value = 0;
    bool m_known = false;
};

// The saved state of a part (CRTP: Part derives from KeepsSavedState<Part>).
template <class Part> class KeepsSavedState {
public:
    // What the question before closing asks of the part.
    bool HasUnsavedChanges() const { return m_saved.Differs(static_cast<const Part &>(*this)); }
    // The part was written to its file or read from it as it stands.
    void NoteSaved() { m_saved.Take(static_cast<const Part &>(*this)); }
    // The part as it stands is in no file.
    void ForgetSaved() { m_saved.Forget(); }

private:
    CSavedState m_saved;
};

#endif
