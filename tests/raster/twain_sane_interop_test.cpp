// Scanning through SANE's test backend, checked against SANE's own
// command-line scanner with the same settings. The backend is reached
// through a private configuration folder whose dll.conf names only it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ScanSource.h"
#include "platform/UiServices.h"
#include "raster/Twain.h"

namespace fs = std::filesystem;

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// The person at the source's dialog: sets the values, presses Scan, then
// Close once the scan has been dealt with.
class ScriptedHost : public CTwainHost {
public:
    Settings settings;
    // When false, GetMessage goes straight to Close, as if the person left the dialog without
    // scanning.
    bool pressScan = true;
    // A negative value keeps the device the caller passes as current; otherwise it is a zero-based
    // index into the offered list.
    int chooseIndex = -1;
    std::string shownDevice;
    std::vector<std::string> refused;

    bool ShowSourceDialog(CScanSourceModel &model) override
    {
        // GetMessage acts on this model after the dialog call has returned, so it must stay alive
        // until CloseSourceDialog clears the pointer.
        m_model = &model;
        m_step = 0;
        shownDevice = model.device;
        // Values are set in list order, so an option that depends on another, as depth may on
        // mode, belongs after it in the list.
        for (const auto &[name, value] : settings)
            if (!model.SetValue(name, value))
                refused.push_back(name);
        return true;
    }
    void CloseSourceDialog() override { m_model = nullptr; }
    bool GetMessage(TW_WINMSG &msg) override
    {
        // The script acts only when the queue is empty, so whatever Scan posts is dealt with
        // before Close is pressed.
        while (!TakeTwainMessage(msg)) {
            // Returning false ends the wait once the dialog is gone or both steps are used up, so
            // a session that never closes its dialog cannot hang the test.
            if (!m_model || m_step > 1)
                return false;
            // With pressScan set, step 0 scans and step 1 closes; the next empty queue finds
            // m_step at 2 and returns false. Without it, step 0 already closes.
            if (m_step++ == 0 && pressScan)
                m_model->Scan();
            else
                m_model->Close();
        }
        return true;
    }
    int ChooseDevice(const std::vector<ScanDeviceInfo> &devices, int current) override
    {
        m_devices = devices;
        return chooseIndex >= 0 ? chooseIndex : current;
    }
    std::vector<ScanDeviceInfo> m_devices;

private:
    CScanSourceModel *m_model = nullptr;
    int m_step = 0;
};

struct Pnm {
    int width = 0, height = 0, maxval = 0, channels = 0;
    std::vector<unsigned char> data;
};

// Reads a binary grey (P5) or colour (P6) picture as scanimage writes it. Returns false for
// another format or when the pixel data ends early; out may be partly filled then.
bool ReadPnm(const std::string &path, Pnm &out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P5" && magic != "P6")
        return false;
    out.channels = magic == "P6" ? 3 : 1;
    int *fields[] = {&out.width, &out.height, &out.maxval};
    for (int *f : fields) {
        in >> std::ws;
        // Comment lines may stand before a header number and are skipped whole.
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> *f;
    }
    // Exactly one whitespace byte stands between maxval and the pixels. Skipping with std::ws here
    // would also eat leading pixels whose value is that of a space or newline, such as 32 or 10.
    in.get();
    // Samples take two bytes once maxval exceeds 255: a 10 x 4 grey picture is 40 bytes at maxval
    // 255 and 80 at 65535.
    const size_t bytes = static_cast<size_t>(out.width) * out.height * out.channels * (out.maxval > 255 ? 2 : 1);
    out.data.resize(bytes);
    in.read(reinterpret_cast<char *>(out.data.data()), static_cast<std::streamsize>(bytes));
    return static_cast<size_t>(in.gcount()) == bytes;
}

class SaneScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test runs at the same time out of each other's folder.
        s_config = fs::temp_directory_path() / ("zel_sane_" + std::to_string(getpid()));
        fs::create_directories(s_config);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // SANE reads it.
        std::ofstream(s_config / "dll.conf") << "test\n";
        // The environment is inherited by the scanimage process too, so the library in this
        // process and the command both see only the test backend.
        setenv("SANE_CONFIG_DIR", s_config.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        // With an error code the removal does not throw, so a leftover folder does not fail the
        // suite.
        std::error_code ec;
        fs::remove_all(s_config, ec);
    }
    void SetUp() override
    {
        if (std::system("command -v scanimage >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "scanimage (sane-utils) is not installed";
        // Availability is remembered across CTwain objects; without this an earlier test's answer
        // would decide whether this one is skipped.
        CTwain::ForgetAvailability();
        {
            CTwain probe;
            if (!probe.IsAvailable())
                GTEST_SKIP() << "libsane is not installed";
        }
        // Messages left from an earlier test would otherwise be taken for this scan's.
        ClearTwainMessages();
        m_previous = SetTwainHost(&host);
    }
    void TearDown() override
    {
        SetTwainHost(m_previous);
        ClearTwainMessages();
    }

    // scanimage's picture of the same settings.
    Pnm Reference(const std::string &device, const Settings &settings)
    {
        const fs::path out = s_config / "reference.pnm";
        std::string cmd = "scanimage -d " + device + " --format=pnm -o '" + out.string() + "'";
        // scanimage names the area by its corner and size: -l, -t, -x, -y.
        double left = 0, top = 0;
        // The corner is collected in a pass of its own, so the sizes below come out right wherever
        // tl-x and tl-y stand in the list.
        for (const auto &[name, value] : settings) {
            if (name == "tl-x")
                left = std::stod(value);
            if (name == "tl-y")
                top = std::stod(value);
        }
        // With Picture's values, br-x 40 less tl-x 3 becomes -x 37, and br-y 27 less tl-y 2
        // becomes -y 25. Other settings pass under their SANE option names.
        for (const auto &[name, value] : settings) {
            if (name == "tl-x" || name == "tl-y")
                cmd += std::string(name == "tl-x" ? " -l " : " -t ") + value;
            else if (name == "br-x" || name == "br-y")
                cmd += std::string(name == "br-x" ? " -x " : " -y ") +
                       std::to_string(std::stod(value) - (name == "br-x" ? left : top));
            else
                cmd += " --" + name + "='" + value + "'";
        }
        cmd += " 2>/dev/null";
        Pnm pnm;
        // The ASSERT macros need a void function, so a failure here is recorded and the caller
        // still gets a Pnm, possibly empty; callers compare its size before its pixels.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        EXPECT_TRUE(ReadPnm(out.string(), pnm)) << cmd;
        return pnm;
    }

    static fs::path s_config;
    ScriptedHost host;
    RecordingUiServices ui;
    // Declared after ui, so it is built after it and destroyed before it.
    ScopedUi scoped{ui};
    CTwainHost *m_previous = nullptr;
};

fs::path SaneScanTest::s_config;

// The four area options must stay last, from index 4 on: UnknownLengthIsBufferedWhole cuts the
// list there.
Settings Picture(const std::string &mode, const std::string &depth)
{
    // Area options: SANE names tl-x, tl-y, br-x, br-y in millimetres.
    return {{"mode", mode},       {"depth", depth}, {"resolution", "50"}, {"test-picture", "Color pattern"},
            {"tl-x", "3"},        {"tl-y", "2"},    {"br-x", "40"},       {"br-y", "27"}};
}

TEST_F(SaneScanTest, GreyAndColourEqualTheCommandLineScan)
{
    struct Case {
        const char *mode;
        const char *depth;
    };
    for (const Case &c : {Case{"Gray", "8"}, Case{"Color", "8"}, Case{"Gray", "16"}}) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.depth);
        host.settings = Picture(c.mode, c.depth);
        CRasterImage image;
        {
            CTwain twain(&image);
            ASSERT_EQ(twain.Acquire(nullptr), 1) << (ui.Messages().empty() ? "" : ui.Messages().back());
            EXPECT_EQ(twain.GetState(), 1);
        }
        // The streamed text is evaluated only when the check fails, so front() is not reached on
        // an empty list.
        EXPECT_TRUE(host.refused.empty()) << host.refused.front();
        EXPECT_EQ(host.shownDevice, "test:0");
        const Pnm ref = Reference("test:0", host.settings);
        ASSERT_EQ(image.width, ref.width);
        ASSERT_EQ(image.height, ref.height);
        EXPECT_EQ(image.xResolution, 50.0f);
        EXPECT_EQ(image.resolutionUnit, 2);
        const bool colour = std::string(c.mode) == "Color";
        ASSERT_EQ(image.planes, colour ? 3 : 1);
        EXPECT_EQ(image.kind, colour ? RI_KIND_RGB : RI_KIND_BLACK_IS_ZERO);
        // Differences are counted and checked once, so a wrong picture gives one failure and not
        // one for each sample.
        int64_t differing = 0;
        for (int y = 0; y < ref.height; y++)
            for (int x = 0; x < ref.width; x++)
                for (int p = 0; p < ref.channels; p++) {
                    // PNM interleaves its channels: in a colour picture 10 wide, x = 2, y = 1, p =
                    // 1 is sample (10 + 2) * 3 + 1 = 37.
                    const size_t i = (static_cast<size_t>(y) * ref.width + x) * ref.channels + p;
                    int want, got;
                    if (ref.maxval > 255) {
                        want = ref.data[2 * i] << 8 | ref.data[2 * i + 1]; // PNM samples are big-endian
                        uint16_t v;
                        // The image keeps 16-bit samples in the machine's byte order with no gap
                        // between rows; memcpy reads one without asking for alignment.
                        std::memcpy(&v, image.pixels + 2 * (static_cast<size_t>(y) * image.width + x), 2);
                        got = v;
                    } else {
                        want = ref.data[i];
                        got = colour ? image.GetPlanePixel8(x, y, p) : image.GetPixel8(x, y);
                    }
                    differing += want != got;
                }
        EXPECT_EQ(differing, 0);
        EXPECT_TRUE(ui.Messages().empty());
    }
}

