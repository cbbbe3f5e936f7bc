/*
 * Stores and loads graphs of objects as little-endian bytes, kept in memory or passed in pieces to
 * a sink. On storing, a class or object met for the first time takes the next number of one shared
 * count, and later meetings write only that number. On loading, ReadClassTag and CreateAndLoad
 * fill m_loadArray in the same order, so a number read back finds the same class or object; both
 * sides must add their entries at the same points. Classes are looked up by name, so they have to
 * be registered before an archive that names them is read.
 */
#include "platform/Archive.h"

#include "platform/SafeFile.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Built at the first call, so classes may register from static initialisers of other files in
// whatever order those run.
std::map<std::string, const CRuntimeClass *> &Registry()
{
    static std::map<std::string, const CRuntimeClass *> registry;
    return registry;
}

} // namespace

// A class counts as derived from itself, since the walk starts at this.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass *base) const
{
    for (const CRuntimeClass *c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

const CRuntimeClass *CRuntimeClass::FromName(const std::string &name)
{
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

// Keeps the pointer, so cls must outlive the lookups; a second class of the same name takes the
// place of the first.
void CRuntimeClass::Register(const CRuntimeClass *cls)
{
    Registry()[cls->m_lpszClassName] = cls;
}

CArchive::CArchive() : m_mode(store) {}

CArchive::CArchive(CArchiveSink &sink) : m_mode(store), m_sink(&sink)
{
    m_buf.reserve(kSinkPiece);
}

// Without a sink the bytes stay in m_buf for WriteToFile. With one, the last piece needs a call of
// this after the last write, since the destructor does not flush.
void CArchive::Flush()
{
    if (m_sink && !m_buf.empty()) {
        m_sink->Put(m_buf.data(), m_buf.size());
        m_buf.clear();
    }
}

CArchive::CArchive(const void *data, size_t size)
    : m_mode(load), m_buf(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size)
{
    m_loadArray.resize(1); // index 0 is the null tag
}

CArchive::CArchive(std::vector<uint8_t> bytes) : m_mode(load), m_buf(std::move(bytes))
{
    m_loadArray.resize(1);
}

CArchive::~CArchive() = default;

void CArchive::Throw(CArchiveException::Cause cause, const std::string &what)
{
    throw CArchiveException(cause, what);
}

void CArchive::CheckStoring() const
{
    if (!IsStoring())
        Throw(CArchiveException::readOnly, "archive is open for reading");
}

void CArchive::CheckLoading() const
{
    if (!IsLoading())
        Throw(CArchiveException::writeOnly, "archive is open for writing");
}

bool CArchive::WriteToFile(const std::string &path) const
{
    return WriteFileSafely(path, m_buf.data(), m_buf.size());
}

std::unique_ptr<CArchive> CArchive::LoadFile(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        Throw(CArchiveException::generic, "cannot read " + path);
    return std::make_unique<CArchive>(std::move(bytes));
}

void CArchive::ToLittleEndian(const void *src, uint8_t *dst, size_t n)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(dst, src, n);
#else
    const uint8_t *s = static_cast<const uint8_t *>(src);
    for (size_t i = 0; i < n; i++)
        dst[i] = s[n - 1 - i];
#endif
}

void CArchive::FromLittleEndian(const uint8_t *src, void *dst, size_t n)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(dst, src, n);
#else
    uint8_t *d = static_cast<uint8_t *>(dst);
    for (size_t i = 0; i < n; i++)
        d[i] = src[n - 1 - i];
#endif
}

void CArchive::Write(const void *p, size_t n)
{
    CheckStoring();
    const uint8_t *b = static_cast<const uint8_t *>(p);
    // A block the size of a line's vertices goes to the sink as it is:
    // copying it into the piece first would cost as much as the sink's own
    // work on it.
    if (m_sink && (n >= kSinkDirect || m_buf.size() + n > kSinkPiece)) {
        // The bytes gathered so far go first, or the sink would get the large block ahead of what
        // was written before it.
        Flush();
        if (n >= kSinkDirect) {
            m_sink->Put(b, n);
            return;
        }
    }
    m_buf.insert(m_buf.end(), b, b + n);
}

void CArchive::WriteFloats(const float *v, size_t n)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    Write(v, n * sizeof(float));
#else
    for (size_t i = 0; i < n; i++)
        *this << v[i];
#endif
}

