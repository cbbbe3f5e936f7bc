#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <filesystem>

#include "platform/GlobalMem.h"
#include "platform/NumberText.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/WinTypes.h"
#include "platform/Workers.h"
#include "support/TestSupport.h"

namespace {

} // namespace

TEST(WinTypes, RectangleRules)
{
    RECT r;
    SetRect(&r, 10, 20, 30, 40);
    EXPECT_FALSE(IsRectEmpty(&r));
    EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
    EXPECT_FALSE(PtInRect(&r, POINT{30, 25})); // right edge excluded
    EXPECT_FALSE(PtInRect(&r, POINT{15, 40})); // bottom edge excluded

    RECT flat, inverted, u;
    SetRect(&flat, 0, 0, 5, 0);
    SetRect(&inverted, 5, 5, 1, 9);
    EXPECT_TRUE(IsRectEmpty(&flat));
    EXPECT_TRUE(IsRectEmpty(&inverted));
    EXPECT_TRUE(UnionRect(&u, &r, &flat)); // empty rectangles do not count
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 40);
    EXPECT_FALSE(UnionRect(&u, &flat, &inverted));
    EXPECT_TRUE(IsRectEmpty(&u));

    RECT a, b, i;
    SetRect(&a, 0, 0, 10, 10);
    SetRect(&b, 10, 0, 20, 10);
    EXPECT_FALSE(IntersectRect(&i, &a, &b)); // touching edges do not overlap
    EXPECT_EQ(RGB(1, 2, 3), 0x00030201u);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST(GlobalMem, LockCountsAndRelease)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 100u);
    unsigned char *p = static_cast<unsigned char *>(GlobalLock(h));
    EXPECT_EQ(p[99], 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalLockCount(h), 2u);
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMem, LargeBlocksAreClearedAndWhole)
{
    // Blocks this large take the huge-page advice.
    const size_t bytes = (size_t(16) << 20) + 123;
    HGLOBAL h = GlobalAlloc(GHND, bytes);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), bytes);
    unsigned char *p = static_cast<unsigned char *>(GlobalLock(h));
    EXPECT_TRUE(p[0] == 0 && p[bytes / 2] == 0 && p[bytes - 1] == 0);
    std::memset(p, 0xA5, bytes);
    EXPECT_EQ(p[bytes - 1], 0xA5);
    GlobalRelease(h);
}

TEST(GlobalMem, InjectedFailure)
{
    InjectAllocFailure fail(2);
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 8);
    HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 8);
    HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    GlobalRelease(first);
    GlobalRelease(third);
}

TEST(TextFile, NumbersInTheCLocaleWhateverTheUserLocale)
{
    // A locale with a decimal comma, when the machine has one.
    const char *comma = nullptr;
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    EXPECT_EQ(FormatC("%.3f %g", 1.5, 0.25), "1.500 0.25");
    double v = 0;
    EXPECT_TRUE(ParseDouble(" 2.75 ", &v));
    EXPECT_EQ(v, 2.75);
    EXPECT_FALSE(ParseDouble("2,75", &v));
    EXPECT_FALSE(ParseDouble("", &v));
    float a = 0, b = 0;
    EXPECT_EQ(ScanC("1.5 2.5", "%f %f", &a, &b), 2);
    EXPECT_EQ(b, 2.5f);
    std::setlocale(LC_NUMERIC, "C");
    if (!comma)
        GTEST_LOG_(INFO) << "no decimal-comma locale installed; checked in the C locale only";
}

