// Files a run must not write are refused by the safe writer by device and
// inode, whatever name reaches them; a failed write reports the file's own
// reason, however the writer got there; an unreadable file's reason is
// found for readers that gave none.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/SafeFile.h"
#include "support/TestSupport.h"

TEST(SafeFileGuard, AGuardedFileIsNoTargetByAnyName)
{
    TempDir dir;
    const std::string guarded = dir.File("scan.tif");
    WriteFileBytes(guarded, "pixels");
    ASSERT_EQ(::symlink(guarded.c_str(), dir.File("link.gen").c_str()), 0);
    ASSERT_EQ(::link(guarded.c_str(), dir.File("hard.gen").c_str()), 0);
    {
        const ScopedWriteProtection guard(guarded, "the input image");
        for (const std::string name : {"scan.tif", "link.gen", "hard.gen"}) {
            ForgetFileError();
            EXPECT_FALSE(WriteFileSafely(dir.File(name), "lines", 5)) << name;
            EXPECT_EQ(LastFileError(), dir.File(name) + ": It is the input image of this run, and no output of "
                                                        "the run replaces it.");
        }
        // The guard holds for writers on other threads too.
        bool written = true;
        std::thread([&] { written = WriteFileSafely(guarded, "x", 1); }).join();
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadFileBytes(guarded), "pixels");
        // Other files are written as ever.
        EXPECT_TRUE(WriteFileSafely(dir.File("other.gen"), "lines", 5));
    }
    // Guards end with their scope; a path that names nothing guards nothing.
    const ScopedWriteProtection none(dir.File("missing.log"), "the log");
    EXPECT_TRUE(WriteFileSafely(guarded, "new", 3));
    EXPECT_EQ(ReadFileBytes(dir.File("hard.gen")), "pixels"); // a second name keeps the old bytes
}

// Under a file size limit the reason is the limit, not whatever errno said
// by the time the stream was closed; a library that wrote through its own
// descriptor (Fail) gets the same reason.
TEST(SafeFileReasons, AFailedWriteSaysTheFilesOwnReason)
{
    TempDir dir;
    const std::string path = dir.File("big.gen");
    const std::string bytes(200000, 'x');
    {
        const FileSizeLimit limit(4096);
        SafeFileWriter w(path);
        ASSERT_TRUE(w.IsOpen());
        std::fwrite(bytes.data(), 1, bytes.size(), w.Stream());
        errno = ENOENT; // what a later call may leave behind
        ForgetFileError();
        EXPECT_FALSE(w.Commit());
        EXPECT_NE(LastFileError().find("File too large (the disk is full or the file too large)."),
                  std::string::npos)
            << LastFileError();

        SafeFileWriter lib(path);
        ASSERT_TRUE(lib.IsOpen());
        const int fd = dup(fileno(lib.Stream()));
        ASSERT_GE(fd, 0);
        EXPECT_LT(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        ForgetFileError();
        lib.Fail();
        EXPECT_NE(LastFileError().find("File too large"), std::string::npos) << LastFileError();
    }
    EXPECT_FALSE(FileExists(path));

    // A writer that failed for a reason of its own (not the file's) notes none.
    SafeFileWriter fine(path);
    ASSERT_TRUE(fine.IsOpen());
    ForgetFileError();
    fine.Fail();
    EXPECT_EQ(LastFileError(), "");
    EXPECT_FALSE(FileExists(path));
}

TEST(SafeFileReasons, WhyAFileCannotBeRead)
{
    TempDir dir;
    ForgetFileError();
    NoteWhyUnreadable(dir.File("none.tif"));
    EXPECT_EQ(LastFileError(), dir.File("none.tif") + ": No such file or directory.");
    ForgetFileError();
    NoteWhyUnreadable(dir.Path());
    EXPECT_EQ(LastFileError(), dir.Path() + ": It is a folder, not a file.");
    // A file that reads is left to the reader's message; a reason noted
    // already stays.
    WriteFileBytes(dir.File("damaged.tif"), "II*");
    ForgetFileError();
    NoteWhyUnreadable(dir.File("damaged.tif"));
    EXPECT_EQ(LastFileError(), "");
    NoteFileError(dir.File("first.tif"), EACCES);
    NoteWhyUnreadable(dir.File("none.tif"));
    EXPECT_EQ(LastFileError(), dir.File("first.tif") + ": Permission denied.");
    ForgetFileError();
}