TEST_F(SaneScanTest, UnknownLengthIsBufferedWhole)
{
    host.settings = Picture("Gray", "8");
    host.settings.erase(host.settings.begin() + 4, host.settings.end()); // the hand scanner fixes its width
    host.settings.push_back({"hand-scanner", "yes"});
    CRasterImage image;
    CTwain twain(&image);
    ASSERT_EQ(twain.Acquire(nullptr), 1);
    const Pnm ref = Reference("test:0", host.settings);
    ASSERT_EQ(image.width, ref.width);
    ASSERT_EQ(image.height, ref.height);
    // One comparison covers the picture because 8-bit grey rows follow each other without padding
    // on both sides.
    EXPECT_EQ(0, std::memcmp(image.pixels, ref.data.data(), ref.data.size()));
}

TEST_F(SaneScanTest, CancelledScanAndClosedDialogGiveNothing)
{
    host.settings = Picture("Gray", "8");
    // This makes the device's read report the cancel, so it arrives in the middle of the transfer
    // and not from the dialog.
    host.settings.push_back({"read-return-value", "SANE_STATUS_CANCELLED"});
    CRasterImage image;
    {
        CTwain twain(&image);
        EXPECT_EQ(twain.Acquire(nullptr), 0);
        EXPECT_EQ(twain.GetState(), 1);
    }
    EXPECT_TRUE(ui.Messages().empty());

    host.settings = Picture("Gray", "8");
    host.pressScan = false;
    CTwain twain(&image);
    EXPECT_EQ(twain.Acquire(nullptr), 0);
    EXPECT_EQ(twain.GetState(), 1);
}

