/*
 * Drives a scanner through the numbered states of TWAIN and stores the image it sends in a
 * CRasterImage. Acquire climbs from the loaded manager (2) through the open manager (3) and open
 * source (4) to the enabled source (5), then feeds it window messages until a transfer becomes
 * ready (6) and runs (7). Protocol calls pass through Call, whose TrackState moves m_state, so the
 * methods judge success by the state they reached. A ready transfer goes from ProcessEvent to
 * TransferReady, which picks MemoryTransfer or NativeTransfer; both prepare the record with
 * BeginImage before storing rows. DropToState walks back down one step at a time, since TWAIN
 * accepts an operation only in its proper state.
 */
#include "raster/Twain.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "platform/AsciiText.h"

// The sum is 4 bytes of Id, 42 of version, 2 + 2 of protocol numbers, 4 of groups and three
// strings of 34. It holds only with 2-byte packing: natural alignment would push SupportedGroups
// from offset 50 to 52 and shift the strings behind it.
static_assert(sizeof(TW_IDENTITY) == 156, "an identity is laid out as the protocol gives it");

namespace {

// Shared by every session: the manager's entry point, whether the manager
// can be loaded at all (0 not tried, 1 yes, -1 no), the source spoken to.
DSMENTRYPROC s_entry = nullptr;
int s_available = 0;
TW_IDENTITY s_source{};
// Counts the sessions that hold the manager; the one that brings it to 0 unloads the library and
// clears s_entry.
int s_managerHolders = 0;

// Images whose samples would exceed this are not transferred.
constexpr int64_t kMaxTransferSamples = int64_t(1) << 27;

// Indexed by the number passed to ReportError, 0 to 17, so an entry inserted in the middle would
// change the text of the calls behind it.
const char *const kOperations[] = {
    "Load Source Manager", "Open Source Manager",    "Select Data Source",   "Open Data Source",
    "Get Status",          "Get Capability",         "Set Capability",       "Enable Data Source",
    "Process Event",       "Read Image Information", "Setup Memory Transfer", "Perform Native Transfer",
    "Perform Memory Transfer", "End Transfer",       "Cancel Transfer",      "Disable Data Source",
    "Close Data Source",   "Close Source Manager",
};

// Indexed by TWAIN condition code. The last entry, 13, also serves higher codes, because
// ReportError clamps to it.
const char *const kConditions[] = {
    "but cc == TWCC_SUCCESS: Bug!!!",
    "Failure due to unknown causes.",
    "Not enough memory to perform operation.",
    "No supported Data Source found.",
    "Data Source can't support another connection.",
    "Internal Data Source Error.",
    "Unsupported Capability.",
    "Invalid Condition Code.",
    "Invalid Condition Code.",
    "Unrecognized Triplet.",
    "Data parameter out of range.",
    "Sequence Error.",
    "Invalid Data Source specified.",
    "Unknown Error Condition",
};

// The library the manager stands on, named where loading it failed.
const char kManagerLibrary[] = "libsane.so.1";

void Say(const std::string &text)
{
    Ui().Message(text, MsgIcon::None, "");
}

// Id starts at 0 because the manager assigns the real one when it is opened. It writes it into
// m_app, which Call passes by address, so later calls carry it.
TW_IDENTITY ApplicationIdentity()
{
    TW_IDENTITY id{};
    id.Id = 0;
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = TWLG_ENGLISH_USA;
    id.Version.Country = TWCY_USA;
    std::strcpy(id.Version.Info, "1.0");
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 8;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strcpy(id.Manufacturer, "Tovi Software Corp.");
    std::strcpy(id.ProductFamily, "Zel");
    std::strcpy(id.ProductName, "Zel");
    return id;
}

// The length is bounded by the field size, so a fixed-size name that fills its field without a
// terminator is not read past its end.
std::string Upper(const char *text, size_t size)
{
    return AsciiUpper(std::string(text, strnlen(text, size)));
}

// A container the source handed back, read with its size checked. Owns
// the handle and frees it.
class Container {
public:
    // Keeps a reference, not a copy. The callers build the Container before the MSG_GET that fills
    // hContainer, and the destructor still frees what arrived; cap must therefore be declared
    // first and outlive it.
    explicit Container(TW_CAPABILITY &cap) : m_cap(cap) {}
    ~Container()
    {
        if (m_cap.hContainer)
            GlobalFree(m_cap.hContainer);
        m_cap.hContainer = nullptr;
    }
    // A copy would free the same handle a second time.
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;

