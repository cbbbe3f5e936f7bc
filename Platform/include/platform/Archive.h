// The class library's archive: a little-endian byte stream with its count,
// string and object-tag forms, and a registry of serializable classes.
// Project files and side files written by earlier versions of the program
// depend on these bytes, so the forms below must not change.
//
// Reading is hardened against damaged files: every count and length is
// checked against the bytes left, tags must name known classes and indexes
// already seen, and any violation throws CArchiveException, which the
// project reader turns into its message.
#ifndef PLATFORM_ARCHIVE_H
#define PLATFORM_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

class CArchive;
class CObject;

class CArchiveException : public std::runtime_error {
public:
    enum Cause {
        none = 0,
        generic,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
    };
    CArchiveException(Cause cause, const std::string &what)
        : std::runtime_error(what), m_cause(cause) {}
    Cause m_cause;
};

// Run-time class information of a serializable class: its name, schema and
// factory. Registered once at start-up by IMPLEMENT_SERIAL.
struct CRuntimeClass {
    const char *m_lpszClassName;
    unsigned m_wSchema;
    CObject *(*m_pfnCreateObject)();
    const CRuntimeClass *m_pBaseClass;

    CObject *CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass *base) const;

    static const CRuntimeClass *FromName(const std::string &name);
    static void Register(const CRuntimeClass *cls);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass *GetRuntimeClass() const = 0;
    virtual void Serialize(CArchive &) {}
    bool IsKindOf(const CRuntimeClass *cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

// Registers a class at start-up.
struct CRuntimeClassRegistrar {
    explicit CRuntimeClassRegistrar(const CRuntimeClass *cls) { CRuntimeClass::Register(cls); }
};

#define RUNTIME_CLASS(cls) (&cls::classInfo)

#define DECLARE_SERIAL(cls)                                                            \
public:                                                                                \
    static const CRuntimeClass classInfo;                                              \
    static CObject *CreateObject();                                                    \
    const CRuntimeClass *GetRuntimeClass() const override { return &cls::classInfo; }

#define IMPLEMENT_SERIAL(cls, baseInfo, schema)                                        \
    CObject *cls::CreateObject() { return new cls; }                                   \
    const CRuntimeClass cls::classInfo = {#cls, (schema), &cls::CreateObject, (baseInfo)}; \
    static const CRuntimeClassRegistrar s_register_##cls(&cls::classInfo);

// Where a storing archive sends its bytes, in pieces of any size and in
// order, when they are not to stay in memory: a file, a fingerprint
// (platform/SavedState.h). Put may throw; the archive passes it on.
class CArchiveSink {
public:
    virtual ~CArchiveSink() = default;
    virtual void Put(const void *p, size_t n) = 0;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // Tags of the object protocol.
    static constexpr uint16_t kNullTag = 0;
    static constexpr uint16_t kNewClassTag = 0xFFFF;
    static constexpr uint16_t kClassTag = 0x8000;
    static constexpr uint16_t kBigObjectTag = 0x7FFF;
    static constexpr uint32_t kBigClassTag = 0x80000000u;
    static constexpr uint32_t kMaxMapCount = 0x3FFFFFFEu;
    static constexpr size_t kMaxClassNameLength = 64;

    // An archive that stores into a byte buffer.
    CArchive();
    // An archive that stores into a sink, a piece of at most kSinkPiece
    // bytes held at a time; Flush sends what is held.
    explicit CArchive(CArchiveSink &sink);
    static constexpr size_t kSinkPiece = 64 * 1024;
    // Blocks of at least this many bytes go to the sink without a copy.
    static constexpr size_t kSinkDirect = 512;
    // An archive that loads from a copy of the given bytes.
    CArchive(const void *data, size_t size);
    explicit CArchive(std::vector<uint8_t> bytes);
    ~CArchive();

    CArchive(const CArchive &) = delete;
    CArchive &operator=(const CArchive &) = delete;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    // Store mode: the bytes written so far (those not yet sent, with a sink).
    const std::vector<uint8_t> &GetBuffer() const { return m_buf; }
    // Store mode with a sink: the bytes held go to it.
    void Flush();
    // Load mode: bytes not yet read.
    size_t BytesLeft() const { return m_buf.size() - m_pos; }
    size_t Position() const { return m_pos; }

    // Whole-file helpers. WriteToFile writes through a temporary file and
    // renames it into place. LoadFile throws CArchiveException when the file
    // cannot be read.
    bool WriteToFile(const std::string &path) const;
    static std::unique_ptr<CArchive> LoadFile(const std::string &path);

    // Raw bytes.
    void Write(const void *p, size_t n);
    // n floats, each as operator<< writes it, in one step.
    void WriteFloats(const float *v, size_t n);
    void Read(void *p, size_t n); // throws endOfFile when short
    // Throws endOfFile unless n more bytes (counted in 64 bits) are left.
    void Require(uint64_t n) const;

    CArchive &operator<<(uint8_t v) { return WritePod(v); }
    CArchive &operator<<(int8_t v) { return WritePod(v); }
    CArchive &operator<<(uint16_t v) { return WritePod(v); }
    CArchive &operator<<(int16_t v) { return WritePod(v); }
    CArchive &operator<<(uint32_t v) { return WritePod(v); }
    CArchive &operator<<(int32_t v) { return WritePod(v); }
    CArchive &operator<<(float v) { return WritePod(v); }
    CArchive &operator<<(double v) { return WritePod(v); }
    CArchive &operator<<(const std::string &s) { WriteString(s); return *this; }

    CArchive &operator>>(uint8_t &v) { return ReadPod(v); }
    CArchive &operator>>(int8_t &v) { return ReadPod(v); }
    CArchive &operator>>(uint16_t &v) { return ReadPod(v); }
    CArchive &operator>>(int16_t &v) { return ReadPod(v); }
    CArchive &operator>>(uint32_t &v) { return ReadPod(v); }
    CArchive &operator>>(int32_t &v) { return ReadPod(v); }
    CArchive &operator>>(float &v) { return ReadPod(v); }
    CArchive &operator>>(double &v) { return ReadPod(v); }
    CArchive &operator>>(std::string &s) { s = ReadString(); return *this; }

    // Element counts: a WORD, or 0xFFFF and a DWORD.
    void WriteCount(uint32_t count);
    // Reads a count and checks that count x minBytesPerElement bytes are left.
    uint32_t ReadCount(size_t minBytesPerElement = 1);

    // Single-byte strings: length as BYTE; 0xFF + WORD; 0xFF 0xFFFF + DWORD.
    void WriteString(const std::string &s);
    std::string ReadString();

    // Objects with class tags; the null pointer writes the null tag.
    void WriteObject(const CObject *obj);
    // Reads an object of the expected class (or one derived from it). May
    // return null or an object read earlier (a back-reference); a newly
    // created object belongs to the caller.
    CObject *ReadObject(const CRuntimeClass *expected);
    // For owning lists: the object must be new and exactly of class
    // `expected`; null and back-references are refused.
    std::unique_ptr<CObject> ReadOwnedObject(const CRuntimeClass *expected);

    template <class T> std::unique_ptr<T> ReadOwned()
    {
        std::unique_ptr<CObject> o = ReadOwnedObject(RUNTIME_CLASS(T));
        return std::unique_ptr<T>(static_cast<T *>(o.release()));
    }

    [[noreturn]] static void Throw(CArchiveException::Cause cause, const std::string &what);

private:
    template <class T> CArchive &WritePod(T v)
    {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The common case, a value into the sink's piece, without a call.
        if (m_sink && m_mode == store && m_buf.size() + sizeof(T) <= kSinkPiece) {
            const uint8_t *p = reinterpret_cast<const uint8_t *>(&v);
            m_buf.insert(m_buf.end(), p, p + sizeof(T));
            return *this;
        }
#endif
        uint8_t b[sizeof(T)];
        ToLittleEndian(&v, b, sizeof(T));
        Write(b, sizeof(T));
        return *this;
    }
    template <class T> CArchive &ReadPod(T &v)
    {
        uint8_t b[sizeof(T)];
        Read(b, sizeof(T));
        FromLittleEndian(b, &v, sizeof(T));
        return *this;
    }
    static void ToLittleEndian(const void *src, uint8_t *dst, size_t n);
    static void FromLittleEndian(const uint8_t *src, void *dst, size_t n);

    void CheckStoring() const;
    void CheckLoading() const;
    void WriteClass(const CRuntimeClass *cls);
    // Reads a tag; returns the class of a new object, or null with *objIndex
    // set for the null tag (0) or an object back-reference.
    const CRuntimeClass *ReadClassTag(uint32_t *objIndex);
    void NextIndex();
    std::unique_ptr<CObject> CreateAndLoad(const CRuntimeClass *cls);

    struct LoadEntry {
        const CRuntimeClass *cls = nullptr; // a class entry
        CObject *obj = nullptr;             // an object entry
    };

    Mode m_mode;
    std::vector<uint8_t> m_buf;
    CArchiveSink *m_sink = nullptr;
    size_t m_pos = 0;
    uint32_t m_mapCount = 1; // one index counter for classes and objects
    std::unordered_map<const void *, uint32_t> m_storeMap;
    std::vector<LoadEntry> m_loadArray;
};

#endif