TEST(TextFile, AppendFixedWritesWhatPrintfWrites)
{
    // printf itself is the reference: exact ties of binary fractions,
    // halves that round to even, negative zero and values that round to it,
    // huge and non-finite values, and random values of every magnitude.
    std::vector<double> values = {0.0, -0.0, 443.5, 0.0000005, 0.0000015, 0.0000025, -0.0000004, 2.5e-7,
                                  0.1, 1e-7, 123456.7890125, 500000.25, 1e20, -1.7976931348623157e308,
                                  4.9e-324, 1.0 / 0.0, -1.0 / 0.0, std::nan("")};
    // Exact ties at 0 to 17 decimals (odd multiples of 2^-(decimals + 1)),
    // and the largest whole numbers of the exact path and beyond it.
    for (int d = 0; d <= 18; d++)
        for (double odd : {1.0, 3.0, 5.0, 7.0, 12345.0 * 2 + 1, 9007199254740991.0})
            values.push_back(std::ldexp(odd, -(d + 1)));
    for (int e : {52, 53, 62, 63, 64, 70})
        values.push_back(std::ldexp(9007199254740991.0, e - 52));
    uint64_t seed = 99;
    for (int i = 0; i < 20000; i++) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double mantissa = static_cast<double>(seed >> 11) / 9007199254740992.0;
        const int exponent = static_cast<int>(seed % 160) - 80;
        values.push_back((seed & 1 ? -1 : 1) * std::ldexp(mantissa, exponent));
        values.push_back(static_cast<float>(values.back() * 4096)); // pixel coordinates are floats
        // Pixel centres and corners, and halves beyond the whole numbers' fast path.
        const double half = static_cast<double>(static_cast<int64_t>(seed >> 30) - (int64_t(1) << 33)) / 2.0;
        values.push_back(half);
        values.push_back(std::trunc(half / 256.0) + 0.5);
    }
    for (double edge : {2147483647.5, 2147483648.0, 2147483648.5, 4294967295.5})
        for (double v : {edge, -edge})
            values.push_back(v);
    for (int decimals : {6, 0, 3, 1, 15, 17, 18}) {
        for (double v : values) {
            std::string text;
            AppendFixed(text, v, decimals);
            ASSERT_EQ(text, FormatC("%.*f", decimals, v)) << decimals << " decimals";
            // The same rounding as numbers: the sign written, and the value
            // the text reads back as.
            bool negative = false;
            uint64_t scaled = 0;
            if (FixedParts(v, decimals, &negative, &scaled)) {
                // 10^17 and below are doubles exactly: one rounding, the division's.
                const double back = static_cast<double>(scaled) / std::pow(10.0, decimals);
                ASSERT_EQ(negative, text[0] == '-') << text;
                ASSERT_EQ(negative ? -back : back, StrToDoubleC(text.c_str(), nullptr)) << text;
            } else {
                ASSERT_TRUE(decimals > 17 || !std::isfinite(v) || std::fabs(v) * std::pow(10.0, decimals) >= 4.5e15)
                    << text;
            }
        }
    }
}

