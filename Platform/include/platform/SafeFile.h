// Files written for the user go to a temporary file in the same folder first
// and are renamed into place only when complete, so a failed write never
// destroys the previous file. The file replaced keeps its owner, group and
// permission bits; a symbolic link keeps pointing where it did and its target
// gets the new bytes; a file with several hard links gets a new file under
// the name written, the other names keeping the previous bytes. Read-only
// files and targets that are not regular files (devices, pipes, folders)
// are not replaced: the writer does not open.
#ifndef PLATFORM_SAFEFILE_H
#define PLATFORM_SAFEFILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The file a path names after following its symbolic links; "" for a loop
// or a link that cannot be read. A path that is no link comes back as it is.
std::string ResolveSymbolicLinks(const std::string &path);

class SafeFileWriter {
public:
    explicit SafeFileWriter(const std::string &path);
    ~SafeFileWriter(); // removes the temporary file unless committed

    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    // The open stream of the temporary file, or null when it could not be
    // created or the target may not be replaced (errno says why).
    FILE *Stream() const { return m_fp; }
    bool IsOpen() const { return m_fp != nullptr; }
    // Flushes, closes and renames into place. False when any write failed.
    bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Abandon();

private:
    std::string m_path;
    std::string m_tempPath;
    FILE *m_fp = nullptr;
};

bool WriteFileSafely(const std::string &path, const void *data, size_t size);
// Reads a whole regular file; false when it cannot be read.
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes);

// A stream that closes itself on every way out of a reader.
struct FileCloser {
    void operator()(FILE *fp) const
    {
        if (fp)
            std::fclose(fp);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

#endif
