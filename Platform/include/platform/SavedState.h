// CSavedState: what a file held when it was last saved or read, so that
// "modified" is read from the data instead of being kept by the code that
// changes them. The bytes the file would hold now are streamed through the
// same writer that writes the file, into a 64-bit fingerprint (CFingerprint,
// XXH3) instead of a file, and compared with the fingerprint of the bytes
// saved or read. Whatever changes the data, and however (an operation, a
// tool through a pointer into a list, a dialog), moves it away; an undo or
// a Cancel that puts the data back puts it back.
#ifndef PLATFORM_SAVEDSTATE_H
#define PLATFORM_SAVEDSTATE_H

#include <cstdint>
#include <exception>
#include <memory>

#include "platform/Archive.h"

// A streaming fingerprint of the bytes put into it: the same for the same
// bytes however they are cut into pieces.
class CFingerprint : public CArchiveSink {
public:
    CFingerprint();
    ~CFingerprint() override;
    CFingerprint(const CFingerprint &) = delete;
    CFingerprint &operator=(const CFingerprint &) = delete;

    void Put(const void *p, size_t n) override;
    std::uint64_t Value() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class CSavedState {
public:
    // The bytes store writes (store(CArchive &)) are what the file holds.
    template <class Store> void Take(Store &&store) { m_known = Fingerprint(store, m_value); }
    // The fingerprint of bytes just written to the file.
    void Take(std::uint64_t written)
    {
        m_value = written;
        m_known = true;
    }
    // No file holds the data as they stand, whatever they are (work taken
    // up from a recovery copy).
    void Forget() { m_known = false; }
    // True when the bytes store writes are not those saved: never saved,
    // saved with other bytes, or too large to put together now (which a
    // save would find too).
    template <class Store> bool Differs(Store &&store) const
    {
        std::uint64_t now = 0;
        return !m_known || !Fingerprint(store, now) || now != m_value;
    }

    // The fingerprint of the bytes store writes; false when they cannot be
    // put together.
    template <class Store> static bool Fingerprint(Store &&store, std::uint64_t &out)
    {
        try {
            CFingerprint print;
            CArchive ar(print);
            store(ar);
            ar.Flush();
            out = print.Value();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

private:
    std::uint64_t m_value = 0;
    bool m_known = false;
};

#endif