// Compares n with what is left instead of adding it to m_pos, so a huge n from a damaged file
// cannot wrap round and pass.
void CArchive::Require(uint64_t n) const
{
    if (n > BytesLeft())
        Throw(CArchiveException::endOfFile,
              "unexpected end of archive: it ends after " + std::to_string(m_buf.size()) + " bytes, inside an item of " +
                  std::to_string(n) + " bytes at byte " + std::to_string(m_pos));
}

void CArchive::Read(void *p, size_t n)
{
    CheckLoading();
    Require(n);
    if (n)
        std::memcpy(p, m_buf.data() + m_pos, n);
    m_pos += n;
}

// Counts up to 65534 take two bytes. 65535 already takes the long form, 0xFFFF and then 32 bits,
// because 0xFFFF is the mark for it.
void CArchive::WriteCount(uint32_t count)
{
    if (count < 0xFFFF) {
        *this << static_cast<uint16_t>(count);
    } else {
        *this << static_cast<uint16_t>(0xFFFF);
        *this << count;
    }
}

uint32_t CArchive::ReadCount(size_t minBytesPerElement)
{
    uint16_t w;
    *this >> w;
    uint32_t count = w;
    if (w == 0xFFFF)
        *this >> count;
    // Multiplied in 64 bits and checked before the caller sees the count: 70000 elements of at
    // least 4 bytes need 280000 bytes still unread.
    Require(static_cast<uint64_t>(count) * minBytesPerElement);
    return count;
}

void CArchive::WriteString(const std::string &s)
{
    const size_t n = s.size();
    if (n > 0xFFFFFFFEu)
        Throw(CArchiveException::generic, "string too long for the archive");
    // A length of 200 is one byte; 300 is 0xFF and 16 bits; 65534 is 0xFF, 0xFFFF and 32 bits,
    // because ReadString takes a 16-bit 0xFFFE as the mark of a wide-character string.
    if (n < 255) {
        *this << static_cast<uint8_t>(n);
    } else {
        *this << static_cast<uint8_t>(0xFF);
        if (n < 0xFFFE) {
            *this << static_cast<uint16_t>(n);
        } else {
            *this << static_cast<uint16_t>(0xFFFF);
            *this << static_cast<uint32_t>(n);
        }
    }
    Write(s.data(), n);
}

std::string CArchive::ReadString()
{
    uint8_t b;
    *this >> b;
    uint32_t n = b;
    if (b == 0xFF) {
        uint16_t w;
        *this >> w;
        if (w == 0xFFFE)
            Throw(CArchiveException::generic, "wide-character strings are not supported");
        n = w;
        if (w == 0xFFFF)
            *this >> n;
    }
    Require(n);
    std::string s(reinterpret_cast<const char *>(m_buf.data() + m_pos), n);
    m_pos += n;
    return s;
}

void CArchive::NextIndex()
{
    if (m_mapCount >= kMaxMapCount)
        Throw(CArchiveException::badIndex, "too many objects in the archive");
    m_mapCount++;
}

void CArchive::WriteClass(const CRuntimeClass *cls)
{
    auto it = m_storeMap.find(cls);
    if (it != m_storeMap.end()) {
        const uint32_t index = it->second;
        if (index < kBigObjectTag) {
            *this << static_cast<uint16_t>(kClassTag | index);
        } else {
            *this << kBigObjectTag;
            *this << (kBigClassTag | index);
        }
        return;
    }
    *this << kNewClassTag;
    const size_t len = std::strlen(cls->m_lpszClassName);
    *this << static_cast<uint16_t>(cls->m_wSchema);
    *this << static_cast<uint16_t>(len);
    Write(cls->m_lpszClassName, len);
    // The class is numbered before the object that follows it, as ReadClassTag and CreateAndLoad
    // append their entries.
    m_storeMap[cls] = m_mapCount;
    NextIndex();
}

// An object is known by its address: it must stay alive until the archive is written, or another
// one made at that address would be stored as a reference to it.
void CArchive::WriteObject(const CObject *obj)
{
    CheckStoring();
    if (!obj) {
        *this << kNullTag;
        return;
    }
    auto it = m_storeMap.find(obj);
    if (it != m_storeMap.end()) {
        const uint32_t index = it->second;
        if (index < kBigObjectTag) {
            *this << static_cast<uint16_t>(index);
        } else {
            *this << kBigObjectTag;
            *this << index;
        }
        return;
    }
    WriteClass(obj->GetRuntimeClass());
    // Entered before Serialize, so an object that reaches itself through its members is written as
    // a reference and the recursion ends.
    m_storeMap[obj] = m_mapCount;
    NextIndex();
    const_cast<CObject *>(obj)->Serialize(*this);
}

