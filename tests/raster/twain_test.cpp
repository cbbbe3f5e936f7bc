// The scanning session against a fake data source manager: negotiation,
// the drop back to the starting state after a failing step, and the checks
// on what a device hands over.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ScanSource.h"
#include "platform/UiServices.h"
#include "raster/Twain.h"

namespace {

// What the fake manager offers and how it fails; reset by each test.
struct Fake {
    // Each capability: items of an enumeration, or one value, or a failure.
    struct Cap {
        std::vector<TW_UINT32> items; // enumeration when size != 1 or enumeration forced
        // Decides how MSG_GET answers: the first item as a TWON_ONEVALUE when true, otherwise an
        // enumeration of the items, even of a single one.
        bool oneValue = false;
        // The container then comes zero-filled under this type, for containers the session cannot
        // use.
        TW_UINT16 con = 0;           // another container type when not 0
        // Comes before con and oneValue, and touches MSG_GET only; MSG_SET follows setRc.
        TW_UINT16 failCc = 0;        // MSG_GET fails with this condition code
        TW_UINT16 setRc = TWRC_SUCCESS;
        // Stays -1 when no MSG_SET arrived. Recorded values are 16 bits wide, so -1 cannot be one
        // of them.
        long long setValue = -1;     // what MSG_SET carried
    };
    Cap xfercount, pixeltype, xfermech, bitdepth, compression;
    TW_UINT16 failOpenDsmCc = 0, failOpenDsCc = 0, failEnableCc = 0;
    TW_UINT16 enableRc = TWRC_SUCCESS;
    // The code of the last failure, held until DAT_STATUS fetches and clears it.
    TW_UINT16 cc = 0;
    bool managerOpen = false, sourceOpen = false, enabled = false;
    int pending = 0;
    std::string manufacturer = "Fake Scanners", product = "Fake One";
    // The scan: what comes when the source is enabled.
    bool scanOnEnable = true;
    TW_IMAGEINFO info{};
    std::vector<unsigned char> rows; // protocol rows
    int bytesPerRow = 0;
    int rowsPerBlock = 1;
    // Moves on with each block and goes back to 0 only when the whole Fake is reset, so a second
    // scan needs a new SetUp.
    int nextRow = 0;
    bool cancelScan = false;
    // Runs after a block has been filled in correctly, so a test changes just the field it wants
    // wrong.
    std::function<void(TW_IMAGEMEMXFER &)> spoilBlock;
    // Belongs to the fixture until DAT_IMAGENATIVEXFER hands it to the session.
    HGLOBAL dib = nullptr;
    int memoryBlocksAsked = 0;
};
// Entry is passed as a plain function pointer and has no argument for test state, so the state is
// global.
Fake g;

// Queues a request as the source would send it; the DAT_EVENT branch of Entry turns it back into a
// TWAIN message.
void Post(TW_UINT16 request)
{
    TW_WINMSG m{};
    m.message = TWAIN_SOURCE_MESSAGE;
    m.wParam = request;
    PostTwainMessage(m);
}

// Builds an enumeration with 16-bit items packed after the header. The memory starts zeroed, so
// the current and default index are 0, the first item. The receiver of the handle owns it.
TW_HANDLE Enum16(const std::vector<TW_UINT32> &items)
{
    TW_HANDLE h = GlobalAlloc(GHND, sizeof(TW_ENUMERATION) + 2 * items.size());
    auto *e = static_cast<TW_ENUMERATION *>(GlobalLock(h));
    e->ItemType = TWTY_UINT16;
    e->NumItems = static_cast<TW_UINT32>(items.size());
    for (size_t i = 0; i < items.size(); i++) {
        const TW_UINT16 v = static_cast<TW_UINT16>(items[i]);
        std::memcpy(e->ItemList + 2 * i, &v, 2);
    }
    return h;
}

// A failure takes two calls, as in TWAIN: the caller sees TWRC_FAILURE here and asks for the
// reason with DAT_STATUS.
TW_UINT16 Fail(TW_UINT16 cc)
{
    g.cc = cc;
    return TWRC_FAILURE;
}

// Answers MSG_SET by recording the value, and treats other messages as a MSG_GET that returns a
// new container.
TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY *cap)
{
    Fake::Cap *c = cap->Cap == CAP_XFERCOUNT     ? &g.xfercount
                   : cap->Cap == ICAP_PIXELTYPE  ? &g.pixeltype
                   : cap->Cap == ICAP_XFERMECH   ? &g.xfermech
                   : cap->Cap == ICAP_BITDEPTH   ? &g.bitdepth
                   : cap->Cap == ICAP_COMPRESSION ? &g.compression
                                                  : nullptr;
    if (!c)
        return Fail(TWCC_BADCAP);
    if (msg == MSG_SET) {
        auto *p = static_cast<unsigned char *>(GlobalLock(cap->hContainer));
        if (cap->ConType == TWON_ONEVALUE) {
            // Item is 32 bits wide, but the values negotiated here are 16-bit, so only the low
            // half counts.
            c->setValue = static_cast<TW_ONEVALUE *>(static_cast<void *>(p))->Item & 0xFFFF;
        } else if (cap->ConType == TWON_ENUMERATION) {
            auto *e = static_cast<TW_ENUMERATION *>(static_cast<void *>(p));
            TW_UINT16 v;
            // The chosen value is the one at CurrentIndex: with items 8 and 16 and index 1, bytes
            // 2 and 3 give 16.
            std::memcpy(&v, e->ItemList + 2 * e->CurrentIndex, 2);
            c->setValue = v;
        }
        // The value was recorded above, so a test sees what was asked for even when the answer is
        // a refusal or CHECKSTATUS.
        return c->setRc == TWRC_FAILURE ? Fail(TWCC_BADVALUE) : c->setRc;
    }
    if (c->failCc)
        return Fail(c->failCc);
    if (c->con) {
        cap->ConType = c->con;
        cap->hContainer = GlobalAlloc(GHND, 64);
    } else if (c->oneValue) {
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
        auto *v = static_cast<TW_ONEVALUE *>(GlobalLock(cap->hContainer));
        v->ItemType = TWTY_UINT16;
        v->Item = c->items.empty() ? 0 : c->items[0];
    } else {
        cap->ConType = TWON_ENUMERATION;
        cap->hContainer = Enum16(c->items);
    }
    return TWRC_SUCCESS;
}