    bool IsOneValue() const { return m_cap.ConType == TWON_ONEVALUE && Size() >= sizeof(TW_ONEVALUE); }
    bool IsEnumeration() const
    {
        if (m_cap.ConType != TWON_ENUMERATION || Size() < sizeof(TW_ENUMERATION))
            return false;
        const auto *e = static_cast<const TW_ENUMERATION *>(Data());
        // An item type of unknown size gives 0 and the container is refused, as its list could not
        // be measured.
        const unsigned item = TwainItemSize(e->ItemType);
        // The product is taken in 64 bits: 0x80000000 items of 2 bytes would wrap to 0 in 32 bits
        // and pass as an empty list.
        return item != 0 &&
               offsetof(TW_ENUMERATION, ItemList) + static_cast<uint64_t>(e->NumItems) * item <= Size();
    }
    // Call only after IsOneValue has returned true. Item is a 32-bit field, and for narrower types
    // the upper bytes may hold leftovers: 0xABCD0002 as a 16-bit item gives 2.
    TW_UINT32 OneValue() const
    {
        const auto *v = static_cast<const TW_ONEVALUE *>(Data());
        const unsigned item = TwainItemSize(v->ItemType);
        return item == 2 ? (v->Item & 0xFFFFu) : item == 1 ? (v->Item & 0xFFu) : v->Item;
    }
    // Points into the source's own block, so a CurrentIndex written through it travels back when
    // the same capability is sent with MSG_SET.
    TW_ENUMERATION *Enumeration() const { return static_cast<TW_ENUMERATION *>(Data()); }
    // Call only after IsEnumeration, which has checked that NumItems items lie inside the block.
    std::vector<TW_UINT32> Items() const
    {
        std::vector<TW_UINT32> out;
        const TW_ENUMERATION *e = Enumeration();
        const unsigned item = TwainItemSize(e->ItemType);
        for (TW_UINT32 i = 0; i < e->NumItems; i++) {
            TW_UINT32 v = 0;
            std::memcpy(&v, e->ItemList + static_cast<size_t>(i) * item, item);
            // Sign-extends 16-bit signed items, so -1 becomes 0xFFFFFFFF and not 65535; narrower
            // items of other types are zero-extended.
            if (item == 2 && (e->ItemType == TWTY_INT16))
                v = static_cast<TW_UINT32>(static_cast<int32_t>(static_cast<int16_t>(v)));
            out.push_back(v);
        }
        return out;
    }

private:
    size_t Size() const { return GlobalSize(m_cap.hContainer); }
    void *Data() const { return GlobalLock(m_cap.hContainer); }
    TW_CAPABILITY &m_cap;
};

} // namespace

// A null image is accepted here; BeginImage then refuses, and the scan stores nothing.
CTwain::CTwain(CRasterImage *image) : m_app(ApplicationIdentity()), m_image(image)
{
    m_ui.ShowUI = 1;
    m_ui.ModalUI = 0;
}

// The order matters: UnloadSourceManager acts only in state 2, which is reached by closing the
// source and then the manager.
CTwain::~CTwain()
{
    CloseSourceManager(m_owner);
    UnloadSourceManager();
}

// A failed load is remembered as -1 and IsAvailable does not try again; this makes its next call
// attempt the load anew. While the manager is loaded, s_entry answers before this value is looked
// at.
void CTwain::ForgetAvailability()
{
    s_available = 0;
}

// --- The manager ---

bool CTwain::LoadSourceManager()
{
    // From state 2 on this session is already counted as a holder; going on would count it twice.
    if (m_state >= 2)
        return true;
    // A second session reuses the entry point the first one loaded and only adds itself to the
    // count.
    DSMENTRYPROC entry = s_entry ? s_entry : LoadTwainManager();
    if (!entry) {
        s_available = -1;
        return false;
    }
    s_entry = entry;
    s_available = 1;
    s_managerHolders++;
    m_holdsManager = true;
    m_state = 2;
    return true;
}

// Works from state 2 and does nothing in a higher one, where the manager is still open. It also
// returns true when the session had nothing loaded.
bool CTwain::UnloadSourceManager()
{
    if (m_state == 2) {
        if (m_holdsManager && --s_managerHolders == 0) {
            UnloadTwainManager();
            s_entry = nullptr;
        }
        m_holdsManager = false;
        m_state = 1;
    }
    return m_state == 1;
}

// Finding out may load the manager. The session then stays in state 2 as a holder, so a following
// Acquire starts from there and returns to there.
bool CTwain::IsAvailable()
{
    if (s_entry)
        return true;
    if (s_available == 0)
        LoadSourceManager();
    return s_available == 1;
}

bool CTwain::OpenSourceManager(void *window)
{
    if (m_state < 3) {
        if (!LoadSourceManager()) {
            ReportError(0);
            return false;
        }
        // For DAT_PARENT the protocol expects the address of the window handle, not the handle
        // itself. TrackState sets state 3 when the call succeeds, which is what the next line
        // tests.
        CallManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window);
        if (m_state != 3)
            ReportError(1);
    }
    return m_state >= 3;
}

bool CTwain::OpenSource()
{
    if (m_state < 4) {
        // With Id 0 and an empty product name the manager opens its default source and fills in
        // the identity. A choice made in SelectSource takes effect because the manager remembers
        // it as the default, not through what s_source held before.
        s_source.Id = 0;
        std::memset(s_source.ProductName, 0, sizeof s_source.ProductName);
        CallManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &s_source);
        if (m_state != 4) {
            ReportError(3);
            return false;
        }
        const std::string maker = Upper(s_source.Manufacturer, sizeof s_source.Manufacturer);
        const std::string product = Upper(s_source.ProductName, sizeof s_source.ProductName);
        // The names are compared in upper case, as Upper returns them. Value 3 matters later:
        // StoreBlock then works out a block's columns from its bytes per row.
        m_quirk = 0;
        if (maker.find("HOWTEK") != std::string::npos)
            m_quirk = 1;
        else if (maker.find("AGFA") != std::string::npos)
            m_quirk = product.find("FOTOLOOK 16 V2.08") != std::string::npos ? 3 : 2;
    }
    return m_state >= 4;
}

bool CTwain::SelectSource(void *window)
{
    // Remembered so that the session ends where it began: a manager loaded or opened just for the
    // dialog is closed or unloaded again, while one already open stays open.
    const int start = m_state;
    bool chosen = false;
    if (OpenSourceManager(window) &&
        CallManager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &s_source) == TWRC_SUCCESS) {
        const TW_UINT16 rc = CallManager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &s_source);
        // A user who cancels the dialog gets false without a message; only a real failure is
        // reported.
        chosen = rc == TWRC_SUCCESS;
        if (rc == TWRC_FAILURE)
            ReportError(2);
    }
    DropToState(start, window);
    return chosen;
}

