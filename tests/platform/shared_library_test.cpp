/*
 * Checks how a library is picked from a list of names, how a table of function pointers is filled
 * from it, and how the path of a library beside the program is built. The first two tests need a
 * system where libc.so.6 loads, and use C library functions whose results are known.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/SharedLibrary.h"

namespace {

// Two functions of the C library, by the table the codecs use.
#define TEST_FUNCTIONS(X) X(atoi) X(strlen)
struct TestLibrary {
    TEST_FUNCTIONS(ZEL_LIBRARY_POINTER)
};

TEST(SharedLibrary, OpensTheFirstNameThatLoadsAndFindsItsFunctions)
{
    platform::CSharedLibrary library{"libzel-no-such-library.so.9", "libc.so.6"};
    ASSERT_TRUE(library.IsOpen());
    // Name() gives the first name asked for, although here it is the second that loaded.
    EXPECT_EQ(library.Name(), "libzel-no-such-library.so.9");
    int (*fn)(int) = nullptr;
    ASSERT_TRUE(library.Take(fn, "abs"));
    EXPECT_EQ(fn(-3), 3);
    // fn still points at abs here, so the check after this shows that a failed Take clears it.
    EXPECT_FALSE(library.Take(fn, "zel_no_such_function"));
    EXPECT_EQ(fn, nullptr);
}

TEST(SharedLibrary, AMissingLibraryGivesAnEmptyTable)
{
    const TestLibrary missing = ZEL_LOAD_LIBRARY(TestLibrary, TEST_FUNCTIONS, "libzel-no-such-library.so.9");
    EXPECT_EQ(missing.atoi, nullptr);
    EXPECT_EQ(missing.strlen, nullptr);

    const TestLibrary found = ZEL_LOAD_LIBRARY(TestLibrary, TEST_FUNCTIONS, "libc.so.6");
    ASSERT_NE(found.atoi, nullptr);
    ASSERT_NE(found.strlen, nullptr);
    EXPECT_EQ(found.atoi("-7"), -7);
    EXPECT_EQ(found.strlen("zel"), 3u);
}

} // namespace

TEST(SharedLibrary, TheProgramsOwnLibrariesComeFromItsFolderOnly)
{
    using platform::LibraryBesideProgram;
    EXPECT_EQ(LibraryBesideProgram("/opt/zel/bin/zel", "libzeldesktop.so"), "/opt/zel/bin/libzeldesktop.so");
    EXPECT_EQ(LibraryBesideProgram("/zel", "libzeldesktop.so"), "/libzeldesktop.so");
    // No folder known: no path at all, never one the working folder resolves.
    EXPECT_EQ(LibraryBesideProgram("", "libzeldesktop.so"), "");
    EXPECT_EQ(LibraryBesideProgram("zel", "libzeldesktop.so"), "");
    EXPECT_EQ(LibraryBesideProgram("./zel", "libzeldesktop.so"), "");
    // A name with a folder part is refused, as "../" would lead out of the program's folder.
    EXPECT_EQ(LibraryBesideProgram("/opt/zel/zel", "../libzeldesktop.so"), "");
    const std::string self = platform::ProgramPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self[0], '/');
}
