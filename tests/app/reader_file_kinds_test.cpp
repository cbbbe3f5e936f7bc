// Every text reader refuses what is not a file: a device, a pipe with no
// writer and a folder are turned away at once with the reader's message,
// where reading would never end, wait for a writer or find nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "app/MacroList.h"
#include "app/ScriptEngine.h"
#include "app/SideFileCommands.h"
#include "app/ZelDoc.h"
#include "georef/GeorefFiles.h"
#include "platform/SafeFile.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/IDColor.h"

namespace {

// Ends the test program (and so fails it) when a reader hangs.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds) { alarm(seconds); }
    ~HangGuard() { alarm(0); }
};

struct Kind {
    const char *name;
    // Makes the thing at path; false when the system cannot.
    bool (*make)(const std::string &path);
    const char *reason; // why the shared check refused it
};

const Kind kKinds[] = {
    {"device", [](const std::string &p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
     "It is a device or a pipe, not a file."},
    {"pipe", [](const std::string &p) { return ::mkfifo(p.c_str(), 0600) == 0; },
     "It is a device or a pipe, not a file."},
    {"folder", [](const std::string &p) { return ::mkdir(p.c_str(), 0700) == 0; }, "It is a folder, not a file."},
};

// The refusal of the file just read names it with the kind's reason.
void ExpectRefused(const Kind &kind, const std::string &what)
{
    EXPECT_NE(LastFileError().find(kind.reason), std::string::npos) << kind.name << ": " << what << ": "
                                                                    << LastFileError();
    ForgetFileError();
}

} // namespace

TEST(ReaderFileKinds, EveryTextReaderRefusesDevicesPipesAndFolders)
{
    for (const Kind &kind : kKinds) {
        TempDir dir;
        const auto make = [&](const std::string &name) {
            const std::string path = dir.File(name);
            EXPECT_TRUE(kind.make(path)) << path;
            return path;
        };
        HangGuard guard(20);
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        doc.SetQuiet(TRUE);

        // Script commands: each line fails with its reader's message.
        std::vector<std::string> lines;
        for (const char *ext : {"dxf", "mif", "gen", "shp", "pnt", "xyz", "sdl"})
            lines.push_back("LoadVector " + make(std::string("lines.") + ext));
        lines.push_back("LoadControlPoints " + make("points.cpt"));
        lines.push_back("LoadControlPoints " + make("scan.tfw"));
        lines.push_back("LoadColorFeature " + make("colours.clf"));
        lines.push_back("LoadOCR " + make("chars.ocr"));
        ForgetFileError();
        for (const std::string &line : lines) {
            std::vector<BOOL> results;
            RunScript(doc, {line}, [&](const std::string &, BOOL ok) { results.push_back(ok); });
            ASSERT_EQ(results.size(), 1u) << line;
            EXPECT_FALSE(results[0]) << kind.name << ": " << line;
            ExpectRefused(kind, line);
        }

        // Georeference companions, ID colours, layer files, scripts.
        const std::string tab = make("scan.tab"), kml = make("scan.kml");
        std::string coordSys;
        EXPECT_FALSE(doc.Georef().EditControlPoints()->ReadTabFile(tab.c_str(), coordSys)) << kind.name;
        ExpectRefused(kind, "TAB");
        double n, s, e, w;
        EXPECT_FALSE(ReadKmlBox(kml.c_str(), &n, &s, &e, &w)) << kind.name;
        ExpectRefused(kind, "KML");
        CIDColorList ids;
        EXPECT_FALSE(ids.ReadClrFile(make("ids.clr"))) << kind.name;
        ExpectRefused(kind, "ID colours");
        EXPECT_FALSE(LoadLayerFile(doc, make("layers.lyr"))) << kind.name;
        ExpectRefused(kind, "layers");
        CMacroList script;
        EXPECT_EQ(script.ReadFile(make("run.scr").c_str()), 0) << kind.name;
        ExpectRefused(kind, "script");
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_EQ(ui.Messages().back(), "Error opening macro file.");
    }
}