// --- Calls and the state they lead to ---

TW_UINT16 CTwain::CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    return Call(false, dg, dat, msg, data);
}

TW_UINT16 CTwain::CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    return Call(true, dg, dat, msg, data);
}

// Makes one protocol call, fetches the reason if it failed, and then updates the state. m_rc is
// returned after TrackState because that may rewrite it.
TW_UINT16 CTwain::Call(bool toSource, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (!s_entry) {
        m_rc = TWRC_FAILURE;
        m_cc = TWCC_BUMMER;
        return m_rc;
    }
    // A null destination addresses the manager itself.
    pTW_IDENTITY dest = toSource ? &s_source : nullptr;
    m_rc = s_entry(&m_app, dest, dg, dat, msg, data);
    if (m_rc == TWRC_FAILURE) {
        // The reason has to be asked for right after the failure, before another call replaces it.
        // It goes straight to s_entry, since passing through Call would overwrite m_rc and could
        // recurse if the status call failed too.
        TW_STATUS status{};
        if (s_entry(&m_app, dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS)
            m_cc = status.ConditionCode;
        else
            ReportError(4);
    }
    TrackState(dg, dat, msg, data);
    return m_rc;
}

// Moves m_state according to the triplet just called and its result in m_rc. Triplets not listed,
// such as capability calls, leave the state alone.
void CTwain::TrackState(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    const bool ok = m_rc == TWRC_SUCCESS;
    if (dg == DG_IMAGE && (dat == DAT_IMAGEMEMXFER || dat == DAT_IMAGENATIVEXFER) && msg == MSG_GET) {
        // A cancelled transfer still counts as state 7, because the source expects MSG_ENDXFER
        // before anything else. Failure of the first memory block means the transfer never began,
        // giving 6; failure of the third block leaves it under way, in 7.
        if (m_rc == TWRC_XFERDONE || m_rc == TWRC_SUCCESS || m_rc == TWRC_CANCEL)
            m_state = 7;
        else
            m_state = dat == DAT_IMAGEMEMXFER && !m_firstBlock ? 7 : 6;
        return;
    }
    if (dg != DG_CONTROL)
        return;
    switch (dat) {
    case DAT_PARENT:
        if (ok && msg == MSG_OPENDSM)
            m_state = 3;
        else if (ok && msg == MSG_CLOSEDSM)
            m_state = 2;
        break;
    case DAT_IDENTITY:
        if (ok && msg == MSG_OPENDS)
            m_state = 4;
        else if (ok && msg == MSG_CLOSEDS)
            m_state = 3;
        break;
    case DAT_USERINTERFACE:
        // TWRC_CHECKSTATUS here means that the source is enabled but could not show its interface
        // as asked. It is turned into success so that callers see an enabled source.
        if (msg == MSG_ENABLEDS && (ok || m_rc == TWRC_CHECKSTATUS)) {
            m_rc = TWRC_SUCCESS;
            m_state = 5;
        } else if (ok && msg == MSG_DISABLEDS) {
            m_state = 4;
        }
        break;
    case DAT_EVENT:
        if (msg == MSG_PROCESSEVENT && data) {
            // The return code only says whose event it was, so the source's request is read from
            // TWMessage whatever m_rc holds.
            const TW_UINT16 request = static_cast<const TW_EVENT *>(data)->TWMessage;
            if (request == MSG_XFERREADY)
                m_state = 6;
            else if (request == MSG_CLOSEDSREQ)
                m_state = 5;
        }
        break;
    case DAT_PENDINGXFERS:
        // Count is what remains after the image just ended: 0 ends the series in state 5, and
        // another value, including the protocol's -1 for an unknown number, leaves the next image
        // waiting in 6.
        if (ok && msg == MSG_ENDXFER)
            m_state = data && static_cast<const TW_PENDINGXFERS *>(data)->Count != 0 ? 6 : 5;
        else if (ok && msg == MSG_RESET)
            m_state = 5;
        break;
    default:
        break;
    }
}

// Joins the failed operation, chosen by index, with the reason in m_cc. Indices 0 and 1 also name
// the library, since those steps depend on its being installed.
void CTwain::ReportError(int index)
{
    if (index < 0 || index > 17) {
        Say("TWAIN Error: Unknown Error Condition");
        return;
    }
    char head[160];
    if (index <= 1)
        std::snprintf(head, sizeof head, "TWAIN Error: Unable to %s (%s)\n", kOperations[index], kManagerLibrary);
    else
        std::snprintf(head, sizeof head, "TWAIN Error: Unable to %s\n", kOperations[index]);
    // A condition code of 20, for example, picks entry 13 instead of reading past the table.
    Say(std::string(head) + kConditions[std::min<int>(m_cc, 13)]);
}

// --- Negotiation ---

bool CTwain::NegotiateCapabilities()
{
    // TWAIN lets an application set capabilities only between opening and enabling the source. In
    // the steps below, TWCC_BADCAP from a query means that the source lacks the capability; this
    // is announced and tolerated, while other query failures usually end the negotiation.
    if (m_state != 4)
        return false;

    // 1. One image a session.
    {
        TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
        Container owned(cap);
        if (auto *v = static_cast<TW_ONEVALUE *>(GlobalLock(cap.hContainer))) {
            v->ItemType = TWTY_INT16;
            v->Item = 1;
        }
        // TWRC_CHECKSTATUS says that the source settled on something else, so the value is read
        // back; only a failure to read it stops the scan. Further images are tolerated because
        // EndTransfer discards those still pending.
        if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap) == TWRC_CHECKSTATUS) {
            TW_CAPABILITY back{CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
            Container read(back);
            if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &back) != TWRC_SUCCESS) {
                ReportError(5);
                return false;
            }
        }
    }

    // 2. The pixel type, sent back as the source offers it.
    {
        TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
        Container got(cap);
        if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) != TWRC_SUCCESS) {
            if (m_cc != TWCC_BADCAP) {
                ReportError(5);
                return false;
            }
            Say("TWAIN Non-Compliance: Source Doesn't Support ICAP_PIXELTYPE");
        } else {
            if (!got.IsEnumeration() && !got.IsOneValue()) {
                Say("Error: Negotiate Pixel Type - Invalid Container Type");
                return false;
            }
            // The same container goes back with its current choice untouched, so the source's own
            // pixel type is confirmed rather than replaced.
            const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
            if (rc == TWRC_FAILURE) {
                ReportError(6);
                return false;
            }
            if (rc == TWRC_CHECKSTATUS)
                Say("TWAIN Warning: ICAP_PIXELTYPE returned CheckStatus during Negotiations");
        }
    }

    // 3. Memory transfer when offered, else native; never file transfer.
    {
        TW_CAPABILITY cap{ICAP_XFERMECH, TWON_DONTCARE16, nullptr};
        Container got(cap);
        if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) != TWRC_SUCCESS) {
            if (m_cc != TWCC_BADCAP) {
                ReportError(5);
                return false;
            }
            Say("TWAIN Non-Compliance: Source Doesn't Support ICAP_XFERMECH");
        } else {
            bool acceptable = false;
            if (got.IsEnumeration()) {
                const std::vector<TW_UINT32> items = got.Items();
                // The order is the preference. If a source lists native, file, memory, then memory
                // is found at position 2, CurrentIndex becomes 2 and m_mech becomes TWSX_MEMORY.
                for (TW_UINT32 wanted : {TWSX_MEMORY, TWSX_NATIVE}) {
                    const auto it = std::find(items.begin(), items.end(), wanted);
                    if (it != items.end()) {
                        got.Enumeration()->CurrentIndex = static_cast<TW_UINT32>(it - items.begin());
                        m_mech = static_cast<TW_UINT16>(wanted);
                        acceptable = true;
                        break;
                    }
                }
            } else if (got.IsOneValue()) {
                m_mech = static_cast<TW_UINT16>(got.OneValue());
                // Only file transfer is turned away here; TransferReady later refuses a mechanism
                // that is neither memory nor native.
                acceptable = m_mech != TWSX_FILE;
            } else {
                Say("Error: Negotiate Transfer Mechanism - Invalid Container Type");
                return false;
            }
            if (!acceptable) {
                Say("TWAIN Non-Compliance: Source Doesn't Support Native or Memory Transfer\nCannot Use!");
                return false;
            }
            CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        }
    }

    // 4. The deepest samples the image record can hold.
    if (!NegotiateBitDepth())
        return false;

    // 5. Uncompressed data only.
    {
        TW_CAPABILITY cap{ICAP_COMPRESSION, TWON_DONTCARE16, nullptr};
        Container got(cap);
        if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) != TWRC_SUCCESS) {
            if (m_cc != TWCC_BADCAP) {
                ReportError(5);
                return false;
            }
            Say("TWAIN Non-Compliance: Source Doesn't Support ICAP_COMPRESSION");
            return true;
        }
        // This step only asks and sets nothing. MemoryTransfer looks at the compression of the
        // actual image again before it starts.
        bool uncompressed = false;
        if (got.IsEnumeration()) {
            const std::vector<TW_UINT32> items = got.Items();
            uncompressed = std::find(items.begin(), items.end(), TWCP_NONE) != items.end();
        } else if (got.IsOneValue()) {
            uncompressed = got.OneValue() == TWCP_NONE;
        } else {
            Say("Error: Negotiate Compression - Invalid Container Type");
            return false;
        }
        if (!uncompressed) {
            Say("This Scanner does not support Uncompressed Data Transfer - Exiting");
            return false;
        }
    }
    return true;
}