TEST(TextFile, FormatIntWritesWhatPrintfWrites)
{
    std::vector<int> values = {0, 1, -1, 9, 10, 99, 100, -100, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    uint32_t seed = 7;
    for (int i = 0; i < 2000; i++) {
        seed = seed * 1664525u + 1013904223u;
        values.push_back(static_cast<int>(seed) >> (seed % 31));
    }
    for (int v : values) {
        char text[12];
        EXPECT_EQ(std::string(text, FormatInt(text, v)), FormatC("%d", v));
    }
}

TEST(TextFile, WritesCrLfAndReadsBothLineEnds)
{
    TempDir dir;
    const std::string path = dir.File("t.txt");
    {
        TextFileWriter w(path);
        ASSERT_TRUE(w.IsOpen());
        w.WriteLine("first");
        w.Printf("%d\n%s", 2, "third\n");
        ASSERT_TRUE(w.Close());
    }
    EXPECT_EQ(ReadFileBytes(path), "first\r\n2\r\nthird\r\n");
    // A text readied on its own and written as it stands: the bytes Write gives.
    for (std::string text : {std::string("a\r\nb\nc\n"), std::string("\nx\r\n\n"), std::string("plain")}) {
        const std::string whole = dir.File("whole.txt"), ready = dir.File("ready.txt");
        {
            TextFileWriter w(whole);
            w.Write(text);
            ASSERT_TRUE(w.Close());
        }
        {
            TextFileWriter w(ready);
            TextFileWriter::MakeReady(text);
            w.WriteReady(text);
            ASSERT_TRUE(w.Close());
        }
        EXPECT_EQ(ReadFileBytes(ready), ReadFileBytes(whole));
    }

    std::ofstream(dir.File("mixed.txt"), std::ios::binary) << "a\r\nb\nc";
    TextLineReader r(dir.File("mixed.txt"));
    std::string line;
    std::vector<std::string> lines;
    while (r.ReadLine(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
}

// Text long enough to be sent on its way to the disk while it is written:
// every byte arrives, and a write that fails after that still fails Close.
TEST(TextFile, LongTextSentOnItsWayKeepsEveryByteAndEveryFailure)
{
    TempDir dir;
    const std::string path = dir.File("long.txt");
    std::string piece;
    for (int i = 0; piece.size() < (size_t(3) << 20); i++)
        piece += std::to_string(i) + ",12.5\r\n";
    std::string all;
    {
        TextFileWriter w(path);
        ASSERT_TRUE(w.IsOpen());
        for (int k = 0; k < 4; k++) { // past the 8 MB between writebacks
            w.Write(piece);
            all += piece;
        }
        w.Write("END\n");
        all += "END\r\n";
        ASSERT_TRUE(w.Close());
    }
    EXPECT_TRUE(ReadFileBytes(path) == all);
    {
        FileSizeLimit full(size_t(10) << 20);
        TextFileWriter w(path);
        ASSERT_TRUE(w.IsOpen());
        for (int k = 0; k < 4; k++)
            w.Write(piece);
        EXPECT_FALSE(w.Close());
    }
    EXPECT_TRUE(ReadFileBytes(path) == all);
}

TEST(SafeFile, FailedWriteKeepsThePreviousFile)
{
    TempDir dir;
    const std::string path = dir.File("keep.txt");
    ASSERT_TRUE(WriteFileSafely(path, "old", 3));
    {
        SafeFileWriter w(path);
        ASSERT_TRUE(w.IsOpen());
        std::fputs("partial", w.Stream());
        // abandoned: never committed
    }
    EXPECT_EQ(ReadFileBytes(path), "old");
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(WriteFileSafely(dir.File("no/such/folder.txt"), "x", 1));
}

namespace {

// Every name in the folder but those given.
std::vector<std::string> Leftovers(const TempDir &dir, const std::vector<std::string> &expected)
{
    std::vector<std::string> extra;
    for (auto &e : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            extra.push_back(name);
    }
    return extra;
}

mode_t ModeOf(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

TEST(SafeFile, ReplacesWhatASaveMayAndNothingElse)
{
    TempDir dir;
    const std::string file = dir.File("file"), link = dir.File("link"), other = dir.File("other");

    // The permission bits of a private file stay.
    ASSERT_TRUE(WriteFileSafely(file, "old", 3));
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(WriteFileSafely(file, "new", 3));
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ReadFileBytes(file), "new");

    // A link stays a link; the file it names gets the bytes.
    ASSERT_EQ(::symlink("file", link.c_str()), 0);
    ASSERT_TRUE(WriteFileSafely(link, "via link", 8));
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(file), "via link");
    EXPECT_EQ(ModeOf(file), 0600u);

    // Hard links: the name written gets a new file, the other name keeps the
    // previous bytes (a save is a rename, never a rewrite in place).
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    ASSERT_TRUE(WriteFileSafely(file, "third", 5));
    EXPECT_EQ(ReadFileBytes(file), "third");
    EXPECT_EQ(ReadFileBytes(other), "via link");

    // Not replaced: a read-only file (whoever runs the test), a pipe, a
    // folder, a loop of links. Each keeps what it was.
    ASSERT_EQ(::chmod(other.c_str(), 0444), 0);
    EXPECT_FALSE(WriteFileSafely(other, "x", 1));
    EXPECT_EQ(ReadFileBytes(other), "via link");
    const std::string fifo = dir.File("fifo"), folder = dir.File("folder"), loop = dir.File("loop");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
    for (const std::string &target : {fifo, folder, loop}) {
        SafeFileWriter w(target);
        EXPECT_FALSE(w.IsOpen()) << target;
    }
    struct stat fs;
    ASSERT_EQ(::lstat(fifo.c_str(), &fs), 0);
    EXPECT_TRUE(S_ISFIFO(fs.st_mode));

    // A link to a file not there yet makes it.
    const std::string dangling = dir.File("dangling");
    ASSERT_EQ(::symlink("made", dangling.c_str()), 0);
    ASSERT_TRUE(WriteFileSafely(dangling, "made", 4));
    EXPECT_EQ(ReadFileBytes(dir.File("made")), "made");

    EXPECT_EQ(Leftovers(dir, {"file", "link", "other", "fifo", "folder", "loop", "dangling", "made"}),
              std::vector<std::string>());
}

TEST(SafeFile, AFullDiskLeavesTheFileAndNoStagingFile)
{
    TempDir dir;
    const std::string file = dir.File("big");
    ASSERT_TRUE(WriteFileSafely(file, "old", 3));
    const std::string bytes(1 << 20, 'x');
    {
        FileSizeLimit full(4096);
        EXPECT_FALSE(WriteFileSafely(file, bytes.data(), bytes.size()));
    }
    EXPECT_EQ(ReadFileBytes(file), "old");
    EXPECT_EQ(Leftovers(dir, {"big"}), std::vector<std::string>());
}

TEST(UiServices, QuietAnswersDefaultsAndRecordingScripts)
{
    QuietUiServices quiet;
    std::vector<std::string> log;
    quiet.SetLog([](const std::string &line, void *ctx) { static_cast<std::vector<std::string> *>(ctx)->push_back(line); },
                 &log);
    {
        ScopedUi scope(quiet);
        Ui().Message("Error saving vector file.", MsgIcon::Error, "");
        EXPECT_EQ(Ui().AskYesNo("Save?", Answer::Yes), Answer::Yes);
        EXPECT_EQ(Ui().AskYesNoCancel("Save?", Answer::Cancel), Answer::Cancel);
        EXPECT_EQ(Ui().ChooseOpenFile("Open", "*", ""), "");
    }
    EXPECT_EQ(log, std::vector<std::string>{"Error saving vector file."});

    RecordingUiServices rec;
    rec.answers = {Answer::No};
    ScopedUi scope(rec);
    EXPECT_EQ(Ui().AskYesNo("Delete?", Answer::Yes), Answer::No);
    EXPECT_EQ(Ui().AskYesNo("Again?", Answer::Yes), Answer::Yes);
    Ui().Message("done", MsgIcon::Information, "");
    EXPECT_TRUE(rec.Saw("Delete?"));
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"done"});
}

// Services made over others hand every call on, answers and choices coming
// back from the services underneath.
TEST(UiServices, PassThroughHandsEveryCallOn)
{
    RecordingUiServices outer;
    outer.answers = {Answer::No, Answer::Cancel};
    outer.fileNames = {"a.tif", "b.gen", "c.png"};
    outer.colours = {RGB(1, 2, 3)};
    PassThroughUiServices through(outer);
    UiServices &ui = through;
    ui.Message("note", MsgIcon::Error, "");
    EXPECT_EQ(ui.AskYesNo("Save?", Answer::Yes), Answer::No);
    EXPECT_EQ(ui.AskYesNoCancel("Close?", Answer::Yes), Answer::Cancel);
    ui.ProgressBegin(0, 10);
    ui.ProgressSetPos(4);
    ui.ProgressStep(2);
    EXPECT_FALSE(ui.ProgressCancelled());
    ui.ProgressEnd();
    ui.BeginBusy();
    EXPECT_EQ(outer.busyDepth, 1);
    ui.EndBusy();
    ui.SetStatusText("Ready");
    EXPECT_EQ(ui.ChooseOpenFile("Open", "*", ""), "a.tif");
    EXPECT_EQ(ui.ChooseSaveFile("Save", "*", ""), "b.gen");
    EXPECT_EQ(ui.ChooseOpenFiles("Add", "*", ""), std::vector<std::string>{"c.png"});
    COLORREF colour = 0;
    EXPECT_TRUE(ui.ChooseColour(&colour));
    EXPECT_EQ(colour, RGB(1, 2, 3));

    std::vector<std::string> kinds;
    for (const RecordingUiServices::Event &e : outer.events)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"message", "yesno", "yesnocancel", "progress", "progress", "status",
                                               "open", "save", "open", "colour"}));
    EXPECT_EQ(outer.events[0].icon, MsgIcon::Error);
    EXPECT_EQ(outer.progressPos, 6);
    EXPECT_EQ(outer.busyDepth, 0);
}

