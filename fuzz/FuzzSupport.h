// What the fuzz targets share whatever they read: the input as a file in
// a scratch folder, named per process so that parallel jobs keep apart.
#ifndef ZEL_FUZZ_FUZZSUPPORT_H
#define ZEL_FUZZ_FUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

// Where the targets put their files: in memory (/dev/shm) where the
// machine has it. Every file the program writes is synced to the disk
// before it is renamed into place, which on a disk costs more than the
// reading that is being fuzzed; in memory it costs nothing.
inline const std::string &ScratchFolder()
{
    static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder;
}

// "<scratch folder>/fuzz_<name>_<process><suffix>"
inline std::string TempPath(const std::string &name, const std::string &suffix = std::string())
{
    return ScratchFolder() + "/fuzz_" + name + "_" + std::to_string(getpid()) + suffix;
}

// False when the file cannot be opened; a short write leaves a shorter
// input, which the reader must take as well.
inline bool WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

// The input as a new file of a unique name "<scratch folder>/fuzz_<name>XXXXXX",
// for targets that may run twice in one process; empty (and nothing left
// behind) when it cannot be written whole.
inline std::string WriteUniqueFile(const std::string &name, const uint8_t *data, size_t size)
{
    std::string path = ScratchFolder() + "/fuzz_" + name + "XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0)
        return std::string();
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (!written) {
        unlink(path.c_str());
        return std::string();
    }
    return path;
}

} // namespace fuzzsupport

#endif