// Stands in for the data source manager's single entry point. Calls without a destination are for
// the manager itself, the others for the open source; what matches no branch fails with
// TWCC_BADPROTOCOL.
TW_UINT16 Entry(pTW_IDENTITY, pTW_IDENTITY dest, TW_UINT32, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    // Handled before the destination is looked at, since the status may be asked of the manager or
    // of the source.
    if (dat == DAT_STATUS) {
        static_cast<TW_STATUS *>(data)->ConditionCode = g.cc;
        g.cc = 0;
        return TWRC_SUCCESS;
    }
    if (!dest) {
        if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
            if (g.failOpenDsmCc)
                return Fail(g.failOpenDsmCc);
            g.managerOpen = true;
            return TWRC_SUCCESS;
        }
        if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) {
            // Closing out of order is refused here and at MSG_CLOSEDS, so a session that skips a
            // step on its way down leaves a flag set for the test to find.
            if (g.sourceOpen)
                return Fail(TWCC_SEQERROR);
            g.managerOpen = false;
            return TWRC_SUCCESS;
        }
        auto *id = static_cast<TW_IDENTITY *>(data);
        if (msg == MSG_OPENDS) {
            if (g.failOpenDsCc)
                return Fail(g.failOpenDsCc);
            // An empty identity asks for the default source. Values left from an earlier session
            // would ask for a particular one.
            EXPECT_EQ(id->Id, 0u);
            EXPECT_EQ(id->ProductName[0], 0);
            id->Id = 7;
            std::strcpy(id->Manufacturer, g.manufacturer.c_str());
            std::strcpy(id->ProductName, g.product.c_str());
            g.sourceOpen = true;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDS) {
            if (g.enabled)
                return Fail(TWCC_SEQERROR);
            g.sourceOpen = false;
            return TWRC_SUCCESS;
        }
        // The identity stays as the caller passed it.
        if (msg == MSG_GETDEFAULT || msg == MSG_USERSELECT)
            return TWRC_SUCCESS;
        return Fail(TWCC_BADPROTOCOL);
    }
    if (dat == DAT_CAPABILITY)
        return Capability(msg, static_cast<TW_CAPABILITY *>(data));
    if (dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS) {
        if (g.failEnableCc)
            return Fail(g.failEnableCc);
        g.enabled = true;
        // Both requests are queued before the call returns, transfer first, so the session's
        // message loop meets the finished scan before the closing of the dialog.
        if (g.scanOnEnable) {
            g.pending = 1;
            Post(MSG_XFERREADY);
        }
        Post(MSG_CLOSEDSREQ); // the person closes the dialog after that
        return g.enableRc;
    }
    if (dat == DAT_USERINTERFACE && msg == MSG_DISABLEDS) {
        g.enabled = false;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_EVENT) {
        auto *ev = static_cast<TW_EVENT *>(data);
        auto *m = static_cast<TW_WINMSG *>(ev->pEvent);
        // Ordinary window messages are not the source's and go back to the session's own handling.
        if (m->message != TWAIN_SOURCE_MESSAGE)
            return TWRC_NOTDSEVENT;
        ev->TWMessage = static_cast<TW_UINT16>(m->wParam);
        return TWRC_DSEVENT;
    }
    if (dat == DAT_PENDINGXFERS) {
        g.pending = 0;
        // Zero left tells the session that no further image follows, so it does not start another
        // transfer.
        static_cast<TW_PENDINGXFERS *>(data)->Count = 0;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IMAGEINFO) {
        *static_cast<TW_IMAGEINFO *>(data) = g.info;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_SETUPMEMXFER) {
        auto *s = static_cast<TW_SETUPMEMXFER *>(data);
        // One row is the least a buffer may hold; the preferred size holds a whole block, which is
        // what the transfer below copies.
        s->MinBufSize = static_cast<TW_UINT32>(g.bytesPerRow);
        s->MaxBufSize = TWON_DONTCARE32;
        s->Preferred = static_cast<TW_UINT32>(g.bytesPerRow * g.rowsPerBlock);
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IMAGEMEMXFER) {
        // Counted before the cancel check, so it tells how often a transfer was asked for, not how
        // many blocks arrived.
        g.memoryBlocksAsked++;
        if (g.cancelScan)
            return TWRC_CANCEL;
        auto *x = static_cast<TW_IMAGEMEMXFER *>(data);
        // The last block may be short: 7 rows at 2 a block come as 2, 2, 2 and 1.
        const int rows = std::min(g.rowsPerBlock, g.info.ImageLength - g.nextRow);
        std::memcpy(x->Memory.TheMem, g.rows.data() + g.nextRow * g.bytesPerRow, rows * g.bytesPerRow);
        x->Compression = TWCP_NONE;
        x->BytesPerRow = g.bytesPerRow;
        x->Columns = g.info.ImageWidth;
        x->Rows = rows;
        x->XOffset = 0;
        x->YOffset = g.nextRow;
        x->BytesWritten = rows * g.bytesPerRow;
        if (g.spoilBlock)
            g.spoilBlock(*x);
        // Uses the fake's own row count and not x->Rows, so the scan still reaches its end when a
        // test has spoiled that field.
        g.nextRow += rows;
        return g.nextRow >= g.info.ImageLength ? TWRC_XFERDONE : TWRC_SUCCESS;
    }
    if (dat == DAT_IMAGENATIVEXFER) {
        *static_cast<TW_HANDLE *>(data) = g.dib;
        // The session owns the bitmap now; clearing the handle keeps TearDown from freeing it a
        // second time.
        g.dib = nullptr;
        return TWRC_XFERDONE;
    }
    return Fail(TWCC_BADPROTOCOL);
}

class TwainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests with several cases call SetUp again for each one, so everything a case can change
        // in the fake must be reset here.
        g = Fake();
        g.xfermech.items = {TWSX_NATIVE, TWSX_MEMORY};
        g.pixeltype.items = {TWPT_GRAY, TWPT_RGB};
        g.bitdepth.items = {8};
        g.compression.items = {TWCP_NONE};
        g.compression.oneValue = true;
        g.xfercount.items = {1};
        g.xfercount.oneValue = true;
        ClearTwainMessages();
        // A remembered answer from an earlier test would keep the session from looking for the
        // fake manager.
        CTwain::ForgetAvailability();
        SetTwainManagerOverride(&Entry);
    }
    void TearDown() override
    {
        SetTwainManagerOverride(nullptr);
        CTwain::ForgetAvailability();
        ClearTwainMessages();
        // Only a bitmap the session never fetched is still here.
        if (g.dib)
            GlobalFree(g.dib);
    }
    // A grey or colour image of w x h at 8 bits a sample, value = f(x, y, sample).
    void Image(int w, int h, int samples, int bits = 8)
    {
        g.info = TW_IMAGEINFO{};
        g.info.ImageWidth = w;
        g.info.ImageLength = h;
        g.info.SamplesPerPixel = static_cast<TW_INT16>(samples);
        g.info.BitsPerPixel = static_cast<TW_INT16>(samples * bits);
        // A TW_FIX32 is a whole part and a fraction in 65536ths: 0x8000 is one half, so this is
        // 300.5.
        g.info.XResolution = {300, 0x8000};
        g.info.YResolution = {150, 0};
        // For 5 colour pixels at 8 bits this is (120 + 7) / 8 = 15 bytes, plus 3 of slack: 18. A
        // reader that steps by pixel bytes instead of BytesPerRow goes wrong from the second row.
        g.bytesPerRow = (w * samples * bits + 7) / 8 + 3; // rows with slack, as devices send them
        g.rows.assign(static_cast<size_t>(g.bytesPerRow) * h, 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w * samples; x++) {
                unsigned char *p = &g.rows[static_cast<size_t>(y * g.bytesPerRow)];
                if (bits == 8)
                    p[x] = static_cast<unsigned char>(x * 7 + y * 13);
                else {
                    // The value differs in both bytes between samples, so swapped or dropped bytes
                    // show up.
                    const uint16_t v = static_cast<uint16_t>(x * 1000 + y * 300 + 5);
                    std::memcpy(p + 2 * x, &v, 2);
                }
            }
    }
    RecordingUiServices ui;
    ScopedUi scoped{ui};
};