TEST(SafeFileSet, AllMembersNewOrAllOld)
{
    TempDir dir;
    const std::vector<std::string> names{"a.shp", "a.shx", "a.dbf"};
    for (const std::string &n : names)
        ASSERT_TRUE(WriteFileSafely(dir.File(n), "old", 3));

    // Each member in turn cannot be written (a folder stands at its name):
    // no member changes, the one that did not exist is not created.
    for (size_t failing = 0; failing < names.size(); failing++) {
        const std::string blocked = dir.File(names[failing]);
        ASSERT_EQ(::rename(blocked.c_str(), dir.File("aside").c_str()), 0);
        ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
        SafeFileSet set;
        for (const std::string &n : names)
            if (FILE *fp = set.Add(dir.File(n)).Stream())
                std::fputs("new", fp);
        set.Add(dir.File("a.cpg"));
        EXPECT_FALSE(set.IsOpen());
        EXPECT_FALSE(set.Commit()) << names[failing];
        ASSERT_EQ(::rmdir(blocked.c_str()), 0);
        ASSERT_EQ(::rename(dir.File("aside").c_str(), blocked.c_str()), 0);
        for (const std::string &n : names)
            EXPECT_EQ(ReadFileBytes(dir.File(n)), "old") << n << " with " << names[failing] << " failing";
        EXPECT_EQ(Leftovers(dir, names), std::vector<std::string>());
    }

    // A member whose rename fails after others were placed (a folder put
    // at its name while the set was written) brings the placed ones back.
    for (size_t failing = 1; failing < names.size(); failing++) {
        SafeFileSet set;
        for (const std::string &n : names)
            std::fputs("new", set.Add(dir.File(n)).Stream());
        set.Add(dir.File("a.cpg"));
        ASSERT_TRUE(set.IsOpen());
        const std::string blocked = dir.File(names[failing]);
        ASSERT_EQ(::rename(blocked.c_str(), dir.File("aside").c_str()), 0);
        ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((blocked + "/inside").c_str(), 0700), 0);
        EXPECT_FALSE(set.Commit());
        ASSERT_EQ(::rmdir((blocked + "/inside").c_str()), 0);
        ASSERT_EQ(::rmdir(blocked.c_str()), 0);
        ASSERT_EQ(::rename(dir.File("aside").c_str(), blocked.c_str()), 0);
        for (const std::string &n : names)
            EXPECT_EQ(ReadFileBytes(dir.File(n)), "old") << n << " with " << names[failing] << " failing";
        EXPECT_EQ(Leftovers(dir, names), std::vector<std::string>());
    }

    // A full disk while writing: all old.
    {
        const std::string bytes(1 << 20, 'x');
        SafeFileSet set;
        for (const std::string &n : names)
            std::fputs("new", set.Add(dir.File(n)).Stream());
        FileSizeLimit full(4096);
        std::fwrite(bytes.data(), 1, bytes.size(), set.Add(dir.File("a.cpg")).Stream());
        EXPECT_FALSE(set.Commit());
    }
    for (const std::string &n : names)
        EXPECT_EQ(ReadFileBytes(dir.File(n)), "old") << n;
    EXPECT_EQ(Leftovers(dir, names), std::vector<std::string>());

    // All written: every member new, the new one created, nothing else left.
    {
        SafeFileSet set;
        for (const std::string &n : names)
            std::fputs("new", set.Add(dir.File(n)).Stream());
        std::fputs("UTF-8", set.Add(dir.File("a.cpg")).Stream());
        EXPECT_TRUE(set.Commit());
    }
    for (const std::string &n : names)
        EXPECT_EQ(ReadFileBytes(dir.File(n)), "new") << n;
    EXPECT_EQ(ReadFileBytes(dir.File("a.cpg")), "UTF-8");
    EXPECT_EQ(Leftovers(dir, {"a.shp", "a.shx", "a.dbf", "a.cpg"}), std::vector<std::string>());
}

