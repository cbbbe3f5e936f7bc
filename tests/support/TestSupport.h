// Helpers shared by the tests.
#ifndef ZEL_TESTS_SUPPORT_H
#define ZEL_TESTS_SUPPORT_H

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

extern "C" long g_globalAllocFailCountdown;

// Makes the n-th global memory allocation from now fail (1: the next one);
// cleared when the scope ends.
class InjectAllocFailure {
public:
    explicit InjectAllocFailure(long n) { g_globalAllocFailCountdown = n; }
    ~InjectAllocFailure() { g_globalAllocFailCountdown = 0; }
};

// A fresh empty folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string &Path() const { return m_path; }
    std::string File(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Whether a file (or folder) of that name exists.
bool FileExists(const std::string &path);

// A file of ../shared/data, or "" when the shared folder is absent.
std::string SharedDataFile(const std::string &relative);

// Files may not grow beyond a size for the length of a scope: a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// A whole file as bytes ("" when it cannot be read), and bytes as a file.
std::string ReadFileBytes(const std::string &path);
void WriteFileBytes(const std::string &path, const std::string &bytes);
// The same for tests that read numbers out of the bytes.
std::vector<uint8_t> ReadFileByteVector(const std::string &path);
void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);

#endif