// Returns 0 only for a container of the wrong kind or a refused choice. A source that cannot tell
// its depths, or has just one, goes on with its own.
int CTwain::NegotiateBitDepth()
{
    TW_CAPABILITY cap{ICAP_BITDEPTH, TWON_DONTCARE16, nullptr};
    Container got(cap);
    if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) != TWRC_SUCCESS) {
        if (m_cc != TWCC_BADCAP)
            ReportError(5);
        return 1;
    }
    if (got.IsOneValue())
        return 1;
    if (!got.IsEnumeration()) {
        Say("Error: Negotiate Bit Depth - Invalid Container Type");
        return 0;
    }
    // 8 bits where the source offers them: a 16-bit scan is twice the
    // memory and must be brought down to 8 bits before anything but the
    // display can work on it. Deeper only when nothing up to 8 is offered.
    const std::vector<TW_UINT32> items = got.Items();
    int best = -1;
    // The second pass runs only if the first found nothing: 1, 8, 16 selects 8 at index 1, while
    // 10, 16 selects 16. With 24, 32 both passes fail and best stays -1.
    for (TW_UINT32 limit : {8u, 16u}) {
        for (size_t i = 0; i < items.size(); i++)
            if (items[i] <= limit && (best < 0 || items[i] > items[static_cast<size_t>(best)]))
                best = static_cast<int>(i);
        if (best >= 0)
            break;
    }
    if (best < 0)
        return 1; // nothing the record holds is offered: the source's own depth stays
    // An enumeration carries its choice as a position in the list, not as the value.
    got.Enumeration()->CurrentIndex = static_cast<TW_UINT32>(best);
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    if (rc == TWRC_FAILURE) {
        ReportError(6);
        return 0;
    }
    if (rc == TWRC_CHECKSTATUS)
        Say("TWAIN Warning: ICAP_BITDEPTH returned CheckStatus during Negotiations");
    return 1;
}