// Processes that write one set at once, round after round, each member
// naming its writer and round in a length of its own: every set placed is
// one writer's whole, as the readers that take the set's lock see it while
// the writers run, and nothing is left beside it.
TEST(SafeFileSet, ConcurrentWritersNeverMixTheirMembers)
{
    TempDir dir;
    const std::vector<std::string> names{"a.shp", "a.shx", "a.dbf"};
    constexpr int kWriters = 8, kRounds = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; w++) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int r = 0; r < kRounds; r++) {
                SafeFileSet set;
                const std::string text = "writer " + std::to_string(w) + " round " + std::to_string(r);
                for (size_t m = 0; m < names.size(); m++)
                    if (FILE *fp = set.Add(dir.File(names[m])).Stream())
                        for (size_t k = 0; k <= m * 50; k++)
                            std::fputs((text + "\n").c_str(), fp);
                ok = set.Commit() && ok;
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // One member's text: its first line, and whether it is that line
    // repeated as often as the member's place says.
    auto writerOf = [&](size_t m, const std::string &bytes) {
        const std::string first = bytes.substr(0, bytes.find('\n') + 1);
        std::string whole;
        for (size_t k = 0; k <= m * 50; k++)
            whole += first;
        return whole == bytes ? first : "torn: " + bytes.substr(0, 40);
    };
    int reads = 0, mixed = 0;
    auto readSet = [&]() {
        const FileSetLock lock(dir.File(names[0]), FileSetLock::kRead);
        std::vector<std::string> writers;
        for (size_t m = 0; m < names.size(); m++)
            writers.push_back(writerOf(m, ReadFileBytes(dir.File(names[m]))));
        if (writers[0].empty())
            return; // nothing placed yet
        reads++;
        if (writers[1] != writers[0] || writers[2] != writers[0]) {
            mixed++;
            ADD_FAILURE() << writers[0] << " / " << writers[1] << " / " << writers[2];
        }
    };
    for (int running = kWriters; running > 0;) {
        readSet();
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            running--;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's commit failed";
        }
    }
    readSet();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mixed, 0);
    // The lock file goes with its last holder; no staging file stays.
    EXPECT_EQ(Leftovers(dir, names), std::vector<std::string>());
}