// Returns the class when the data of a new object follows; otherwise null, with the number of an
// earlier object, or 0 for a null one, in *objIndex.
const CRuntimeClass *CArchive::ReadClassTag(uint32_t *objIndex)
{
    CheckLoading();
    uint16_t wTag;
    *this >> wTag;
    uint32_t tag;
    // A short tag is widened by moving its class bit to where a long tag has it, so the one test
    // of kBigClassTag below serves both forms.
    if (wTag == kBigObjectTag)
        *this >> tag;
    else
        tag = (static_cast<uint32_t>(wTag & kClassTag) << 16) | (wTag & ~kClassTag);

    if (wTag == kNewClassTag) {
        uint16_t schema, len;
        *this >> schema >> len;
        if (len >= kMaxClassNameLength)
            Throw(CArchiveException::badClass, "class name too long");
        std::string name(len, '\0');
        Read(name.data(), len);
        const CRuntimeClass *cls = CRuntimeClass::FromName(name);
        if (!cls)
            Throw(CArchiveException::badClass, "unknown class " + name);
        if (cls->m_wSchema != schema)
            Throw(CArchiveException::badSchema, "wrong schema for class " + name);
        LoadEntry e;
        e.cls = cls;
        m_loadArray.push_back(e);
        NextIndex();
        return cls;
    }
    if (tag & kBigClassTag) {
        const uint32_t index = tag & ~kBigClassTag;
        // The entry of an object has no cls, so a class reference that names an object is refused
        // too.
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].cls)
            Throw(CArchiveException::badIndex, "bad class reference");
        return m_loadArray[index].cls;
    }
    *objIndex = tag;
    return nullptr;
}

std::unique_ptr<CObject> CArchive::CreateAndLoad(const CRuntimeClass *cls)
{
    std::unique_ptr<CObject> obj(cls->CreateObject());
    if (!obj)
        Throw(CArchiveException::badClass, std::string("cannot create ") + cls->m_lpszClassName);
    // Kept as an index, since objects read inside Serialize append to m_loadArray and may move its
    // entries. The entry is made before Serialize so that references back to this object resolve.
    const size_t slot = m_loadArray.size();
    LoadEntry e;
    e.obj = obj.get();
    m_loadArray.push_back(e);
    NextIndex();
    try {
        obj->Serialize(*this);
    } catch (...) {
        m_loadArray[slot].obj = nullptr; // never hand out a freed object
        throw;
    }
    return obj;
}

// A new object is released to the caller, while a reference gives the pointer handed out before,
// so the same object can come back several times and must be deleted once. A null expected takes
// any class.
CObject *CArchive::ReadObject(const CRuntimeClass *expected)
{
    uint32_t index = 0;
    const CRuntimeClass *cls = ReadClassTag(&index);
    if (!cls) {
        if (index == 0)
            return nullptr;
        if (index >= m_loadArray.size() || !m_loadArray[index].obj)
            Throw(CArchiveException::badIndex, "bad object reference");
        CObject *obj = m_loadArray[index].obj;
        if (expected && !obj->IsKindOf(expected))
            Throw(CArchiveException::badClass, "object of an unexpected class");
        return obj;
    }
    if (expected && !cls->IsDerivedFrom(expected))
        Throw(CArchiveException::badClass, std::string("unexpected class ") + cls->m_lpszClassName);
    return CreateAndLoad(cls).release();
}

// Refuses null and references, so no object is returned twice, and takes exactly the expected
// class, not one derived from it.
std::unique_ptr<CObject> CArchive::ReadOwnedObject(const CRuntimeClass *expected)
{
    uint32_t index = 0;
    const CRuntimeClass *cls = ReadClassTag(&index);
    if (!cls)
        Throw(CArchiveException::badClass,
              index == 0 ? "null object in a list" : "object reference in a list");
    if (cls != expected)
        Throw(CArchiveException::badClass, std::string("unexpected class ") + cls->m_lpszClassName);
    return CreateAndLoad(cls);
}