// --- The source enabled, its events and transfers ---

bool CTwain::EnableSource(void *window)
{
    if (m_state < 5) {
        m_ui.ShowUI = 1;
        m_ui.ModalUI = 0;
        m_ui.hParent = window;
        CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &m_ui);
        // The owner window is disabled only once the source is really enabled. DisableSource
        // enables it again and works only from state 5, so a window disabled after a failed start
        // would stay locked.
        if (m_state == 5)
            TwainHost().EnableOwner(window, false);
        else
            ReportError(7);
    }
    return m_state >= 5;
}

bool CTwain::DisableSource(void *window)
{
    // A source with a transfer ready or running, state 6 or 7, is left as it is, and the method
    // returns false; the transfer has to be ended first.
    if (m_state == 5) {
        CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui);
        if (m_state == 4)
            TwainHost().EnableOwner(window, true);
        else
            ReportError(15);
    }
    return m_state <= 4;
}

// Offers one window message to the source and carries out what it requests in reply. True means
// that the message belonged to the source and must not be dispatched by the caller.
bool CTwain::ProcessEvent(const TW_WINMSG &msg, void *window)
{
    if (m_state < 5)
        return false;
    TW_EVENT event{};
    event.pEvent = const_cast<TW_WINMSG *>(&msg);
    // Preset so that a source which leaves the field alone makes no request.
    event.TWMessage = MSG_NULL;
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (rc == TWRC_FAILURE)
        ReportError(8);
    switch (event.TWMessage) {
    case MSG_XFERREADY:
        // TrackState has already set state 6 by now. If no image came, the source stays enabled
        // and the user can scan again from its window; after an image it is disabled, which ends
        // the loop in Acquire.
        if (TransferReady())
            DisableSource(window);
        break;
    case MSG_CLOSEDSREQ:
        DisableSource(window);
        break;
    default:
        break;
    }
    // Uses the local rc, because the transfer and disable calls above have replaced m_rc.
    return rc == TWRC_DSEVENT;
}

bool CTwain::TransferReady()
{
    m_imageCame = 0;
    if (m_mech != TWSX_MEMORY && m_mech != TWSX_NATIVE) {
        Say("Invalid Transfer Mechanism Detected!  Aborting...");
    } else if (CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &m_info) != TWRC_SUCCESS) {
        ReportError(9);
    } else {
        // Multiplied in 64 bits, then doubled for depths above 8. With 10000 by 10000 pixels, 8
        // bits give 100 million and pass the limit of 134217728, while 24 bits give 200 million
        // and are refused.
        int64_t samples = static_cast<int64_t>(m_info.ImageWidth) * m_info.ImageLength;
        if (m_info.BitsPerPixel > 8)
            samples *= 2;
        // A source that gives no size, or a negative one, gets no transfer.
        if (m_info.ImageWidth > 0 && m_info.ImageLength > 0 && samples < kMaxTransferSamples)
            m_imageCame = m_mech == TWSX_MEMORY ? MemoryTransfer() : NativeTransfer();
    }
    // Runs even when nothing was transferred: the source would otherwise stay in state 6, from
    // which DisableSource does nothing.
    EndTransfer();
    return m_imageCame != 0;
}

bool CTwain::EndTransfer()
{
    if (m_state > 5) {
        m_pending = TW_PENDINGXFERS{};
        if (CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending) == TWRC_FAILURE)
            ReportError(13);
        // One image is wanted, so those still waiting in the feeder or the source are dropped.
        if (m_state == 6 && m_pending.Count != 0)
            CancelPendingTransfers();
    }
    return m_state <= 5;
}

// MSG_RESET belongs to state 6; from state 7 the current transfer must first be ended by
// EndTransfer.
bool CTwain::CancelPendingTransfers()
{
    if (m_state == 6 &&
        CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending) == TWRC_FAILURE)
        ReportError(14);
    return m_state <= 5;
}

bool CTwain::CloseSource(void *window)
{
    // DropToState calls this method in turn, but only in state 4. With target 4 its loop stops
    // before that case, so the two do not call each other endlessly.
    if (m_state >= 5 && !DropToState(4, window))
        return false;
    if (m_state == 4) {
        CallManager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s_source);
        if (m_state != 3)
            ReportError(16);
    }
    return m_state <= 3;
}

bool CTwain::CloseSourceManager(void *window)
{
    // If the source could not be closed, m_state stays above 3 and the manager is left open
    // beneath it.
    CloseSource(window);
    if (m_state == 3) {
        CallManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window);
        if (m_state != 2)
            ReportError(17);
    }
    return m_state <= 2;
}

// Steps down until the target is reached and looks at the state afresh each time, since one step
// may cover several: EndTransfer can go from 7 to 5. A target at or above the present state
// changes nothing.
bool CTwain::DropToState(int target, void *window)
{
    while (m_state > target) {
        const int before = m_state;
        switch (m_state) {
        case 7:
            EndTransfer();
            break;
        case 6:
            CancelPendingTransfers();
            break;
        case 5:
            DisableSource(window);
            break;
        case 4:
            CloseSource(window);
            break;
        case 3:
            CloseSourceManager(window);
            break;
        default:
            UnloadSourceManager();
            break;
        }
        // A step that did not lower the state would be repeated forever, so the descent gives up
        // and returns false.
        if (m_state >= before)
            return false;
    }
    return true;
}

