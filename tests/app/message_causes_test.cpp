// A message that reports a failure says why: the argument that is missing
// or wrong, the reader's own reason, or the file with the system's reason.
// Each case runs what a person runs (a script line, File > Open, a save, a
// script file from the command line) and finds its reason in what the
// person is shown: the message boxes, or the run's log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "raster/PngFile.h"
#include "support/HostileImages.h"
#include "support/TestImages.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

namespace {

// A document over a grey scan written as scan.tif in dir, opened as a
// person opens it.
std::unique_ptr<CZelDoc> OpenedScan(const TempDir &dir)
{
    // The checks here are EXPECT and not ASSERT, as ASSERT can only stand in a function that
    // returns nothing. A scan that fails to open is reported and the document is handed back all
    // the same.
    auto doc = std::make_unique<CZelDoc>();
    EXPECT_TRUE(doc->OnOpenDocument(WriteGreyTiff(dir, "scan.tif", 200, 100).c_str()));
    return doc;
}

// The opened scan with 200 upright lines, more than a small disk holds.
std::unique_ptr<CZelDoc> OpenedScanWithLines(const TempDir &dir)
{
    auto doc = OpenedScan(dir);
    // Line i runs upright at x = i from y = 1 to y = 90, so the 200 lines lie at x = 0 to 199,
    // within the 200 x 100 scan.
    for (int i = 0; i < 200; i++)
        AddTestLine(*doc->Vectors().EditLines(), {{1.0f * i, 1}, {1.0f * i, 90}});
    return doc;
}

// A case that runs one script line on the opened scan, which must fail,
// and gives what was said.
std::function<std::string(const TempDir &, RecordingUiServices &)> FailedLine(const char *line)
{
    // The lambda keeps the pointer and not the text, so the line must outlive the table of cases;
    // string literals do.
    return [line](const TempDir &dir, RecordingUiServices &ui) {
        // The document is a temporary that is gone after this statement. What it said is kept in
        // ui, which the caller owns, so it can still be read on the next line.
        EXPECT_FALSE(OpenedScan(dir)->ExecuteScriptLine(line));
        return MessageText(ui);
    };
}

// The log of a command-line run of the script file.
std::string ScriptRunLog(const TempDir &dir, const std::string &script)
{
    const std::string log = dir.File("run.log");
    // A run whose script cannot be read must also end with a code other than 0, so whoever started
    // the program can tell without reading the log.
    EXPECT_NE(RunCommandLine({"-s", script, "-l", log}), 0);
    return ReadFileBytes(log);
}

} // namespace

