#include "platform/SafeFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// After a rename the folder entry itself must reach the disk, or a crash
// could bring back neither the old file nor the new one.
void SyncFolderOf(const std::string &path)
{
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

} // namespace

std::string ResolveSymbolicLinks(const std::string &path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size())
            return std::string();
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/' && current.find('/') != std::string::npos)
            target = current.substr(0, current.rfind('/') + 1) + target;
        current = target;
    }
    errno = ELOOP;
    return std::string();
}

SafeFileWriter::SafeFileWriter(const std::string &path)
{
    // A link keeps pointing where it did: the file it names gets the bytes.
    m_path = ResolveSymbolicLinks(path);
    if (m_path.empty())
        return;

    struct stat old;
    const bool replacing = ::stat(m_path.c_str(), &old) == 0;
    if (replacing) {
        // Devices, pipes and folders are not files a save may replace, and
        // a read-only file stays as it is even for the superuser.
        if (!S_ISREG(old.st_mode)) {
            errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
            return;
        }
        if (access(m_path.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0) {
            errno = EACCES;
            return;
        }
    }

    std::string templ = m_path + ".tmpXXXXXX";
    const int fd = mkstemp(templ.data());
    if (fd < 0)
        return;
    if (replacing) {
        // The new file is the old one with new bytes: its owner, group and
        // permission bits. Set-id bits are dropped when the owner cannot be kept.
        mode_t mode = old.st_mode & 07777;
        if (fchown(fd, old.st_uid, old.st_gid) != 0)
            mode &= ~mode_t(S_ISUID | S_ISGID);
        fchmod(fd, mode);
    } else {
        // The permissions an ordinary new file would get.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    m_fp = fdopen(fd, "wb");
    if (!m_fp) {
        close(fd);
        unlink(templ.c_str());
        return;
    }
    m_tempPath = templ;
}

SafeFileWriter::~SafeFileWriter()
{
    Abandon();
}

bool SafeFileWriter::Commit()
{
    if (!m_fp)
        return false;
    bool ok = std::ferror(m_fp) == 0;
    ok = (std::fflush(m_fp) == 0) && ok;
    ok = (fsync(fileno(m_fp)) == 0) && ok;
    ok = (std::fclose(m_fp) == 0) && ok;
    m_fp = nullptr;
    if (ok && std::rename(m_tempPath.c_str(), m_path.c_str()) == 0) {
        m_tempPath.clear();
        SyncFolderOf(m_path);
        return true;
    }
    unlink(m_tempPath.c_str());
    m_tempPath.clear();
    return false;
}

void SafeFileWriter::Abandon()
{
    if (m_fp) {
        std::fclose(m_fp);
        m_fp = nullptr;
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool WriteFileSafely(const std::string &path, const void *data, size_t size)
{
    SafeFileWriter w(path);
    if (!w.IsOpen())
        return false;
    if (size && std::fwrite(data, 1, size, w.Stream()) != size)
        return false;
    return w.Commit();
}

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return false;
    struct stat st;
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(fp);
        return false;
    }
    bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = std::ferror(fp) == 0;
    std::fclose(fp);
    return ok;
}