int CTwain::Acquire(void *window)
{
    // The state to return to, so a manager that was loaded or open beforehand remains so after the
    // scan.
    m_startState = m_state;
    m_imageCame = 0;
    if (OpenSourceManager(window) && OpenSource() && NegotiateCapabilities() && EnableSource(window)) {
        while (m_state > 4) {
            TW_WINMSG msg{};
            // When the host has no more messages to give, the loop ends with the source perhaps
            // still enabled; DropToState below takes it down.
            if (!TwainHost().GetMessage(msg))
                break;
            if (!ProcessEvent(msg, window))
                TwainHost().DispatchMessage(msg);
        }
    }
    DropToState(m_startState, window);
    return m_imageCame;
}

// --- Storing rows ---

int CTwain::BeginImage(int width, int length, int bitsPerPixel, int samplesPerPixel, int)
{
    // Sets up the record for the coming rows; m_info must already be filled, as the resolution
    // comes from it.
    if (!m_image)
        return 0;
    int bits = bitsPerPixel, planes = samplesPerPixel;
    if (bitsPerPixel == 24) {
        bits = 8;
        planes = 3;
    } else if (bitsPerPixel == 48 && samplesPerPixel == 3) {
        bits = 8; // colour of 16 bits a sample arrives reduced to 8
        planes = 3;
    }
    // The record holds 1, 8 or 16 bits in one plane, or 8 bits in three.
    if (!((planes == 1 && (bits == 1 || bits == 8 || bits == 16)) || (planes == 3 && bits == 8)))
        return 0;
    // Reached only for a format the record can hold, so an unsupported one leaves the previous
    // image in place.
    m_image->Free();
    m_image->width = width;
    m_image->height = length;
    m_image->bitsPerSample = bits;
    m_image->planes = planes;
    if (samplesPerPixel == 3)
        m_image->kind = RI_KIND_RGB;
    if (bits == 16)
        m_image->maxValue = 65535;
    if (!m_image->Alloc() || !m_image->pixels)
        return 0;
    // Only the whole part of the fixed-point resolution is kept: 300.5 becomes 300.
    m_image->xResolution = static_cast<float>(m_info.XResolution.Whole);
    m_image->yResolution = static_cast<float>(m_info.YResolution.Whole);
    m_image->resolutionUnit = 2;
    m_rowsStored = 0;
    return 1;
}

// Takes rows from top to bottom, each padded to 4 bytes, and places them at x, y. Blocks of 1-bit
// pixels with x above 0 need the extra handling below.
int CTwain::PutRows(int x, int y, int columns, int rows, const unsigned char *data)
{
    if (!m_image || !m_image->pixels)
        return 0;
    if (m_image->bitsPerSample == 1 && x % 8 != 0) {
        // Scan rows of a 1-bit image start at a whole byte; others go bit by bit.
        const int64_t stride = ((static_cast<int64_t>(columns) + 7) / 8 + 3) / 4 * 4;
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++) {
                // The leftmost pixel is the highest bit: c = 10 lies in byte 1 and is shifted down
                // by 5. Zero bits are written as well, so the block replaces what was there.
                const int bit = (data[r * stride + c / 8] >> (7 - c % 8)) & 1;
                if (bit)
                    m_image->SetPixel1(x + c, y + r, 1);
                else
                    m_image->ClearPixel1(x + c, y + r);
            }
    } else if (m_image->bitsPerSample == 1 && x != 0) {
        // The record's scan rows of 1 bit index bytes from the row's start.
        const int64_t stride = ((static_cast<int64_t>(columns) + 7) / 8 + 3) / 4 * 4;
        // Builds rows that begin at column 0 with x blank pixels in front. With x = 16 and 20
        // columns, 36 bits take 5 bytes, padded to 8, and the data starts at byte 2.
        const int64_t wide = ((static_cast<int64_t>(x) + columns + 7) / 8 + 3) / 4 * 4;
        std::vector<unsigned char> shifted(static_cast<size_t>(wide * rows), 0);
        for (int r = 0; r < rows; r++)
            std::memcpy(&shifted[static_cast<size_t>(r * wide + x / 8)], data + r * stride,
                        static_cast<size_t>((columns + 7) / 8));
        m_image->PutScanRows(x, y, shifted.data(), x + columns, rows);
    } else if (!m_image->PutScanRows(x, y, data, columns, rows)) {
        return 0;
    }
    // Serves as a sign that something was stored, not as a line count: blocks lying side by side
    // add their rows again.
    m_rowsStored += rows;
    return 1;
}

// Copies 16-bit samples straight into the pixel block, whose rows are not padded, unlike those of
// data. In an image 100 wide, x = 3, y = 2 lands at byte 2 * 100 * 2 + 6 = 406. For a record of
// another format it stores nothing and still returns 1.
int CTwain::ContinueTransfer(int x, int y, int columns, int rows, const unsigned char *data)
{
    if (!m_image || !m_image->pixels || m_image->bitsPerSample != 16 || m_image->planes != 1)
        return 1;
    const int64_t stride = (2 * static_cast<int64_t>(columns) + 3) / 4 * 4;
    for (int r = 0; r < rows; r++)
        std::memcpy(m_image->pixels + (static_cast<int64_t>(y) + r) * m_image->width * 2 + 2 * int64_t(x),
                    data + r * stride, 2 * static_cast<size_t>(columns));
    m_rowsStored += rows;
    return 1;
}

