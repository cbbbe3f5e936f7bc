// Access to the stored settings by key and value, the way the shortcut-key
// editor keeps its table: an object is stored as the bytes its own
// Serialize writes, read back the same way.
#ifndef ZEL_APP_UI_REGISTRY_H
#define ZEL_APP_UI_REGISTRY_H

#include <string>

#include <QString>

#include "platform/Archive.h"
#include "platform/WinTypes.h"

class QSettings;

class CRegistry : public CObject {
    DECLARE_SERIAL(CRegistry)

public:
    // Value types as the platform numbers them.
    enum { kTypeNone = 0, kTypeString = 1, kTypeBinary = 3, kTypeNumber = 4 };
    // Results as the platform numbers them.
    enum {
        kSuccess = 0,
        kFileNotFound = 2,
        kInvalidHandle = 6,
        kInvalidData = 13,
        kMoreData = 234,
    };
    static constexpr int kBufferSize = 4096;

    // The store to start from (replaced by Open).
    explicit CRegistry(QSettings *root = nullptr);
    ~CRegistry() override;

    // Opens root\path; the path is remembered.
    BOOL Open(QSettings *root, const char *path);
    void Close();
    // Whether the value is there, without reading it.
    BOOL ValueExists(const char *name);
    // Reads a binary value of at most 4096 bytes into the object through
    // its Serialize. TRUE when the value was read; an object the value does
    // not make gives FALSE with kInvalidData and is left as Serialize left it.
    BOOL ReadObject(const char *name, CObject &object);
    // Stores the object's Serialize bytes as a binary value.
    BOOL WriteObject(const char *name, CObject &object);

    int GetLastError() const { return m_lastError; }
    int GetDataType() const { return m_dataType; }
    int GetDataSize() const { return m_dataSize; }
    const std::string &GetPath() const { return m_path; }

private:
    QString Key(const char *name) const;

    int m_lastError = kSuccess;
    int m_dataType = kTypeNone;
    int m_dataSize = 0;
    QSettings *m_key = nullptr;
    std::string m_path;
};

#endif