TEST_F(TwainTest, NegotiationTable)
{
    struct Case {
        const char *what;
        std::function<void()> setup;
        // The table supplies no bitmap, so the cases that end in a native transfer receive a null
        // handle and expect 0 although their negotiation went well.
        int acquired;
        // The values the session must have set; -1 means it must not have set one, because it
        // stopped earlier or left the source's own setting alone.
        long long mech, depth;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"memory and native offered: memory", [] {}, 1, TWSX_MEMORY, 8, nullptr},
        {"native only", [] { g.xfermech.items = {TWSX_NATIVE}; }, 0, TWSX_NATIVE, 8, nullptr},
        {"file only is refused",
         [] {
             g.xfermech.items = {TWSX_FILE};
             g.xfermech.oneValue = true;
         },
         0, -1, -1, "TWAIN Non-Compliance: Source Doesn't Support Native or Memory Transfer\nCannot Use!"},
        {"file in an enumeration is refused", [] { g.xfermech.items = {TWSX_FILE}; }, 0, -1, -1,
         "TWAIN Non-Compliance: Source Doesn't Support Native or Memory Transfer\nCannot Use!"},
        {"depths 1, 8, 24: 8", [] { g.bitdepth.items = {1, 8, 24}; }, 1, TWSX_MEMORY, 8, nullptr},
        {"depths 8, 16: 8, the depth the image commands work on", [] { g.bitdepth.items = {8, 16}; }, 1, TWSX_MEMORY, 8,
         nullptr},
        {"one depth is left alone",
         [] {
             // As a single value there is nothing to choose from, hence the expected depth of -1:
             // no MSG_SET.
             g.bitdepth.items = {8};
             g.bitdepth.oneValue = true;
         },
         1, TWSX_MEMORY, -1, nullptr},
        {"the count comes back as CHECKSTATUS: read back",
         [] { g.xfercount.setRc = TWRC_CHECKSTATUS; }, 1, TWSX_MEMORY, 8, nullptr},
        {"count read back fails",
         [] {
             // CHECKSTATUS means the source changed the value, so the session reads it back, and
             // it is that MSG_GET which fails.
             g.xfercount.setRc = TWRC_CHECKSTATUS;
             g.xfercount.failCc = TWCC_BUMMER;
         },
         0, -1, -1, "TWAIN Error: Unable to Get Capability\nFailure due to unknown causes."},
        {"pixel type BADCAP goes on", [] { g.pixeltype.failCc = TWCC_BADCAP; }, 1, TWSX_MEMORY, 8,
         "TWAIN Non-Compliance: Source Doesn't Support ICAP_PIXELTYPE"},
        {"pixel type in a range", [] { g.pixeltype.con = TWON_RANGE; }, 0, -1, -1,
         "Error: Negotiate Pixel Type - Invalid Container Type"},
        {"pixel type CHECKSTATUS warns", [] { g.pixeltype.setRc = TWRC_CHECKSTATUS; }, 1, TWSX_MEMORY, 8,
         "TWAIN Warning: ICAP_PIXELTYPE returned CheckStatus during Negotiations"},
        {"pixel type refused", [] { g.pixeltype.setRc = TWRC_FAILURE; }, 0, -1, -1,
         "TWAIN Error: Unable to Set Capability\nData parameter out of range."},
        {"mechanism BADCAP: native", [] { g.xfermech.failCc = TWCC_BADCAP; }, 0, -1, 8,
         "TWAIN Non-Compliance: Source Doesn't Support ICAP_XFERMECH"},
        {"bit depth CHECKSTATUS warns",
         [] {
             g.bitdepth.items = {8, 16};
             g.bitdepth.setRc = TWRC_CHECKSTATUS;
         },
         1, TWSX_MEMORY, 8, "TWAIN Warning: ICAP_BITDEPTH returned CheckStatus during Negotiations"},
        {"16 bits only when nothing up to 8 is offered", [] { g.bitdepth.items = {16, 24}; }, 1, TWSX_MEMORY, 16,
         nullptr},
        {"bit depth BADCAP goes on quietly", [] { g.bitdepth.failCc = TWCC_BADCAP; }, 1, TWSX_MEMORY, -1,
         nullptr},
        {"compression BADCAP succeeds", [] { g.compression.failCc = TWCC_BADCAP; }, 1, TWSX_MEMORY, 8,
         "TWAIN Non-Compliance: Source Doesn't Support ICAP_COMPRESSION"},
        {"compressed only",
         [] {
             // SetUp makes compression a single value; the flag goes off so that the list arrives
             // as an enumeration without TWCP_NONE.
             g.compression.oneValue = false;
             g.compression.items = {5};
         },
         0, TWSX_MEMORY, 8, "This Scanner does not support Uncompressed Data Transfer - Exiting"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the fake for this case and must come before setup and Image, whose changes it
        // would wipe out.
        SetUp();
        // The recorder belongs to the fixture and SetUp leaves it alone, so the previous case's
        // messages are cleared by hand.
        ui.events.clear();
        c.setup();
        Image(4, 3, 1);
        CRasterImage image;
        {
            CTwain twain(&image);
            EXPECT_EQ(twain.Acquire(nullptr), c.acquired);
            // Checked while the object is alive: Acquire itself must have gone back to state 1,
            // not the destructor.
            EXPECT_EQ(twain.GetState(), 1);
        }
        EXPECT_FALSE(g.managerOpen);
        EXPECT_FALSE(g.sourceOpen);
        EXPECT_FALSE(g.enabled);
        EXPECT_EQ(g.xfermech.setValue, c.mech);
        EXPECT_EQ(g.bitdepth.setValue, c.depth);
        if (c.message) {
            EXPECT_TRUE(ui.Saw(c.message)) << (ui.Messages().empty() ? "" : ui.Messages().front());
        } else if (c.acquired) {
            // A case that fails without a listed message is left unchecked here; silence is
            // required only where the scan succeeded.
            EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
        }
    }
}

