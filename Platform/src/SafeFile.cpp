#include "platform/SafeFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SafeFileWriter::SafeFileWriter(const std::string &path) : m_path(path)
{
    std::string templ = path + ".tmpXXXXXX";
    int fd = mkstemp(templ.data());
    if (fd < 0)
        return;
    // Keep the permissions an ordinary new file would get.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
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
