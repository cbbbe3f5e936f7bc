/*
 * Gives tests temporary folders and whole-file reads and writes; the byte-vector forms pass
 * through the string forms, so both treat failures alike.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
long g_globalAllocFailCountdown = 0;
}

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "zeltestXXXXXX").string();
    // mkdtemp replaces the six X's in place, so templ then holds the real name; on failure m_path
    // stays empty and the destructor removes nothing.
    if (mkdtemp(templ.data()))
        m_path = templ;
}

TempDir::~TempDir()
{
    if (!m_path.empty()) {
        std::error_code ec;
        // With an error code, a failed removal does not throw out of the destructor.
        std::filesystem::remove_all(m_path, ec);
    }
}

std::string SharedDataFile(const std::string &relative)
{
#ifdef ZEL_SHARED_DATA
    std::string path = std::string(ZEL_SHARED_DATA) + "/" + relative;
    if (std::filesystem::exists(path))
        return path;
#endif
    return std::string();
}

bool FileExists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string ReadFileBytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened yields no characters, the same result as an empty file.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string &path, const std::string &bytes)
{
    // The temporary stream closes at the end of this statement, so a reader called next sees the
    // bytes flushed.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<uint8_t> ReadFileByteVector(const std::string &path)
{
    const std::string bytes = ReadFileBytes(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}