TEST_F(TwainTest, FailingStepsReportAndDropBack)
{
    struct Case {
        const char *what;
        std::function<void()> setup;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"manager refuses to open", [] { g.failOpenDsmCc = TWCC_LOWMEMORY; },
         "TWAIN Error: Unable to Open Source Manager (libsane.so.1)\nNot enough memory to perform operation."},
        {"no source", [] { g.failOpenDsCc = TWCC_NODS; },
         "TWAIN Error: Unable to Open Data Source\nNo supported Data Source found."},
        {"source refuses to enable", [] { g.failEnableCc = TWCC_SEQERROR; },
         "TWAIN Error: Unable to Enable Data Source\nSequence Error."},
        {"unknown condition code", [] { g.failOpenDsCc = 40; },
         "TWAIN Error: Unable to Open Data Source\nUnknown Error Condition"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ui.events.clear();
        c.setup();
        CRasterImage image;
        CTwain twain(&image);
        EXPECT_EQ(twain.Acquire(nullptr), 0);
        EXPECT_EQ(twain.GetState(), 1);
        EXPECT_FALSE(g.managerOpen);
        EXPECT_FALSE(g.sourceOpen);
        // Just one message: dropping back after the failed step must not report further errors. It
        // also guards the index below.
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0], c.message);
    }
}

