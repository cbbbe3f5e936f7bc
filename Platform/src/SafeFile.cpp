#include "platform/SafeFile.h"
#include "platform/RunInputs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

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

thread_local std::string t_lastFileError;

struct ProtectedFile {
    uint64_t id;
    dev_t device;
    ino_t inode;
    std::string what;
};

// Guarded files of the whole process: saves run on worker threads too.
std::mutex g_protectedMutex;
std::vector<ProtectedFile> g_protected;
uint64_t g_nextProtectedId = 1;

// What a guard calls the file, or "" when it is not guarded.
std::string ProtectedAs(const struct stat &st)
{
    std::lock_guard<std::mutex> lock(g_protectedMutex);
    for (const ProtectedFile &p : g_protected)
        if (p.device == st.st_dev && p.inode == st.st_ino)
            return p.what;
    return std::string();
}

// Why a write into a file failed. errno may say something else by the time
// the stream is closed (later calls, or the write ran on another thread),
// so one more byte is written where the failed write stopped: the file is
// being abandoned, and the system says again what it refuses (a size
// limit, a full disk). 0 when that byte goes through after all.
int ReasonOfFailedWrite(int fd)
{
    if (fd < 0)
        return 0;
    errno = 0;
    if (write(fd, "", 1) < 0 && errno != 0)
        return errno;
    return 0;
}

} // namespace

ScopedWriteProtection::ScopedWriteProtection(const std::string &path, const std::string &what)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return;
    std::lock_guard<std::mutex> lock(g_protectedMutex);
    m_id = g_nextProtectedId++;
    g_protected.push_back(ProtectedFile{m_id, st.st_dev, st.st_ino, what});
}

