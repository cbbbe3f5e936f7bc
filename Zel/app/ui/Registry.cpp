/*
 * Joins a path and a value name into one QSettings key and moves objects through it as CArchive
 * bytes. Open picks the store, the value calls work on it, and Close or the destructor writes
 * pending changes out. Each value call first clears the type and size and leaves its result in
 * m_lastError, so the getters describe the latest call. The store is borrowed: it must live until
 * Close or destruction, which still sync it.
 */
#include "app/ui/Registry.h"

#include <QByteArray>
#include <QSettings>

IMPLEMENT_SERIAL(CRegistry, nullptr, 1)

CRegistry::CRegistry(QSettings *root) : m_key(root)
{
}

CRegistry::~CRegistry()
{
    Close();
}

BOOL CRegistry::Open(QSettings *root, const char *path)
{
    m_dataType = kTypeNone;
    m_dataSize = 0;
    m_key = root;
    m_path = path ? path : "";
    m_lastError = root ? kSuccess : kInvalidHandle;
    return root != nullptr;
}

void CRegistry::Close()
{
    if (m_key)
        m_key->sync();
    m_key = nullptr;
}

QString CRegistry::Key(const char *name) const
{
    // QSettings separates groups with '/', so path "A\B" and name "C" give "A/B/C". An empty path
    // adds no slash, and only the path has its backslashes turned.
    QString key = QString::fromStdString(m_path);
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!key.isEmpty() && !key.endsWith(QLatin1Char('/')))
        key += QLatin1Char('/');
    return key + QString::fromUtf8(name ? name : "");
}

BOOL CRegistry::ValueExists(const char *name)
{
    m_dataType = kTypeNone;
    m_dataSize = 0;
    if (!m_key) {
        m_lastError = kInvalidHandle;
        return FALSE;
    }
    m_lastError = m_key->contains(Key(name)) ? kSuccess : kFileNotFound;
    return m_lastError == kSuccess;
}

BOOL CRegistry::ReadObject(const char *name, CObject &object)
{
    m_dataType = kTypeNone;
    m_dataSize = 0;
    if (!m_key) {
        m_lastError = kInvalidHandle;
        return FALSE;
    }
    const QVariant value = m_key->value(Key(name));
    if (!value.isValid()) {
        m_lastError = kFileNotFound;
        return FALSE;
    }
    if (value.typeId() != QMetaType::QByteArray) {
        // TRUE alone does not mean the object was filled; a caller must also find kTypeBinary in
        // GetDataType.
        m_dataType = value.typeId() == QMetaType::Int ? kTypeNumber : kTypeString;
        m_lastError = kSuccess;
        return TRUE; // read, but only a binary value is given to the object
    }
    const QByteArray bytes = value.toByteArray();
    m_dataType = kTypeBinary;
    // Set before the limit check, so that after kMoreData GetDataSize still tells how large the
    // value is.
    m_dataSize = static_cast<int>(bytes.size());
    if (bytes.size() > kBufferSize) {
        m_lastError = kMoreData;
        return FALSE;
    }
    m_lastError = kSuccess;
    try {
        CArchive ar(bytes.constData(), static_cast<size_t>(bytes.size()));
        object.Serialize(ar);
    } catch (const CArchiveException &) {
        m_lastError = kInvalidData;
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::WriteObject(const char *name, CObject &object)
{
    m_dataType = kTypeNone;
    m_dataSize = 0;
    if (!m_key) {
        m_lastError = kInvalidHandle;
        return FALSE;
    }
    CArchive ar;
    try {
        // Serialized before the store is touched, so an object that throws CArchiveException
        // leaves the old value in place.
        object.Serialize(ar);
    } catch (const CArchiveException &) {
        m_lastError = kInvalidData;
        return FALSE;
    }
    const std::vector<uint8_t> &buf = ar.GetBuffer();
    m_key->setValue(Key(name), QByteArray(reinterpret_cast<const char *>(buf.data()), static_cast<qsizetype>(buf.size())));
    // setValue may only cache the change; sync attempts the write, so the status is read after it.
    m_key->sync();
    m_lastError = m_key->status() == QSettings::NoError ? kSuccess : kInvalidData;
    m_dataType = kTypeBinary;
    m_dataSize = static_cast<int>(buf.size());
    return m_lastError == kSuccess;
}