TEST_F(TwainTest, EnableAnsweredWithCheckStatusCountsAsEnabled)
{
    // The source answers that it could not follow the request exactly, but it is enabled and its
    // messages are already queued.
    g.enableRc = TWRC_CHECKSTATUS;
    Image(4, 2, 1);
    CRasterImage image;
    CTwain twain(&image);
    EXPECT_EQ(twain.Acquire(nullptr), 1);
}

TEST_F(TwainTest, ColourInMemoryBlocksBecomesThreePlanes)
{
    Image(5, 7, 3);
    g.rowsPerBlock = 2; // four blocks, the last one short
    CRasterImage image;
    CTwain twain(&image);
    ASSERT_EQ(twain.Acquire(nullptr), 1);
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 7);
    EXPECT_EQ(image.planes, 3);
    EXPECT_EQ(image.bitsPerSample, 8);
    EXPECT_EQ(image.kind, RI_KIND_RGB);
    EXPECT_EQ(image.resolutionUnit, 2);
    EXPECT_EQ(image.xResolution, 300.0f); // 300.5 dpi: the fraction is dropped
    EXPECT_EQ(image.yResolution, 150.0f);
    // The source sends samples interleaved, so plane p of column x was sample 3 * x + p of its
    // row: x = 1, y = 2, p = 2 was sent as 5 * 7 + 2 * 13 = 61.
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 5; x++)
            for (int p = 0; p < 3; p++)
                ASSERT_EQ(image.GetPlanePixel8(x, y, p), static_cast<unsigned char>((3 * x + p) * 7 + y * 13));
    EXPECT_EQ(twain.GetState(), 1);
}

// 16-bit grey goes to the 16-bit record; 16-bit colour is reduced to 8 bits.
TEST_F(TwainTest, SixteenBitSamples)
{
    for (int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        SetUp();
        Image(3, 4, samples, 16);
        CRasterImage image;
        CTwain twain(&image);
        ASSERT_EQ(twain.Acquire(nullptr), 1);
        ASSERT_EQ(image.bitsPerSample, samples == 1 ? 16 : 8);
        ASSERT_EQ(image.planes, samples);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 3; x++)
                for (int p = 0; p < samples; p++) {
                    // Colour keeps the high byte: for x = 2, y = 3, p = 1 the source sends 7 *
                    // 1000 + 900 + 5 = 7905, and 7905 >> 8 is 30. The two bytes read into v count
                    // only for grey.
                    const int sent = (samples * x + p) * 1000 + y * 300 + 5;
                    uint16_t v;
                    std::memcpy(&v, image.pixels + 2 * (y * 3 + x), 2);
                    ASSERT_EQ(samples == 1 ? v : image.GetPlanePixel8(x, y, p), samples == 1 ? sent : sent >> 8);
                }
    }
}

TEST_F(TwainTest, BlocksOutsideTheImageOrBufferAreRefused)
{
    // Each entry breaks one field of a block for a 4 x 4 grey image sent one row at a time, 7
    // bytes a row. Offset 2 with 4 columns ends at 6, past the width; 3 bytes a row cannot hold 4
    // pixels. 0xFFFFFFF0 is -16 as a signed number and would pass a bounds check done in signed
    // arithmetic.
    const std::vector<std::pair<const char *, std::function<void(TW_IMAGEMEMXFER &)>>> spoilers = {
        {"rows past the image", [](TW_IMAGEMEMXFER &x) { x.YOffset = 4; }},
        {"columns past the image", [](TW_IMAGEMEMXFER &x) { x.XOffset = 2; }},
        {"row shorter than its pixels", [](TW_IMAGEMEMXFER &x) { x.BytesPerRow = 3; }},
        {"more bytes than the buffer", [](TW_IMAGEMEMXFER &x) { x.BytesWritten = 1u << 30; }},
        {"rows beyond the buffer", [](TW_IMAGEMEMXFER &x) { x.Rows = 1000; }},
        {"huge offsets", [](TW_IMAGEMEMXFER &x) { x.XOffset = 0xFFFFFFF0u; }},
    };
    for (const auto &[what, spoil] : spoilers) {
        SCOPED_TRACE(what);
        SetUp();
        ui.events.clear();
        Image(4, 4, 1);
        g.spoilBlock = spoil;
        CRasterImage image;
        CTwain twain(&image);
        EXPECT_EQ(twain.Acquire(nullptr), 0);
        EXPECT_EQ(twain.GetState(), 1);
        EXPECT_FALSE(ui.Messages().empty());
    }
}