TEST(SafeFileSet, AFileTheSetNoLongerHasGoesWithItsPlacing)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileSafely(dir.File("a.shp"), "old", 3));
    ASSERT_TRUE(WriteFileSafely(dir.File("a.prj"), "GEOGCS[]", 8));
    {
        // A set that fails keeps the side file.
        SafeFileSet set;
        std::fputs("new", set.Add(dir.File("a.shp")).Stream());
        set.Add(dir.File("folder/a.shx"));
        set.Remove(dir.File("a.prj"));
        EXPECT_FALSE(set.Commit());
    }
    EXPECT_EQ(ReadFileBytes(dir.File("a.prj")), "GEOGCS[]");
    {
        SafeFileSet set;
        std::fputs("new", set.Add(dir.File("a.shp")).Stream());
        set.Remove(dir.File("a.prj"));
        set.Remove(dir.File("never.there"));
        EXPECT_TRUE(set.Commit());
    }
    EXPECT_EQ(ReadFileBytes(dir.File("a.shp")), "new");
    EXPECT_EQ(Leftovers(dir, {"a.shp"}), std::vector<std::string>());
}

TEST(Workers, EveryPieceOnceOnAnyNumberOfThreads)
{
    EXPECT_GE(UsableCores(), 1);
    for (int threads : {1, 3, 0}) {
        std::vector<int> visits(1000, 0);
        ForEachPiece(static_cast<int64_t>(visits.size()), threads, [&](int64_t i) { visits[static_cast<size_t>(i)]++; });
        EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), 1000) << threads << " threads";
    }
    ForEachPiece(0, 4, [](int64_t) { ADD_FAILURE() << "no pieces, no calls"; });
}

TEST(Workers, CallsMadeWhileTheThreadsServeAnotherCallDoAllTheirPieces)
{
    // Many calls in a row on the kept threads, calls from inside a piece,
    // and calls from two threads at once.
    std::vector<std::atomic<int>> visits(64 * 64);
    auto nested = [&](int threads) {
        ForEachPiece(64, threads, [&](int64_t outer) {
            ForEachPiece(64, 3, [&](int64_t inner) { visits[static_cast<size_t>(outer * 64 + inner)]++; });
        });
    };
    for (int round = 0; round < 50; round++)
        nested(4);
    std::thread other([&] { nested(4); });
    nested(4);
    other.join();
    for (const std::atomic<int> &v : visits)
        ASSERT_EQ(v.load(), 52);
}

TEST(Workers, WorkNestedDeeperThanTheKeptThreadsAndWorkAsideFromManyThreadsAllEnd)
{
    // Pieces calling pieces five deep, deeper than the sets of kept
    // threads go, every piece at the bottom counted once; beside them work
    // aside asked for by eight threads at once, one of them throwing here
    // only once its work aside has ended.
    std::atomic<int64_t> leaves{0};
    std::function<void(int)> deeper = [&](int depth) {
        if (depth == 0) {
            leaves++;
            return;
        }
        ForEachPiece(4, 0, [&](int64_t) { deeper(depth - 1); });
    };
    std::vector<std::atomic<int>> asideDone(8);
    std::atomic<int> thrown{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; t++)
        callers.emplace_back([&, t] {
            try {
                RunAside(
                    [&] {
                        deeper(3);
                        asideDone[t] = 1;
                    },
                    [&] {
                        if (t == 0)
                            throw std::runtime_error("here");
                        deeper(2);
                    });
            } catch (const std::runtime_error &) {
                EXPECT_EQ(asideDone[t].load(), 1);
                thrown++;
            }
        });
    deeper(5);
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(leaves.load(), 1024 + 8 * 64 + 7 * 16);
    EXPECT_EQ(thrown.load(), 1);
    for (const std::atomic<int> &done : asideDone)
        EXPECT_EQ(done.load(), 1);
}