// Checks one block from the source against the image and the buffer, repacks its rows and passes
// them on. Returns 0 when the block is refused, which makes MemoryTransfer stop.
int CTwain::StoreBlock(const TW_IMAGEMEMXFER &block, const unsigned char *buffer, size_t bufferBytes)
{
    const int bpp = m_info.BitsPerPixel;
    int64_t columns = block.Columns;
    if (m_quirk == 3)
        columns = bpp > 8 ? block.BytesPerRow / 2 : block.BytesPerRow;
    const int64_t rows = block.Rows;
    // An empty block is no error; the transfer simply continues.
    if (rows == 0 || columns == 0)
        return 1;
    // The block must lie inside the image and its rows inside the buffer.
    const int64_t need = (columns * bpp + 7) / 8;
    // MemoryTransfer presets this field, so the don't-care value means that the source did not
    // report a length and only the buffer size limits the block.
    const bool bytesKnown = block.BytesWritten != TWON_DONTCARE32;
    if (block.Compression != TWCP_NONE && block.Compression != TWON_DONTCARE16)
        return 0;
    // The last row needs only its own pixels: 3 rows of 100 bytes with 98 in use take 298. The
    // sums are in 64 bits, so an offset left at TWON_DONTCARE32 is refused instead of wrapping
    // around to a small number.
    if (static_cast<int64_t>(block.XOffset) + columns > m_image->width ||
        static_cast<int64_t>(block.YOffset) + rows > m_image->height || block.BytesPerRow < need ||
        static_cast<int64_t>(block.BytesPerRow) * (rows - 1) + need > static_cast<int64_t>(bufferBytes) ||
        (bytesKnown && (block.BytesWritten > bufferBytes ||
                        static_cast<int64_t>(block.BytesPerRow) * (rows - 1) + need > block.BytesWritten))) {
        Say("TWAIN Error: the scanner sent an image block that does not fit its image.");
        return 0;
    }
    if (bpp == 1 && block.XOffset % 8 != 0 && m_quirk == 3)
        return 0;
    // Rows go to the record's scan-row form, padded to 4 bytes; 16-bit
    // colour samples keep their high byte.
    const bool reduce = bpp == 48;
    const int64_t outBits = reduce ? 24 : bpp;
    // Five columns of 48-bit colour arrive as 30 bytes, leave as 15 and are padded to 16.
    const int64_t stride = ((columns * outBits + 7) / 8 + 3) / 4 * 4;
    std::vector<unsigned char> rowsOut(static_cast<size_t>(stride * rows), 0);
    for (int64_t r = 0; r < rows; r++) {
        const unsigned char *in = buffer + r * block.BytesPerRow;
        unsigned char *out = &rowsOut[static_cast<size_t>(r * stride)];
        if (reduce) {
            for (int64_t i = 0; i < columns * 3; i++) {
                uint16_t v;
                std::memcpy(&v, in + 2 * i, 2);
                // Keeps the high byte: 0x12FF becomes 0x12.
                out[i] = static_cast<unsigned char>(v >> 8);
            }
        } else {
            std::memcpy(out, in, static_cast<size_t>(need));
        }
    }
    const int x = static_cast<int>(block.XOffset), y = static_cast<int>(block.YOffset);
    // Of the depths 9 to 23, BeginImage accepts only 16, so what arrives here is 16-bit grey.
    if (bpp >= 9 && bpp <= 23)
        return ContinueTransfer(x, y, static_cast<int>(columns), static_cast<int>(rows), rowsOut.data());
    return PutRows(x, y, static_cast<int>(columns), static_cast<int>(rows), rowsOut.data());
}

int CTwain::MemoryTransfer()
{
    if (m_info.Compression != TWCP_NONE) {
        Say("Error:  Can't handle compressed image transfer");
        return 0;
    }
    TW_SETUPMEMXFER setup{};
    if (CallSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
        ReportError(10);
        return 0;
    }
    // Rounds up to a multiple of 4, so 4097 gives 4100. The addition is done in 64 bits because a
    // size near the 32-bit limit would wrap to almost nothing.
    auto roundUp = [](TW_UINT32 v) { return static_cast<size_t>((static_cast<uint64_t>(v) + 3) / 4 * 4); };
    size_t size = setup.Preferred == TWON_DONTCARE32 ? 4096 : roundUp(setup.Preferred);
    HGLOBAL hBuffer = size ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    // The preferred size was 0 or could not be had, so the smallest size the source accepts is
    // tried.
    if (!hBuffer) {
        size = setup.MinBufSize == TWON_DONTCARE32 ? 1024 : roundUp(setup.MinBufSize);
        hBuffer = size ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    }
    if (!hBuffer) {
        Say("TWAIN Error: Unable to Allocate Memory for Image Transfer");
        return 0;
    }
    auto *buffer = static_cast<unsigned char *>(GlobalLock(hBuffer));
    if (!buffer) {
        GlobalFree(hBuffer);
        Say("TWAIN Error: Unable to Lock Memory for Image Transfer");
        return 0;
    }
    int result = 0;
    // The record is prepared before the first block is requested; if it cannot hold the format, no
    // transfer is begun and the state stays at 6.
    if (BeginImage(m_info.ImageWidth, m_info.ImageLength, m_info.BitsPerPixel, m_info.SamplesPerPixel, m_quirk)) {
        m_firstBlock = 1;
        for (;;) {
            // Filled anew for every block, so a field the source does not set shows as don't-care
            // and not as the previous block's value.
            TW_IMAGEMEMXFER block;
            block.Compression = TWON_DONTCARE16;
            block.BytesPerRow = block.Columns = block.Rows = TWON_DONTCARE32;
            block.XOffset = block.YOffset = block.BytesWritten = TWON_DONTCARE32;
            block.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            block.Memory.Length = static_cast<TW_UINT32>(size);
            block.Memory.TheMem = buffer;
            const TW_UINT16 rc = CallSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &block);
            if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
                // Leaving here keeps the source in state 7; TransferReady ends the transfer
                // afterwards.
                if (!StoreBlock(block, buffer, size))
                    break;
                // Cleared only after a block has been stored: TrackState reads it during the call
                // to tell a transfer that never started from one that broke off.
                m_firstBlock = 0;
                if (rc == TWRC_XFERDONE) {
                    // Success needs both the source's word that it is finished and at least one
                    // stored row. A transfer broken off earlier returns 0, although rows already
                    // stored remain in the record.
                    result = m_rowsStored > 0 ? 1 : 0;
                    break;
                }
                continue;
            }
            if (rc != TWRC_CANCEL)
                ReportError(12);
            break;
        }
    }
    m_firstBlock = 1;
    GlobalUnlock(hBuffer);
    GlobalFree(hBuffer);
    return result;
}