TEST_F(SaneScanTest, SelectedScannerIsRememberedAndUsed)
{
    host.chooseIndex = 1;
    {
        CTwain twain;
        EXPECT_TRUE(twain.SelectSource(nullptr));
        EXPECT_EQ(twain.GetState(), 1);
    }
    ASSERT_EQ(host.m_devices.size(), 2u);
    // The choice is kept by the host and not by the CTwain object, which is gone by now; the new
    // one below opens the same device.
    EXPECT_EQ(host.RememberedDevice(), "test:1");
    host.settings = Picture("Gray", "8");
    CRasterImage image;
    CTwain twain(&image);
    EXPECT_EQ(twain.Acquire(nullptr), 1);
    EXPECT_EQ(host.shownDevice, "test:1");
}

TEST_F(SaneScanTest, DialogModelKeepsValuesInsideTheDeviceRanges)
{
    struct ModelProbe : ScriptedHost {
        bool ShowSourceDialog(CScanSourceModel &model) override
        {
            // The base call stores the model, which GetMessage needs to press Close.
            ScriptedHost::ShowSourceDialog(model);
            offersArea = model.Offers("tl-x") && model.Offers("br-y");
            tooFine = model.SetValue("resolution", "5000");
            notAMode = model.SetValue("mode", "Infrared");
            depthFromMode = model.SetValue("mode", "Color") && model.Value("mode") == "Color";
            const ScanOption *res = model.Find("resolution");
            // SetValue refuses a value outside the range, while Snap brings it to the nearest
            // allowed one: 5000 becomes 1200.
            snapped = res ? CScanSourceModel::Snap(*res, 5000) : 0;
            return true;
        }
        // Each starts at the opposite of what the test expects, so a dialog that is never shown
        // fails the checks.
        bool offersArea = false, tooFine = true, notAMode = true, depthFromMode = false;
        double snapped = 0;
    } probe;
    probe.pressScan = false;
    // This replaces the fixture's host for the rest of the test; TearDown puts back the one from
    // before both.
    SetTwainHost(&probe);
    CTwain twain;
    EXPECT_EQ(twain.Acquire(nullptr), 0);
    EXPECT_TRUE(probe.offersArea);
    EXPECT_FALSE(probe.tooFine);
    EXPECT_FALSE(probe.notAMode);
    EXPECT_TRUE(probe.depthFromMode);
    EXPECT_EQ(probe.snapped, 1200);
}

// Credentials a network scanner asks for reach SANE's buffers and nothing
// else: not the messages, the status line or the settings.
TEST(SaneCredentials, AreHandedOverAndNotKept)
{
    struct AskingHost : CTwainHost {
        bool AskCredentials(const std::string &resource, std::string &user, std::string &password) override
        {
            seen = resource;
            user = "scanuser";
            password = "s3cret-pass";
            return true;
        }
        std::string seen;
    } host;
    CTwainHost *prev = SetTwainHost(&host);
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    char user[128], password[128];
    // The fill leaves no zero byte in the buffers, so the string comparisons also show that
    // SaneAuthorize ends what it writes.
    std::memset(user, 'x', sizeof user);
    std::memset(password, 'x', sizeof password);
    SaneAuthorize("net:host:dev", user, password, sizeof user);
    EXPECT_STREQ(user, "scanuser");
    EXPECT_STREQ(password, "s3cret-pass");
    EXPECT_EQ(host.seen, "net:host:dev");
    EXPECT_TRUE(ui.events.empty());
    EXPECT_TRUE(host.RememberedDevice().empty());

    // Refused: SANE gets empty strings, not what was in its buffers.
    SetTwainHost(nullptr);
    // Only the password needs filling again: user still holds "scanuser" from the first call,
    // which must be wiped as well.
    std::memset(password, 'x', sizeof password);
    SaneAuthorize("net:host:dev", user, password, sizeof user);
    EXPECT_STREQ(user, "");
    EXPECT_STREQ(password, "");
    SetTwainHost(prev);
}

} // namespace