TEST_F(TwainTest, NothingStoredIsNothingAcquired)
{
    Image(4, 4, 1);
    // The fake still counts its rows and ends with TWRC_XFERDONE, so the transfer looks complete
    // though no row was delivered; Acquire must not take that for an image.
    g.spoilBlock = [](TW_IMAGEMEMXFER &x) { x.Rows = 0; };
    CRasterImage image;
    CTwain twain(&image);
    EXPECT_EQ(twain.Acquire(nullptr), 0);
}

TEST_F(TwainTest, TooLargeImageIsNotTransferredAndTheDialogStays)
{
    Image(4, 4, 1);
    // Changes only what the source announces: 20000 x 10000 pixels at 2 bytes are 400,000,000
    // bytes.
    g.info.ImageWidth = 20000;
    g.info.ImageLength = 10000;
    g.info.BitsPerPixel = 16;
    CRasterImage image;
    CTwain twain(&image);
    EXPECT_EQ(twain.Acquire(nullptr), 0);
    EXPECT_EQ(image.pixels, nullptr);
    // No transfer was asked for; the session ended at the dialog's own close.
    EXPECT_EQ(g.memoryBlocksAsked, 0);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(TwainTest, ClosingTheDialogOrCancellingGivesNothing)
{
    // The source then sends only its close request, with no image ready.
    g.scanOnEnable = false;
    CRasterImage image;
    {
        CTwain twain(&image);
        EXPECT_EQ(twain.Acquire(nullptr), 0);
    }
    SetUp();
    Image(4, 4, 1);
    // The first request for a block answers TWRC_CANCEL. Like closing the dialog, that is the
    // person's choice and brings no message.
    g.cancelScan = true;
    CTwain twain(&image);
    EXPECT_EQ(twain.Acquire(nullptr), 0);
    EXPECT_EQ(twain.GetState(), 1);
    EXPECT_TRUE(ui.Messages().empty());
}

// A bottom-up bitmap of w x h: 24-bit pixels blue, green, red; 8-bit values.
HGLOBAL MakeDib(int w, int h, int bits, size_t cut = 0)
{
    // Bitmap rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes.
    const int stride = (w * bits + 31) / 32 * 4;
    // Up to 8 bits a pixel, a colour table of 4-byte entries stands between header and pixels: 256
    // entries, or 1024 bytes, at 8 bits. It stays zero here.
    const int colours = bits <= 8 ? 1 << bits : 0;
    const size_t size = 40 + colours * 4 + static_cast<size_t>(stride) * h;
    HGLOBAL hd = GlobalAlloc(GHND, size - cut);
    auto *p = static_cast<unsigned char *>(GlobalLock(hd));
    TW_BITMAPINFOHEADER bih{};
    bih.biSize = 40;
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = static_cast<TW_UINT16>(bits);
    std::memcpy(p, &bih, 40);
    // The loop below writes full rows and would run past the end of a shortened block.
    if (cut)
        return hd;
    unsigned char *px = p + 40 + colours * 4;
    for (int r = 0; r < h; r++) // r: image row; bitmap row h-1-r
        for (int x = 0; x < w; x++) {
            // Image row 0 is the last one in memory: with 2 rows of 16 bytes it starts at byte 16
            // of the pixels.
            unsigned char *q = px + (h - 1 - r) * stride;
            if (bits == 24) {
                q[3 * x + 0] = static_cast<unsigned char>(10 + x); // blue
                q[3 * x + 1] = static_cast<unsigned char>(20 + r); // green
                q[3 * x + 2] = static_cast<unsigned char>(30 + x + r); // red
            } else {
                q[x] = static_cast<unsigned char>(x * 10 + r);
            }
        }
    GlobalUnlock(hd);
    return hd;
}

TEST_F(TwainTest, NativeBitmapRowsAndColours)
{
    g.xfermech.items = {TWSX_NATIVE};
    // Sets what DAT_IMAGEINFO announces; the pixels themselves come from the bitmap made next, so
    // the two sizes must agree.
    Image(5, 2, 3);
    g.dib = MakeDib(5, 2, 24);
    CRasterImage image;
    CTwain twain(&image);
    ASSERT_EQ(twain.Acquire(nullptr), 1);
    EXPECT_EQ(image.width, 8); // rounded up to a multiple of 4
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.planes, 3);
    for (int r = 0; r < 2; r++) {
        for (int x = 0; x < 5; x++) {
            // The planes are red, green, blue, the reverse of the bytes in the bitmap, and row 0
            // is the top one again.
            EXPECT_EQ(image.GetPlanePixel8(x, r, 0), 30 + x + r);
            EXPECT_EQ(image.GetPlanePixel8(x, r, 1), 20 + r);
            EXPECT_EQ(image.GetPlanePixel8(x, r, 2), 10 + x);
        }
        // The columns added by the rounding are filled with 255 and not left at zero.
        for (int x = 5; x < 8; x++)
            EXPECT_EQ(image.GetPlanePixel8(x, r, 0), 255);
    }

    SetUp();
    // SetUp offered both mechanisms again, and the session would choose memory over native.
    g.xfermech.items = {TWSX_NATIVE};
    Image(6, 3, 1);
    g.dib = MakeDib(6, 3, 8);
    CRasterImage grey;
    CTwain twain8(&grey);
    ASSERT_EQ(twain8.Acquire(nullptr), 1);
    EXPECT_EQ(grey.width, 8);
    // The values expected are the pixel bytes themselves, although the bitmap's colour table is
    // all zero.
    for (int r = 0; r < 3; r++)
        for (int x = 0; x < 6; x++)
            ASSERT_EQ(grey.GetPixel8(x, r), x * 10 + r);
}