ScopedWriteProtection::~ScopedWriteProtection()
{
    if (!m_id)
        return;
    std::lock_guard<std::mutex> lock(g_protectedMutex);
    for (size_t i = 0; i < g_protected.size(); i++)
        if (g_protected[i].id == m_id) {
            g_protected.erase(g_protected.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
}

namespace {

thread_local ScopedRunInputs *t_runInputs = nullptr;

} // namespace

ScopedRunInputs::ScopedRunInputs() : m_outer(t_runInputs)
{
    t_runInputs = this;
}

ScopedRunInputs::~ScopedRunInputs()
{
    t_runInputs = m_outer;
}

void GuardRunInput(const std::string &path)
{
    ScopedRunInputs *run = t_runInputs;
    while (run && run->m_outer)
        run = run->m_outer;
    if (run)
        run->m_guards.push_back(std::make_unique<ScopedWriteProtection>(path, "an input file"));
}

void NoteFileError(const std::string &path, int err)
{
    t_lastFileError = path + ": " + FileErrorText(err);
    errno = err;
}

std::string LastFileError()
{
    return t_lastFileError;
}

void ForgetFileError()
{
    t_lastFileError.clear();
}

std::string WriteFailureMessage(const std::string &failed)
{
    if (failed.empty())
        return failed;
    std::string text = failed;
    if (!t_lastFileError.empty())
        text += "\n" + t_lastFileError;
    ForgetFileError();
    return text;
}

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

SafeFileWriter::SafeFileWriter(const std::string &path, const char *tempSuffix)
{
    // A link keeps pointing where it did: the file it names gets the bytes.
    m_path = ResolveSymbolicLinks(path);
    if (m_path.empty()) {
        NoteFileError(path, errno ? errno : ELOOP);
        return;
    }

    struct stat old;
    const bool replacing = ::stat(m_path.c_str(), &old) == 0;
    if (replacing) {
        // Devices, pipes and folders are not files a save may replace, and
        // a read-only file stays as it is even for the superuser.
        if (!S_ISREG(old.st_mode)) {
            NoteFileError(path, S_ISDIR(old.st_mode) ? EISDIR : ENODEV);
            return;
        }
        if (access(m_path.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0) {
            NoteFileError(path, EACCES);
            return;
        }
        const std::string guarded = ProtectedAs(old);
        if (!guarded.empty()) {
            t_lastFileError = path + ": It is " + guarded + " of this run, and no output of the run replaces it.";
            errno = EPERM;
            return;
        }
    }

    const std::string suffix = tempSuffix ? tempSuffix : "";
    std::string templ = m_path + ".tmpXXXXXX" + suffix;
    const int fd = mkstemps(templ.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        NoteFileError(path, errno);
        return;
    }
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
        NoteFileError(path, errno);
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
    if (Finish() && Place())
        return true;
    Abandon();
    return false;
}

void SafeFileWriter::StartWriteback()
{
    if (!m_fp || std::fflush(m_fp) != 0)
        return; // the failure stays on the stream for Commit
    const int fd = fileno(m_fp);
    const off_t end = lseek(fd, 0, SEEK_CUR);
    if (end <= m_writebackFrom)
        return;
#ifdef SYNC_FILE_RANGE_WRITE
    // Only starts the writing: Finish's fsync still waits for every byte.
    (void)sync_file_range(fd, m_writebackFrom, end - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
#endif
    m_writebackFrom = end;
}

bool SafeFileWriter::Finish()
{
    if (!m_fp)
        return false;
    int reason = 0;
    if (std::ferror(m_fp)) {
        // A full disk may still take the one byte into a block it had
        // begun: then errno, when it names a write's failure, is believed.
        const int earlier = errno;
        reason = ReasonOfFailedWrite(fileno(m_fp));
        if (!reason)
            reason = earlier == ENOSPC || earlier == EDQUOT || earlier == EFBIG ? earlier : EIO;
    }
    if (std::fflush(m_fp) != 0 && !reason)
        reason = errno;
    if (fsync(fileno(m_fp)) != 0 && !reason)
        reason = errno;
    if (std::fclose(m_fp) != 0 && !reason)
        reason = errno;
    m_fp = nullptr;
    if (reason)
        NoteFileError(m_path, reason);
    return reason == 0;
}

bool SafeFileWriter::Place()
{
    if (m_tempPath.empty())
        return false;
    if (std::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        NoteFileError(m_path, errno);
        return false;
    }
    m_tempPath.clear();
    SyncFolderOf(m_path);
    return true;
}

SafeFileWriter &SafeFileSet::Add(const std::string &path, const char *tempSuffix)
{
    m_members.push_back(std::make_unique<SafeFileWriter>(path, tempSuffix));
    return *m_members.back();
}

void SafeFileSet::Remove(const std::string &path)
{
    m_removals.push_back(path);
}

void SafeFileSet::Refuse(const std::string &path, int err)
{
    m_refused = true;
    NoteFileError(path, err);
}

bool SafeFileSet::IsOpen() const
{
    if (m_refused)
        return false;
    for (const auto &m : m_members)
        if (!m->IsOpen())
            return false;
    return true;
}

namespace {

// A second name for the file a member replaces, so the old bytes can come
// back when a later member of the set cannot be placed. False when the
// folder refuses the name; true with no name on file systems without hard
// links, where the set is placed without that way back.
bool KeepOldFile(const std::string &path, std::string *kept)
{
    kept->clear();
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = path + ".oldXXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
            return false;
        close(fd);
        unlink(name.c_str());
        if (link(path.c_str(), name.c_str()) == 0) {
            *kept = name;
            return true;
        }
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV || errno == EMLINK)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

bool SafeFileSet::Commit()
{
    // Every member's bytes on the disk before any name changes.
    bool ok = IsOpen() && !m_members.empty();
    for (auto &m : m_members)
        ok = ok && m->Finish();
    if (!ok) {
        const int saved = errno;
        for (auto &m : m_members)
            m->Abandon();
        errno = saved;
        return false;
    }

    // Another program's (or thread's) set of the same name is placed
    // before or after this one, never between its members.
    const FileSetLock lock(m_members.front()->m_path, FileSetLock::kWrite);
    struct Old {
        bool existed = false;
        std::string kept; // a second name of the old file; "" when none was made
    };
    std::vector<Old> olds(m_members.size());
    for (size_t i = 0; i < m_members.size(); i++) {
        struct stat st;
        olds[i].existed = lstat(m_members[i]->m_path.c_str(), &st) == 0;
        if (olds[i].existed && !KeepOldFile(m_members[i]->m_path, &olds[i].kept)) {
            NoteFileError(m_members[i]->m_path, errno);
            ok = false;
        }
    }
    size_t placed = 0;
    while (ok && placed < m_members.size()) {
        if (!m_members[placed]->Place())
            ok = false;
        else
            placed++;
    }
    const int saved = errno;
    if (!ok) {
        // Back to the old set: the members placed get their old files again
        // (or are removed where there were none).
        for (size_t i = 0; i < placed; i++) {
            const std::string &path = m_members[i]->m_path;
            if (!olds[i].kept.empty() && std::rename(olds[i].kept.c_str(), path.c_str()) != 0)
                olds[i].kept.clear(); // the old bytes live on under their second name
            else if (!olds[i].existed)
                unlink(path.c_str());
        }
        for (auto &m : m_members)
            m->Abandon();
    }
    for (const Old &o : olds)
        if (!o.kept.empty())
            unlink(o.kept.c_str());
    errno = saved;
    if (!ok)
        return false;
    for (const std::string &path : m_removals)
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            NoteFileError(path, errno);
            return false;
        }
    return true;
}

std::string FileSetLock::LockPathOf(const std::string &setPath)
{
    std::string path = ResolveSymbolicLinks(setPath);
    if (path.empty())
        path = setPath;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".lock";
}

FileSetLock::FileSetLock(const std::string &setPath, Mode mode) : m_lockPath(LockPathOf(setPath))
{
    const int saved = errno;
    // A holder that is done takes the file away: a lock taken on a file
    // that is no longer the one at the name is taken again on the new one.
    for (int attempt = 0; attempt < 1000; attempt++) {
        const int fd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            break;
        int locked;
        while ((locked = flock(fd, mode == kWrite ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR) {
        }
        struct stat held, named;
        if (locked == 0 && fstat(fd, &held) == 0 && ::stat(m_lockPath.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            break;
        }
        close(fd);
        if (locked != 0)
            break;
    }
    errno = saved;
}

FileSetLock::~FileSetLock()
{
    if (m_fd < 0)
        return;
    const int saved = errno;
    // The last holder takes the lock file away; a reader that still holds
    // it shares it, and leaves it to the last.
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        unlink(m_lockPath.c_str());
    close(m_fd);
    errno = saved;
}

void SafeFileWriter::Fail()
{
    if (m_fp) {
        // A full disk may still take the one byte into a block it had
        // begun: then errno, when it names a write's failure, is believed.
        const int earlier = errno;
        int reason = ReasonOfFailedWrite(fileno(m_fp));
        if (!reason && (earlier == ENOSPC || earlier == EDQUOT || earlier == EFBIG))
            reason = earlier;
        if (reason)
            NoteFileError(m_path, reason);
    }
    Abandon();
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

FILE *OpenRegularFile(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        NoteFileError(path, errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int reason = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        close(fd);
        NoteFileError(path, reason);
        return nullptr;
    }
    // Reads of a regular file block as they always do.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *fp = fdopen(fd, "rb");
    if (!fp) {
        const int reason = errno;
        close(fd);
        NoteFileError(path, reason);
    }
    return fp;
}

std::string FileErrorText(int err)
{
    switch (err) {
    case EISDIR:
        return "It is a folder, not a file.";
    case ENODEV:
        return "It is a device or a pipe, not a file.";
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return std::string(std::strerror(err)) + " (the disk is full or the file too large).";
    default:
        return std::string(std::strerror(err ? err : EIO)) + ".";
    }
}

void NoteWhyUnreadable(const std::string &path)
{
    if (!t_lastFileError.empty() || path.empty())
        return;
    FILE *fp = OpenRegularFile(path);
    if (!fp)
        return;
    char byte;
    if (std::fread(&byte, 1, 1, fp) != 1 && std::ferror(fp))
        NoteFileError(path, errno ? errno : EIO);
    std::fclose(fp);
}

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    FILE *fp = OpenRegularFile(path);
    if (!fp)
        return false;
    struct stat st;
    if (fstat(fileno(fp), &st) != 0) {
        std::fclose(fp);
        return false;
    }
    bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = std::ferror(fp) == 0;
    if (!ok)
        NoteFileError(path, errno ? errno : EIO);
    std::fclose(fp);
    return ok;
}