// Table-driven: a row does its own setup, checks that the step fails, and returns the text shown.
// The loop below then looks for the reason in that text. A new row must return only what its
// failing step said, which is why rows clear ui.events after a noisy setup.
TEST(MessageCauses, EachFailureSaysWhy)
{
    struct Case {
        const char *name;
        // Runs the failing step in dir and returns what the person is shown.
        std::function<std::string(const TempDir &dir, RecordingUiServices &ui)> run;
        // Found in order, each after the one before.
        std::vector<std::string> said;
    } cases[] = {
        {"Vectorize after an OpenImage that failed",
         [](const TempDir &dir, RecordingUiServices &ui) {
             auto doc = OpenedScan(dir);
             EXPECT_FALSE(doc->ExecuteScriptLine(("OpenImage " + dir.File("gone.tif")).c_str()));
             // Drops the message of the failed OpenImage, so that the reason found afterwards can
             // only come from Vectorize.
             ui.events.clear();
             EXPECT_FALSE(doc->ExecuteScriptLine("Vectorize Map Center"));
             return MessageText(ui);
         },
         {"Vectorize: no image is open."}},
        {"Vectorize on a colour image without a threshold",
         [](const TempDir &dir, RecordingUiServices &ui) {
             const Bytes rgb = Tiff({4, 1, 8, 3, 1, 2, 0, 12});
             WriteFileBytes(dir.File("colour.tif"), std::string(rgb.begin(), rgb.end()));
             CZelDoc doc;
             EXPECT_TRUE(doc.OnOpenDocument(dir.File("colour.tif").c_str()));
             ui.events.clear();
             EXPECT_FALSE(doc.ExecuteScriptLine("Vectorize Map Center"));
             // The refusal must come before any work is done: no line may have been added to the
             // document.
             EXPECT_TRUE(doc.Vectors().Lines().IsEmpty());
             // A grey threshold is no colour range: the line is refused still.
             EXPECT_TRUE(doc.ExecuteScriptLine("ImageSetThresh 0 150"));
             EXPECT_FALSE(doc.ExecuteScriptLine("Vectorize Map Center UserThresh"));
             return MessageText(ui);
         },
         {"Vectorize: the document holds an image of type ", ", and the script set no threshold for it"}},
        {"an empty MIF file",
         [](const TempDir &dir, RecordingUiServices &ui) {
             WriteFileBytes(dir.File("empty.mif"), "");
             auto doc = OpenedScan(dir);
             ui.events.clear();
             EXPECT_FALSE(doc->ExecuteScriptLine(("LoadVector " + dir.File("empty.mif")).c_str()));
             const std::string said = MessageText(ui);
             // A MIF file usually comes with a MID file beside it. The message must blame the
             // empty file itself and not send the reader looking for its companion.
             EXPECT_EQ(said.find("MID"), std::string::npos) << said;
             return said;
         },
         {"LoadVector empty.mif: the file is empty."}},
        {"LineSnap without its distance",
         FailedLine("LineSnap"),
         {"LineSnap: the line holds no distance; it is written LineSnap threshold."}},
        {"LineSnap with a word after its distance",
         FailedLine("LineSnap 2 extra"),
         {"LineSnap: \"extra\" follows the distance"}},
        {"LineSnap with a negative distance",
         FailedLine("LineSnap -5"),
         {"LineSnap: a distance of -5 pixels: line ends are snapped within 0 pixels or more."}},
        {"a TIFF wider than its bytes",
         [](const TempDir &dir, RecordingUiServices &ui) {
             // The header claims 100000 x 10, a million pixels, with nowhere near that much data
             // behind it. The expected text is split around the byte count, so the case does not
             // depend on the exact size of the test file.
             const Bytes wide = Tiff({100000, 10, 8});
             WriteFileBytes(dir.File("wide.tif"), std::string(wide.begin(), wide.end()));
             CZelDoc doc;
             EXPECT_FALSE(doc.OnOpenDocument(dir.File("wide.tif").c_str()));
             return MessageText(ui);
         },
         {"Open TIFF file: File does not exist or invalid format.\n",
          "wide.tif: its header describes 100000 x 10 pixels, more than its ", " bytes can hold"}},
        {"a TIFF cut short",
         [](const TempDir &dir, RecordingUiServices &ui) {
             const std::string scan = WriteGreyTiff(dir, "cut.tif", 200, 100);
             const std::string whole = ReadFileBytes(scan);
             // The first half keeps the file's opening bytes, so it still looks like a TIFF, but
             // the directory they point to can no longer be read.
             WriteFileBytes(scan, whole.substr(0, whole.size() / 2));
             CZelDoc doc;
             EXPECT_FALSE(doc.OnOpenDocument(scan.c_str()));
             return MessageText(ui);
         },
         {"Open TIFF file: File does not exist or invalid format.\n", "cut.tif: Failed to read directory"}},
        {"a TIFF whose directory is cut",
         [](const TempDir &dir, RecordingUiServices &ui) {
             const Bytes header = Tiff({20, 10, 8});
             // A TIFF header takes 8 bytes, so 20 bytes keep it whole and stop inside what
             // follows. Only the file's name is expected, which leaves the wording of the reason
             // open.
             WriteFileBytes(dir.File("header.tif"), std::string(header.begin(), header.begin() + 20));
             CZelDoc doc;
             EXPECT_FALSE(doc.OnOpenDocument(dir.File("header.tif").c_str()));
             return MessageText(ui);
         },
         {"Open TIFF file: File does not exist or invalid format.\n", "header.tif: "}},
        {"a world file that is no world file",
         [](const TempDir &dir, RecordingUiServices &ui) {
             WriteFileBytes(dir.File("scan.tfw"), "2.5\n0\nnorth\n-2.5\n1000\n2000\n");
             auto doc = OpenedScan(dir);
             // The world file already lay beside scan.tif under the same base name when the scan
             // was opened. Clearing here leaves only what the explicit load says.
             ui.events.clear();
             EXPECT_FALSE(doc->Georef().LoadFile(GeorefFileKind::WorldFile, dir.File("scan.tfw").c_str()));
             return MessageText(ui);
         },
         {"Error loading TFW file.\n", "scan.tfw: line 3 (a pixel's size and turn) should hold the number B, and "
                                       "\"north\" is none."}},
        {"a world file of four lines",
         [](const TempDir &dir, RecordingUiServices &ui) {
             WriteFileBytes(dir.File("short.tfw"), "2.5\n0\n0\n-2.5\n");
             auto doc = OpenedScan(dir);
             ui.events.clear();
             EXPECT_FALSE(doc->Georef().LoadFile(GeorefFileKind::WorldFile, dir.File("short.tfw").c_str()));
             return MessageText(ui);
         },
         {"Error loading TFW file.\n", "short.tfw: the file ends after 4 lines; a world file holds six numbers"}},
        {"a script file with a NUL byte",
         [](const TempDir &dir, RecordingUiServices &) {
             // The length is given because a string built from a bare literal would stop at the
             // NUL. "LineSnap 2" with its line end fills bytes 0 to 11 and "File" bytes 12 to 15,
             // so the NUL is byte 16 counted from 0; the whole is 24 bytes.
             WriteFileBytes(dir.File("nul.cmd"), std::string("LineSnap 2\r\nFile\0Close\r\n", 24));
             return ScriptRunLog(dir, dir.File("nul.cmd"));
         },
         {"Error reading script file.", "nul.cmd: it holds a NUL byte at byte 16, as binary files do; a script is "
                                        "plain text, one command a line."}},
        {"a script file in UTF-16",
         [](const TempDir &dir, RecordingUiServices &) {
             // FF FE is the mark of little-endian UTF-16, followed by four letters of two bytes:
             // 10 bytes in all. The text also has a NUL at byte 3, so the encoding must be
             // recognised before the NUL is reported, or the reader would be told it is a binary
             // file.
             WriteFileBytes(dir.File("utf16.cmd"), std::string("\xFF\xFEL\0i\0n\0e\0", 10));
             return ScriptRunLog(dir, dir.File("utf16.cmd"));
         },
         {"Error reading script file.", "utf16.cmd: it is UTF-16 text; a script is plain text"}},
        {"a binary file for a script",
         [](const TempDir &dir, RecordingUiServices &) {
             // A little-endian TIFF starts with "II", 42 and 0, which puts its first NUL at byte
             // 3.
             return ScriptRunLog(dir, WriteGreyTiff(dir, "image.cmd", 8, 8));
         },
         {"Error reading script file.", "image.cmd: it holds a NUL byte at byte 3, as binary files do"}},
        {"an empty script file",
         [](const TempDir &dir, RecordingUiServices &) {
             WriteFileBytes(dir.File("empty.cmd"), "");
             return ScriptRunLog(dir, dir.File("empty.cmd"));
         },
         {"Error reading script file.", "empty.cmd: the file is empty."}},
        {"SaveImage on a full disk",
         [](const TempDir &dir, RecordingUiServices &ui) {
             auto doc = OpenedScan(dir);
             ui.events.clear();
             // The limit is set only after the scan has been written and opened, since those steps
             // need their files whole. It stands in for a full disk: a write past it fails with
             // the system's "File too large".
             FileSizeLimit full(4000);
             EXPECT_FALSE(doc->ExecuteScriptLine("SaveImage"));
             return MessageText(ui);
         },
         {"SaveImage: ", "scan_0.tif: File too large (the disk is full or the file too large)."}},
        {"a project saved to a full disk",
         [](const TempDir &dir, RecordingUiServices &ui) {
             auto doc = OpenedScanWithLines(dir);
             ui.events.clear();
             // 2000 bytes leave 10 for each of the 200 lines, too few for their coordinates, so
             // the write breaks off partway.
             FileSizeLimit full(2000);
             EXPECT_FALSE(doc->Project().SaveProject(dir.File("scan.prj").c_str()));
             return MessageText(ui);
         },
         {"Can not save project.\n", "scan.prj: File too large (the disk is full or the file too large)."}},
        {"lines written to a full disk",
         [](const TempDir &dir, RecordingUiServices &ui) {
             auto doc = OpenedScanWithLines(dir);
             ui.events.clear();
             FileSizeLimit full(2000);
             EXPECT_FALSE(doc->ExportVector(dir.File("lines.gen").c_str(), kExportGen, CVectorExport::BatchLines(FALSE)));
             return MessageText(ui);
         },
         {"Can not write the file.\n", "lines.gen: File too large (the disk is full or the file too large)."}},
        {"lines written into a folder that is not there",
         [](const TempDir &dir, RecordingUiServices &ui) {
             auto doc = OpenedScan(dir);
             AddTestLine(*doc->Vectors().EditLines(), {{1, 1}, {10, 1}});
             ui.events.clear();
             // The folder "no" is never made, so the file cannot even be created; this is a
             // failure to open, where the cases above fail while writing.
             EXPECT_FALSE(doc->ExportVector(dir.File("no/lines.gen").c_str(), kExportGen,
                                            CVectorExport::BatchLines(FALSE)));
             return MessageText(ui);
         },
         {"Can not write the file.\n", "no/lines.gen: No such file or directory."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingUiServices ui;
        // Declared after ui, so it ends before the ui it refers to is destroyed.
        ScopedUi scope(ui);
        // The cases run in one process, so a file error left over from one must not turn up as the
        // reason of the next.
        ForgetFileError();
        const std::string shown = c.run(dir, ui);
        // Where the next search starts. After "SaveImage: " is found at position p, the file's
        // name is looked for from p + 11 on. A piece that is not found leaves the position alone,
        // so the later pieces are still checked.
        size_t at = 0;
        for (const std::string &s : c.said) {
            const size_t found = shown.find(s, at);
            EXPECT_NE(found, std::string::npos) << "\"" << s << "\" not in:\n" << shown;
            if (found != std::string::npos)
                at = found + s.size();
        }
        // A bare statement of failure must not appear, even when the reason is given as well.
        EXPECT_EQ(shown.find("did not succeed"), std::string::npos) << shown;
    }
}

namespace {

// A disk of its own that a test fills: a tmpfs of kb kilobytes mounted on a
// fresh folder. Not mounted where the test may not mount one (not root).
class SmallDisk {
public:
    explicit SmallDisk(int kb)
    {
        const std::string options = "size=" + std::to_string(kb) + "k";
        // Mounting needs privileges, so a refusal is only recorded here. The caller asks Mounted()
        // and can still read the cause in errno.
        m_mounted = mount("tmpfs", m_dir.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        // The detaching unmount works even while a file on the disk is open. It runs before m_dir
        // is destroyed, so the folder is an ordinary one again by then.
        if (m_mounted)
            umount2(m_dir.Path().c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Must be true before Fill is called: without the mount, Fill would write to the real disk
    // until that was full.
    bool Mounted() const { return m_mounted; }
    const TempDir &Dir() const { return m_dir; }
    // Takes all the room there is but `left` bytes.
    void Fill(off_t left)
    {
        const int fd = open(m_dir.File("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        off_t size = 0;
        // Writes until the disk refuses. A last write may be cut short, so the bytes reported are
        // added up and not the blocks.
        for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;)
            size += n;
        // Room is made by shortening the filler: with 8192 left, it gives back two blocks of 4096.
        // A filler smaller than that is cut to nothing.
        if (left > 0) {
            EXPECT_EQ(ftruncate(fd, std::max<off_t>(0, size - left)), 0);
        }
        close(fd);
    }

private:
    TempDir m_dir;
    bool m_mounted = false;
};

// A grey PNG of noise, which compresses to nothing less than its pixels.
std::string WriteNoisePng(const TempDir &dir)
{
    auto img = MakeImage(200, 200);
    uint32_t state = 12345;
    for (int64_t i = 0; i < 200 * 200; i++) {
        // The state wraps at 32 bits, and the fixed start gives the same picture on every run. The
        // top byte is taken because the low bits of such a generator repeat after a few steps.
        state = state * 1664525u + 1013904223u;
        img->pixels[i] = static_cast<unsigned char>(state >> 24);
    }
    const std::string path = dir.File("noise.png");
    EXPECT_EQ(WritePngImage(path.c_str(), img.get()), 1);
    return path;
}

} // namespace

// Files refused by a full disk or by a size limit: every save names the
// file it could not write (the member, for a set of files) with the
// system's reason.
TEST(MessageCauses, WritesRefusedByTheDiskNameTheFileAndTheReason)
{
    // Unlike the first table, setup and save are separate steps here, because the disk is filled
    // or the limit set between them.
    struct Case {
        const char *name;
        // Makes the files on the disk and gives the document to save.
        std::function<std::unique_ptr<CZelDoc>(const TempDir &)> open;
        std::function<bool(CZelDoc &, const TempDir &)> save;
        const char *failed;   // the save's own text, "" for none
        const char *member;   // a pattern of the file named
        rlim_t limit;         // the size limit's case: files up to this many bytes
        off_t leftOnDisk;     // the full disk's case: the room left
    };
    const Case cases[] = {
        {"SaveImage OVERWRITE of a PNG",
         [](const TempDir &dir) {
             // The source is noise so that the rewritten PNG stays near its 40000 bytes of pixels,
             // far above the limit of 4000; a plain picture could shrink below it.
             auto doc = std::make_unique<CZelDoc>();
             EXPECT_TRUE(doc->OnOpenDocument(WriteNoisePng(dir).c_str()));
             return doc;
         },
         [](CZelDoc &doc, const TempDir &) { return doc.ExecuteScriptLine("SaveImage OVERWRITE") != FALSE; },
         "Error saving image to PNG format.", "noise\\.png", 4000, 0},
        {"SaveImage under a new name",
         [](const TempDir &dir) { return OpenedScan(dir); },
         [](CZelDoc &doc, const TempDir &) { return doc.ExecuteScriptLine("SaveImage") != FALSE; }, "SaveImage: ",
         "scan_0\\.tif", 4000, 0},
        {"a shapefile set",
         [](const TempDir &dir) { return OpenedScanWithLines(dir); },
         [](CZelDoc &doc, const TempDir &dir) {
             // A two-point line takes 88 bytes as a PolyLine record, so 200 of them come to 17600
             // bytes, past the limit of 12000. The pattern accepts any member of the set, as which
             // one is refused first depends on how the room runs out.
             return doc.ExportVector(dir.File("lines.shp").c_str(), kExportShape, CVectorExport::BatchLines(FALSE)) !=
                    FALSE;
         },
         "Can not write the file.", "lines\\.(shp|shx|dbf|DBF|cpg)", 12000, 8192},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Under a size limit, then on a full disk.
        for (const bool fullDisk : {false, true}) {
            SCOPED_TRACE(fullDisk ? "full disk" : "size limit");
            RecordingUiServices ui;
            ScopedUi scope(ui);
            ForgetFileError();
            TempDir plain;
            std::unique_ptr<SmallDisk> disk;
            if (fullDisk) {
                // 96 KB is 98304 bytes: enough for the source files, the noise PNG included,
                // before the rest is filled.
                disk = std::make_unique<SmallDisk>(96);
                if (!disk->Mounted()) {
                    std::printf("no tmpfs can be mounted here (%s): the full disk is not tried\n",
                                std::strerror(errno));
                    // Goes on to the next case and does not skip the test, so the size limit is
                    // still tried for every case where no disk can be mounted.
                    continue;
                }
            }
            // Binds to one of the two folders without copying it. The document is declared after
            // both, so it is gone before the disk is unmounted.
            const TempDir &dir = fullDisk ? disk->Dir() : plain;
            auto doc = c.open(dir);
            ASSERT_TRUE(doc);
            ui.events.clear();
            bool saved;
            if (fullDisk) {
                // Filled only now, as opening the document had to write its source files to the
                // same disk.
                disk->Fill(c.leftOnDisk);
                saved = c.save(*doc, dir);
            } else {
                // The limit ends with this block, so it covers the save and nothing after it.
                FileSizeLimit limit(c.limit);
                saved = c.save(*doc, dir);
            }
            EXPECT_FALSE(saved);
            const std::string shown = MessageText(ui);
            EXPECT_NE(shown.find(c.failed), std::string::npos) << shown;
            const std::string reason = fullDisk ? "No space left on device" : "File too large";
            // The name and the reason must stand together, as in "scan_0.tif: No space left on
            // device". The search may start anywhere in the text, so the folder in front of the
            // name does not matter.
            EXPECT_TRUE(std::regex_search(shown, std::regex(std::string(c.member) + ": " + reason))) << shown;
            EXPECT_EQ(shown.find("did not succeed"), std::string::npos) << shown;
        }
    }
}