TEST_F(TwainTest, NativeBitmapShorterThanItsHeaderSaysIsRefused)
{
    g.xfermech.items = {TWSX_NATIVE};
    Image(64, 64, 3);
    // The header calls for 40 + 192 * 64 = 12328 bytes and the block holds 12228, so the size must
    // be checked against the memory before rows are copied.
    g.dib = MakeDib(64, 64, 24, 100);
    CRasterImage image;
    CTwain twain(&image);
    EXPECT_EQ(twain.Acquire(nullptr), 0);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(TwainTest, QuirkColumnsComeFromBytesPerRow)
{
    // That one scanner reports its columns wrongly: its row bytes count.
    g.manufacturer = "Agfa";
    g.product = "FotoLook 16 v2.08";
    Image(4, 2, 1);
    g.spoilBlock = [](TW_IMAGEMEMXFER &x) {
        // Taken at its word, 99 columns would lie outside the 4-pixel image and the block would be
        // refused; the 4 bytes a row give the true width.
        x.Columns = 99;
        x.BytesPerRow = 4;
    };
    CRasterImage image;
    CTwain twain(&image);
    EXPECT_EQ(twain.Acquire(nullptr), 1);
}

TEST_F(TwainTest, AvailabilityIsDecidedOnce)
{
    // With neither an override nor a library that can be loaded, the first question is answered
    // with no, and that answer is remembered.
    SetTwainManagerOverride(nullptr);
    SetSaneLibraryName("libzel-no-such-scanner-library.so.9");
    {
        CTwain twain;
        EXPECT_FALSE(twain.IsAvailable());
    }
    // A manager appearing later is not looked for again.
    SetTwainManagerOverride(&Entry);
    {
        CTwain twain;
        EXPECT_FALSE(twain.IsAvailable());
        EXPECT_EQ(twain.GetState(), 1);
    }
    // The name outlives the test and TearDown does not restore it, so it is put back here for the
    // tests after this one.
    SetSaneLibraryName("libsane.so.1");
    // Only forgetting the answer makes the next object look again, and it then finds the override
    // set above.
    CTwain::ForgetAvailability();
    CTwain twain;
    EXPECT_TRUE(twain.IsAvailable());
}

TEST_F(TwainTest, WithoutAManagerTheScanReportsLoading)
{
    SetTwainManagerOverride(nullptr);
    SetSaneLibraryName("libzel-no-such-scanner-library.so.9");
    CRasterImage image;
    {
        CTwain twain(&image);
        EXPECT_EQ(twain.Acquire(nullptr), 0);
        EXPECT_EQ(twain.GetState(), 1);
    }
    // Restored before the checks, since a failing ASSERT leaves the test at once.
    SetSaneLibraryName("libsane.so.1");
    ASSERT_EQ(ui.Messages().size(), 1u);
    // rfind from position 0 asks whether the text starts with this line; the reason after the line
    // break is left uncompared.
    EXPECT_EQ(ui.Messages()[0].rfind("TWAIN Error: Unable to Load Source Manager (libsane.so.1)\n", 0), 0u);
}

} // namespace
