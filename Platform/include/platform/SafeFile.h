// Files written for the user go to a temporary file in the same folder first
// and are renamed into place only when complete, so a failed write never
// destroys the previous file. The file replaced keeps its owner, group and
// permission bits; a symbolic link keeps pointing where it did and its target
// gets the new bytes; a file with several hard links gets a new file under
// the name written, the other names keeping the previous bytes. Read-only
// files and targets that are not regular files (devices, pipes, folders)
// are not replaced: the writer does not open. Files that belong together are
// replaced as one set (SafeFileSet). Readers open only regular files
// (OpenRegularFile).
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
    // tempSuffix ends the temporary file's name, for writers that insist
    // on a file name extension of their own.
    explicit SafeFileWriter(const std::string &path, const char *tempSuffix = "");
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
    // Abandon for a writer that wrote through its own descriptor (a
    // library) and failed: when the file itself refused the bytes (a size
    // limit, a full disk), that reason is kept for LastFileError.
    void Fail();

    // Has the bytes written so far start on their way to the disk without
    // waiting for them, so that Commit, which waits until every byte is
    // there, finds less left to do. For writers of many megabytes, now and
    // then; it changes nothing in the file.
    void StartWriteback();

    // The temporary file, for a writer that opens it by name itself; its
    // bytes reach the disk on Commit.
    const std::string &TempPath() const { return m_tempPath; }

private:
    friend class SafeFileSet;
    // Commit in two steps: the bytes on the disk, then the rename.
    bool Finish();
    bool Place();

    std::string m_path;
    std::string m_tempPath;
    FILE *m_fp = nullptr;
    int64_t m_writebackFrom = 0; // bytes before this have been sent on their way
};

// Files that only make sense together (a shapefile's main file, index and
// table; a MIF file and its MID file) are replaced together: after Commit
// every member has its new bytes, or, when any of them cannot be written,
// every one keeps the bytes it had (and a member that did not exist is not
// created). The set is placed under its FileSetLock, so that two programs
// or threads writing the same set never mix their members, and a reader
// that takes the lock opens one set whole.
class SafeFileSet {
public:
    SafeFileSet() = default;
    SafeFileSet(const SafeFileSet &) = delete;
    SafeFileSet &operator=(const SafeFileSet &) = delete;

    // Stages one more member; the writer lives as long as the set. The
    // first member names the set (its lock).
    SafeFileWriter &Add(const std::string &path, const char *tempSuffix = "");
    // A file of the set's name that the new set no longer has (a side file
    // an earlier write left): it is removed with the set placed, under the
    // same lock.
    void Remove(const std::string &path);
    // A member that cannot be written whose file must not even be staged
    // (it is another file's, kept as it is): the set then fails as a whole,
    // every file keeping its bytes, the reason kept for LastFileError.
    void Refuse(const std::string &path, int err);
    // True when every member's temporary file is open and none was refused.
    bool IsOpen() const;
    bool Commit();

private:
    std::vector<std::unique_ptr<SafeFileWriter>> m_members;
    std::vector<std::string> m_removals;
    bool m_refused = false;
};

// The lock of a set of files named by its first member's path (the main
// file a reader opens, the first member a SafeFileSet stages): a lock file
// ".<name>.lock" beside it, locked with flock, which whoever holds it last
// takes away again. A set is placed under the exclusive lock; readers take
// the shared one while they open the members, so that they never see the
// members of two different writes. Where the lock file cannot be made (a
// read-only folder, where no set can be written either) the lock is not
// held and the work goes on without it.
class FileSetLock {
public:
    enum Mode { kRead, kWrite };
    FileSetLock(const std::string &setPath, Mode mode);
    ~FileSetLock();
    FileSetLock(const FileSetLock &) = delete;
    FileSetLock &operator=(const FileSetLock &) = delete;

    bool Held() const { return m_fd >= 0; }
    // ".<name>.lock" beside the file the path names, after its links.
    static std::string LockPathOf(const std::string &setPath);

private:
    std::string m_lockPath;
    int m_fd = -1;
};

bool WriteFileSafely(const std::string &path, const void *data, size_t size);

// Opens a file for reading, binary, only when it is a regular file. A
// folder, a device or a pipe is refused at once, before a read could
// return nothing, never end or wait for a writer (the open itself does not
// wait). Null when refused or not opened: errno says why, EISDIR for a
// folder and ENODEV for a device or a pipe (FileErrorText words them).
FILE *OpenRegularFile(const std::string &path);
// The reason a file could not be opened, read or written, from errno, as
// the logs say it.
std::string FileErrorText(int err);

// The latest file this thread could not open, read or write, with the
// reason ("name: reason"); "" when there was none since ForgetFileError.
// A batch log gives it as the reason of a step that failed.
std::string LastFileError();
void ForgetFileError();
// The message after a writer failed: its own text and, on the line after
// it, the file with the system's reason, which is then forgotten, having
// been told. A writer with no text of its own (failed "") leaves the
// reason for the message of the command that ran it, and gets "".
std::string WriteFailureMessage(const std::string &failed);
// Keeps a failure's reason for LastFileError, for files written by other
// code (a library writing into a staged file); errno becomes err.
void NoteFileError(const std::string &path, int err);

// A file that a run reads, or writes on its own (a batch run's input image,
// its script, its log), is no target for any save while the guard lives:
// the writer refuses it, found by device and inode whatever name, link or
// second hard link the save names it by, and the reason ("It is the input
// image of this run ...") says so. A path that names nothing guards nothing.
class ScopedWriteProtection {
public:
    // what names the file in the reason: "the input image", "the log", ...
    ScopedWriteProtection(const std::string &path, const std::string &what);
    ~ScopedWriteProtection();
    ScopedWriteProtection(const ScopedWriteProtection &) = delete;
    ScopedWriteProtection &operator=(const ScopedWriteProtection &) = delete;

private:
    uint64_t m_id = 0; // 0: nothing guarded
};

// After a reader failed on path without noting why: when the system
// refuses the file itself (it is missing, unreadable, a folder), that
// reason is noted for LastFileError. A file that reads is left to the
// reader's own message. Does nothing when a reason is noted already.
void NoteWhyUnreadable(const std::string &path);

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