// Receives the whole image as one device-independent bitmap in a memory handle that the source
// allocates and this method frees.
int CTwain::NativeTransfer()
{
    TW_HANDLE hDib = nullptr;
    const TW_UINT16 rc = CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hDib);
    if (rc == TWRC_FAILURE)
        ReportError(11);
    // For a native transfer only TWRC_XFERDONE means that a bitmap arrived; a cancelled scan ends
    // here without a message.
    if (rc != TWRC_XFERDONE) {
        if (hDib)
            GlobalFree(hDib);
        return 0;
    }
    int result = 0;
    const size_t size = GlobalSize(hDib);
    const auto *base = static_cast<const unsigned char *>(GlobalLock(hDib));
    TW_BITMAPINFOHEADER bih{};
    // If the block is too short, the header stays zero and the first test below reports it.
    if (base && size >= sizeof bih)
        std::memcpy(&bih, base, sizeof bih);
    const int bits = bih.biBitCount;
    const int64_t width = bih.biWidth, height = bih.biHeight;
    int64_t colours = bih.biClrUsed;
    // In a bitmap header 0 means a full palette: 2 entries for 1 bit, 256 for 8 bits.
    if (colours == 0 && bits <= 8)
        colours = int64_t(1) << bits;
    if (bits > 8 && bih.biClrUsed == 0)
        colours = 0;
    const int64_t stride = (width * bits + 31) / 32 * 4;
    // The pixels follow the header and its 4-byte palette entries: for 8 bits with a 40-byte
    // header and a full palette they start at 40 + 1024 = 1064.
    const int64_t pixelsAt = static_cast<int64_t>(bih.biSize) + colours * 4;
    if (!base || size < sizeof bih) {
        Say("TWAIN Error: the scanner's bitmap is shorter than its header.");
    } else if (bih.biCompression != 0) {
        Say("Error: Unable to Handle Compressed Bitmaps");
    } else if (bih.biSize < sizeof bih || width <= 0 || height <= 0 || width > 0x7FFFFFF0 ||
               (bits != 1 && bits != 8 && bits != 24) || colours > 256 ||
               pixelsAt + stride * height > static_cast<int64_t>(size)) {
        // The header must describe what the block holds.
        Say("TWAIN Error: the scanner's bitmap does not fit its memory block.");
    } else {
        // The image may become up to three columns wider than the bitmap. For 10 columns of 8 bits
        // it is 12 wide, and a bitmap row padded to 12 bytes fits exactly.
        const int64_t rounded = (width + 3) / 4 * 4;
        if (BeginImage(static_cast<int>(rounded), static_cast<int>(height), bits, bits == 24 ? 3 : 1, m_quirk)) {
            const unsigned char *pixels = base + pixelsAt;
            if (bits == 24) {
                for (int64_t r = 0; r < height; r++) {
                    // Bitmap rows run from bottom to top, so image row 0 is read from the last
                    // one.
                    const unsigned char *in = pixels + (height - 1 - r) * stride;
                    // The bytes of a pixel are stored blue, green, red, and 2 - p turns them round
                    // so that plane 0 receives red.
                    for (int64_t c = 0; c < rounded; c++)
                        for (int p = 0; p < 3; p++)
                            // Columns past the bitmap's own width are white.
                            m_image->SetPlanePixel8(static_cast<int>(c), static_cast<int>(r), p,
                                                    c < width ? in[3 * c + 2 - p] : 255);
                }
                // This path writes pixels directly, bypassing PutRows, and so has to count its
                // rows itself.
                m_rowsStored += height;
                result = 1;
            } else {
                // The row stride of the bitmap equals the record's scan-row
                // stride for the rounded width: rows go over whole.
                result = 1;
                // Stops at the first row that cannot be stored, and the transfer then counts as
                // failed.
                for (int64_t r = 0; r < height && result; r++)
                    result = PutRows(0, static_cast<int>(r), static_cast<int>(rounded), 1,
                                     pixels + (height - 1 - r) * stride);
                result = result && m_rowsStored > 0;
            }
        }
    }
    if (base)
        GlobalUnlock(hDib);
    GlobalFree(hDib);
    return result;
}
