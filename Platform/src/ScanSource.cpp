/*
 * Offers SANE scanners through the TWAIN call interface. LoadTwainManager opens the SANE library
 * and hands out SaneEntry, which sends calls without a destination to ManagerCall (open, list,
 * choose a source) and the others to SourceCall. Once a source is enabled, ScanPressed reads a
 * whole image into g_manager.source.scan and queues MSG_XFERREADY; the application takes that
 * message, fetches the rows through MemoryBlock and ends the transfer. The dialog and Capability
 * share the options in one CScanSourceModel. State is kept in globals without locks, so the calls
 * belong on one thread.
 */
#include "platform/ScanSource.h"

#include <dlfcn.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <sstream>

#include "platform/UiServices.h"

// --- SANE, declared from its published interface (version 1) ---
//
// Only what the source calls; the library itself is opened with dlopen so
// that nothing here links against it.
namespace sane {

using Word = int;
using Handle = void *;
// These numbers cross the library boundary, so the order is part of the interface: a name inserted
// in the middle would shift Eof from 5 and no frame would be seen to end properly.
enum Status { Good = 0, Unsupported, Cancelled, DeviceBusy, Inval, Eof, Jammed, NoDocs, CoverOpen, IoError, NoMem,
              AccessDenied };
// ReadOptions casts this number to ScanOption::Kind after clamping it to 0..5, so both
// enumerations must keep the same order.
enum ValueType { TypeBool = 0, TypeInt, TypeFixed, TypeString, TypeButton, TypeGroup };
enum ConstraintType { ConstraintNone = 0, ConstraintRange, ConstraintWordList, ConstraintStringList };
enum Action { GetValue = 0, SetValue, SetAuto };
// ReadFrames depends on the order: formats up to FrameRgb hold the whole image in one frame, and
// from FrameRed on the distance to FrameRed is the plane index 0, 1 or 2.
enum Frame { FrameGray = 0, FrameRgb, FrameRed, FrameGreen, FrameBlue };
constexpr int CapSoftSelect = 1;
constexpr int CapInactive = 32;
constexpr int MaxCredential = 128; // SANE_MAX_USERNAME_LEN and SANE_MAX_PASSWORD_LEN

// The list and its strings belong to the library and last until the next listing or exit, so
// ListDevices copies them.
struct Device {
    const char *name;
    const char *vendor;
    const char *model;
    const char *type;
};
// Plain integers or 16.16 fixed point, depending on the type of the option that owns the range. A
// quant of 0 means no step.
struct Range {
    Word min, max, quant;
};
// The layout must match the C library's field for field, as its records are read in place. size
// counts bytes.
struct OptionDescriptor {
    const char *name;
    const char *title;
    const char *desc;
    int type;
    int unit;
    Word size;
    Word cap;
    int constraintType;
    // constraintType tells which member may be read. stringList ends with a null pointer, whereas
    // wordList[0] holds the number of words that follow.
    union {
        const char *const *stringList;
        const Word *wordList;
        const Range *range;
    } constraint;
};
// bytesPerLine may be larger than the pixels need, so source rows are stepped by it and not by the
// width.
struct Parameters {
    int format;
    Word lastFrame;
    Word bytesPerLine;
    Word pixelsPerLine;
    Word lines;
    Word depth;
};
using AuthCallback = void (*)(const char *resource, char *user, char *password);

// A null handle means not loaded. The function pointers hold while the library is open, which is
// why UnloadTwainManager resets the whole record.
struct Library {
    void *handle = nullptr;
    Status (*init)(Word *version, AuthCallback) = nullptr;
    void (*exit)() = nullptr;
    Status (*getDevices)(const Device ***list, Word localOnly) = nullptr;
    Status (*open)(const char *name, Handle *h) = nullptr;
    void (*close)(Handle h) = nullptr;
    const OptionDescriptor *(*getOptionDescriptor)(Handle h, Word n) = nullptr;
    Status (*controlOption)(Handle h, Word n, int action, void *value, Word *info) = nullptr;
    Status (*getParameters)(Handle h, Parameters *p) = nullptr;
    Status (*start)(Handle h) = nullptr;
    Status (*read)(Handle h, unsigned char *data, Word max, Word *length) = nullptr;
    void (*cancel)(Handle h) = nullptr;
    const char *(*strstatus)(Status s) = nullptr;
};

// SANE fixed point has 16 fraction bits: 98304 becomes 1.5.
double Unfix(Word w)
{
    return static_cast<double>(w) / 65536.0;
}

// Rounds to the nearest 1/65536, so 0.1 becomes 6554 (6553.6 rounded) and reads back as about
// 0.100006. The result must fit a 32-bit word, which keeps the whole part below 32768.
Word Fix(double v)
{
    return static_cast<Word>(std::lround(v * 65536.0));
}

} // namespace sane

namespace {

std::string g_soname = "libsane.so.1";
DSMENTRYPROC g_override = nullptr;
sane::Library g_sane;
CTwainHost g_plainHost;
// Borrowed, not owned; null selects g_plainHost.
CTwainHost *g_host = nullptr;
// The source's requests wait here, oldest first, until TakeTwainMessage removes them.
std::deque<TW_WINMSG> g_messages;
unsigned g_blockBytes = 0;

// Fills a local table and copies it to g_sane once the twelve functions are found, so a set
// g_sane.handle means a complete table. A second call returns at once.
bool LoadSane()
{
    if (g_sane.handle)
        return true;
    // RTLD_NOW makes a library with unresolved functions fail here and not in the middle of a
    // scan; RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded later.
    void *h = dlopen(g_soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return false;
    sane::Library lib;
    lib.handle = h;
    bool ok = true;
    auto take = [&](auto &fn, const char *name) {
        void *p = dlsym(h, name);
        if (!p)
            ok = false;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    take(lib.init, "sane_init");
    take(lib.exit, "sane_exit");
    take(lib.getDevices, "sane_get_devices");
    take(lib.open, "sane_open");
    take(lib.close, "sane_close");
    take(lib.getOptionDescriptor, "sane_get_option_descriptor");
    take(lib.controlOption, "sane_control_option");
    take(lib.getParameters, "sane_get_parameters");
    take(lib.start, "sane_start");
    take(lib.read, "sane_read");
    take(lib.cancel, "sane_cancel");
    take(lib.strstatus, "sane_strstatus");
    if (!ok) {
        dlclose(h);
        return false;
    }
    g_sane = lib;
    return true;
}

// Cuts the text to leave room for the final zero. MSG_OPENDS compares names up to the same length,
// so the two must change together.
void CopyStr32(TW_STR32 &out, const std::string &text)
{
    std::memset(out, 0, sizeof(TW_STR32));
    std::strncpy(out, text.c_str(), sizeof(TW_STR32) - 1);
}

// Whole values are written without a fraction and others with four decimals: 300 gives "300" and
// 6554 / 65536 gives "0.1000". Capability compares bit depths as text and relies on the whole
// form.
std::string FormatNumber(double v)
{
    char buf[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.4f", v);
    // The C locale is pinned for numbers, but a comma would still break
    // parsing if it were not: make sure.
    for (char *c = buf; *c; c++)
        if (*c == ',')
            *c = '.';
    return buf;
}

// The classic locale makes a point the decimal mark whatever the user's settings. Empty text
// fails, which is how StoreResolution passes over options the device lacks.
bool ParseNumber(const std::string &text, double &v)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> v;
    return !in.fail() && std::isfinite(v);
}

// --- The source: one open SANE device ---

struct Scan {
    std::vector<unsigned char> data; // rows in the protocol's form
    int width = 0;
    int lines = 0;
    int bytesPerRow = 0;
    int bitsPerPixel = 0;
    int samples = 1;
    int pixelType = TWPT_GRAY;
    int nextRow = 0;
    // A cancelled scan is also ready: the application learns of it through the transfer, which
    // answers TWRC_CANCEL.
    bool cancelled = false;
    bool ready = false;
    // Both stay 0 when the device reports no resolution.
    double xdpi = 0, ydpi = 0;
};

// Open and enabled are separate steps: MSG_OPENDS fills handle, device and identity, MSG_ENABLEDS
// permits a scan, and MSG_CLOSEDS is refused until the source is disabled.
struct Source {
    bool open = false;
    sane::Handle handle = nullptr;
    std::string device;
    TW_IDENTITY identity{};
    bool enabled = false;
    bool dialogShown = false;
    bool scanning = false;
    // 1 from a finished or cancelled scan until the transfer is ended or the source disabled,
    // otherwise 0. While it is 1 ScanPressed starts no new scan, so the rows being fetched are not
    // replaced.
    int pending = 0;
    TW_UINT16 cc = TWCC_SUCCESS;
    CScanSourceModel model;
    Scan scan;
};

struct Manager {
    bool open = false;
    TW_UINT16 cc = TWCC_SUCCESS;
    std::vector<ScanDeviceInfo> devices;
    size_t enumerator = 0;
    std::string chosen; // the manager's default source when set by the selection
    Source source;
};

Manager g_manager;

// SANE passes no buffer lengths with this call, so the limit from its interface is supplied here.
void AuthCallback(const char *resource, char *user, char *password)
{
    SaneAuthorize(resource, user, password, sane::MaxCredential);
}

// Rebuilds the list, so an index belongs to the latest listing. The list is emptied first and
// stays empty on failure. Devices without a name are left out, since the name is what opens them.
bool ListDevices()
{
    g_manager.devices.clear();
    const sane::Device **list = nullptr;
    // The 0 asks for network devices as well as local ones.
    if (g_sane.getDevices(&list, 0) != sane::Good || !list)
        return false;
    for (const sane::Device **d = list; *d; d++) {
        ScanDeviceInfo info;
        info.name = (*d)->name ? (*d)->name : "";
        info.vendor = (*d)->vendor ? (*d)->vendor : "";
        info.model = (*d)->model ? (*d)->model : "";
        info.type = (*d)->type ? (*d)->type : "";
        if (!info.name.empty())
            g_manager.devices.push_back(info);
    }
    return true;
}

// index must be below the number of devices. Id is index + 1, which leaves 0 to mean no device,
// and ProductName carries the SANE name so that MSG_OPENDS can find the device by it.
void FillIdentity(TW_IDENTITY &id, size_t index)
{
    const ScanDeviceInfo &d = g_manager.devices[index];
    std::memset(&id, 0, sizeof id);
    id.Id = static_cast<TW_UINT32>(index + 1);
    id.Version.MajorNum = 1;
    id.Version.Language = TWLG_ENGLISH_USA;
    id.Version.Country = TWCY_USA;
    CopyStr32(id.Version.Info, d.model);
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 8;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyStr32(id.Manufacturer, d.vendor);
    CopyStr32(id.ProductFamily, d.type);
    CopyStr32(id.ProductName, d.name);
}

// The default source: the last one chosen, else the remembered one, else
// the first device; -1 when there is none.
int DefaultDevice()
{
    // A wanted name that is not in the list, say of a scanner now unplugged, matches nothing and
    // falls to index 0.
    const std::string wanted = !g_manager.chosen.empty() ? g_manager.chosen : TwainHost().RememberedDevice();
    for (size_t i = 0; i < g_manager.devices.size(); i++)
        if (g_manager.devices[i].name == wanted)
            return static_cast<int>(i);
    return g_manager.devices.empty() ? -1 : 0;
}

// Takes a fresh snapshot of the options from the device. Fixed-point numbers come out as doubles
// and values as text, so users of the model need not know SANE words. The result is empty when the
// option count cannot be read.
std::vector<ScanOption> ReadOptions(sane::Handle h)
{
    std::vector<ScanOption> out;
    sane::Word count = 0;
    // Option 0 holds the number of options, itself included, so the real ones are 1 to count - 1.
    if (g_sane.controlOption(h, 0, sane::GetValue, &count, nullptr) != sane::Good || count < 1 || count > 10000)
        return out;
    for (sane::Word n = 1; n < count; n++) {
        const sane::OptionDescriptor *d = g_sane.getOptionDescriptor(h, n);
        if (!d)
            continue;
        ScanOption o;
        o.name = d->name ? d->name : "";
        o.title = d->title ? d->title : o.name;
        o.kind = static_cast<ScanOption::Kind>(std::clamp(d->type, 0, 5));
        o.unit = d->unit;
        o.active = (d->cap & sane::CapInactive) == 0;
        o.settable = (d->cap & sane::CapSoftSelect) != 0;
        const bool fixed = d->type == sane::TypeFixed;
        if (d->constraintType == sane::ConstraintRange && d->constraint.range) {
            o.constraint = ScanOption::Constraint::Range;
            o.min = fixed ? sane::Unfix(d->constraint.range->min) : d->constraint.range->min;
            o.max = fixed ? sane::Unfix(d->constraint.range->max) : d->constraint.range->max;
            o.quant = fixed ? sane::Unfix(d->constraint.range->quant) : d->constraint.range->quant;
        } else if (d->constraintType == sane::ConstraintWordList && d->constraint.wordList) {
            o.constraint = ScanOption::Constraint::Words;
            // For the list {3, 75, 150, 300} the count is 3 and the words kept are 75, 150 and
            // 300.
            const sane::Word n = std::clamp(d->constraint.wordList[0], 0, 10000);
            for (sane::Word i = 1; i <= n; i++)
                o.words.push_back(fixed ? sane::Unfix(d->constraint.wordList[i]) : d->constraint.wordList[i]);
        } else if (d->constraintType == sane::ConstraintStringList && d->constraint.stringList) {
            o.constraint = ScanOption::Constraint::Strings;
            for (const char *const *s = d->constraint.stringList; *s && o.strings.size() < 10000; s++)
                o.strings.push_back(*s);
        }
        // Values of single words and strings are read; arrays (gamma
        // tables) and buttons are not shown.
        if (o.active && d->size > 0 && d->size <= 4096) {
            if (d->type == sane::TypeString) {
                // The spare zero byte ends the text even when the device fills the whole size.
                std::vector<char> buf(static_cast<size_t>(d->size) + 1, 0);
                if (g_sane.controlOption(h, n, sane::GetValue, buf.data(), nullptr) == sane::Good)
                    o.value = buf.data();
            } else if ((d->type == sane::TypeInt || d->type == sane::TypeFixed || d->type == sane::TypeBool) &&
                       d->size == static_cast<sane::Word>(sizeof(sane::Word))) {
                sane::Word w = 0;
                if (g_sane.controlOption(h, n, sane::GetValue, &w, nullptr) == sane::Good)
                    o.value = fixed ? FormatNumber(sane::Unfix(w)) : FormatNumber(w);
            }
        }
        // Options whose value was not read are listed too, with an empty value.
        out.push_back(o);
    }
    return out;
}

// Looks the option up by name, since its number differs from device to device. desc is written
// when the option is found and left alone when the result is -1.
int OptionIndex(sane::Handle h, const std::string &name, const sane::OptionDescriptor **desc)
{
    sane::Word count = 0;
    if (g_sane.controlOption(h, 0, sane::GetValue, &count, nullptr) != sane::Good)
        return -1;
    for (sane::Word n = 1; n < count && n < 10000; n++) {
        const sane::OptionDescriptor *d = g_sane.getOptionDescriptor(h, n);
        if (d && d->name && name == d->name) {
            *desc = d;
            return n;
        }
    }
    return -1;
}

// Sends one value, given as text, in the form the option's type needs. It returns false for an
// unknown, inactive or read-only option, for text that is no number and for arrays. Allowed values
// are checked earlier, in CScanSourceModel::SetValue.
bool ApplyOption(sane::Handle h, const std::string &name, const std::string &value)
{
    const sane::OptionDescriptor *d = nullptr;
    const int n = OptionIndex(h, name, &d);
    if (n < 0 || (d->cap & sane::CapInactive) || !(d->cap & sane::CapSoftSelect))
        return false;
    sane::Word info = 0;
    if (d->type == sane::TypeString) {
        if (d->size <= 0 || d->size > 4096)
            return false;
        std::vector<char> buf(static_cast<size_t>(d->size), 0);
        // Longer text is cut to size - 1 characters, and the zeroed buffer supplies the end mark.
        std::strncpy(buf.data(), value.c_str(), buf.size() - 1);
        return g_sane.controlOption(h, n, sane::SetValue, buf.data(), &info) == sane::Good;
    }
    if (d->size != static_cast<sane::Word>(sizeof(sane::Word)))
        return false;
    double v = 0;
    if (d->type == sane::TypeBool)
        v = (value == "1" || value == "yes" || value == "true") ? 1 : 0;
    else if (!ParseNumber(value, v))
        return false;
    // For the text 300 a fixed-point option gets 19660800 and an integer one 300.
    sane::Word w = d->type == sane::TypeFixed ? sane::Fix(v) : static_cast<sane::Word>(std::lround(v));
    return g_sane.controlOption(h, n, sane::SetValue, &w, &info) == sane::Good;
}

// Asks the device again instead of the model, at the cost of a full pass over the options. A
// missing option and one without a value both give an empty string.
std::string CurrentString(sane::Handle h, const std::string &name)
{
    for (const ScanOption &o : ReadOptions(h))
        if (o.name == name)
            return o.value;
    return std::string();
}

// Looks for parts of the mode's name without regard to case. Colour is tested first, so "Color
// Halftone" counts as RGB and not as black and white; a name that fits nothing, the empty one
// included, counts as grey.
int PixelTypeOfMode(const std::string &mode)
{
    std::string m = mode;
    std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return std::tolower(c); });
    if (m.find("color") != std::string::npos || m.find("colour") != std::string::npos)
        return TWPT_RGB;
    if (m.find("lineart") != std::string::npos || m.find("binary") != std::string::npos ||
        m.find("halftone") != std::string::npos)
        return TWPT_BW;
    return TWPT_GRAY;
}

// The request travels in wParam, from where MSG_PROCESSEVENT copies it into TWMessage for the
// application.
void PostSourceRequest(TW_UINT16 request)
{
    TW_WINMSG msg{};
    msg.message = TWAIN_SOURCE_MESSAGE;
    msg.wParam = request;
    PostTwainMessage(msg);
}

// The frames of a scan as the device sent them: one of grey or RGB rows,
// or three planes of red, green and blue.
struct ScanFrames {
    std::vector<unsigned char> planes[3];
    sane::Parameters last{};
    bool rgbPlanes = false;
    int width = 0, bpl = 0, depth = 0;
};

// The bound applies to one frame and is held in 64 bits because 2147483648 is one more than an int
// can hold.
const int64_t kMaxScanBytes = int64_t(1) << 31;

// The rows of one frame into out, with the progress bar; sane::Eof when
// all came.
sane::Status ReadFrameRows(sane::Handle h, const sane::Parameters &p, std::vector<unsigned char> &out)
{
    // Reserving merely saves copies. An announced size beyond the bound is not reserved, and the
    // loop stops if the bytes really exceed it.
    if (p.lines > 0 && static_cast<int64_t>(p.lines) * p.bytesPerLine <= kMaxScanBytes)
        out.reserve(static_cast<size_t>(p.lines) * p.bytesPerLine);
    std::vector<unsigned char> buf(32768);
    // The progress bar counts rows when the device knows how many come.
    Ui().ProgressBegin(0, p.lines > 0 ? p.lines : 1);
    int64_t rowsRead = 0;
    sane::Status status = sane::Good;
    for (;;) {
        sane::Word got = 0;
        // Eof is the normal end of a frame. A read may bring less than asked and need not stop at
        // the edge of a row.
        status = g_sane.read(h, buf.data(), static_cast<sane::Word>(buf.size()), &got);
        if (status != sane::Good)
            break;
        // A length beyond the buffer would make the insert below read past its end.
        if (got < 0 || got > static_cast<sane::Word>(buf.size())) {
            status = sane::Inval;
            break;
        }
        if (static_cast<int64_t>(out.size()) + got > kMaxScanBytes) {
            status = sane::NoMem;
            break;
        }
        out.insert(out.end(), buf.begin(), buf.begin() + got);
        // Moves the bar when another whole row is complete: with 1000 bytes a row, the first 32768
        // bytes make 32 rows and the rest counts towards the next. bytesPerLine is above 0 here
        // because ReadFrames has checked it.
        if (p.lines > 0 && static_cast<int64_t>(out.size()) / p.bytesPerLine > rowsRead) {
            rowsRead = static_cast<int64_t>(out.size()) / p.bytesPerLine;
            Ui().ProgressSetPos(static_cast<int>(std::min<int64_t>(rowsRead, p.lines)));
        }
        if (Ui().ProgressCancelled()) {
            g_sane.cancel(h);
            status = sane::Cancelled;
            break;
        }
    }
    Ui().ProgressEnd();
    return status;
}

// Every frame of the scan, each checked against the first; sane::Good when
// all came.
sane::Status ReadFrames(sane::Handle h, ScanFrames &f)
{
    sane::Status status = sane::Good;
    sane::Parameters &p = f.last;
    // Three passes are enough for one frame per colour plane. A grey or RGB frame leaves the loop
    // after the first.
    for (int frame = 0; frame < 3; frame++) {
        status = g_sane.start(h);
        if (status != sane::Good)
            break;
        if (g_sane.getParameters(h, &p) != sane::Good) {
            status = sane::Inval;
            break;
        }
        // Later frames must match the first in width, row length and depth, since StoreRows walks
        // the planes with one set of sizes.
        if (p.pixelsPerLine <= 0 || p.bytesPerLine <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16) ||
            p.format < sane::FrameGray || p.format > sane::FrameBlue ||
            (frame > 0 && (p.pixelsPerLine != f.width || p.bytesPerLine != f.bpl || p.depth != f.depth))) {
            status = sane::Inval;
            break;
        }
        f.width = p.pixelsPerLine;
        f.bpl = p.bytesPerLine;
        f.depth = p.depth;
        const int64_t samples = p.format == sane::FrameRgb ? 3 : 1;
        // StoreRows takes a full packed row, so the row must hold it: 100 RGB pixels of 8 bits
        // need 2400 bits, which 300 bytes just give. The products are 64-bit because a very wide
        // row would overflow an int.
        if (static_cast<int64_t>(p.bytesPerLine) * 8 < static_cast<int64_t>(p.pixelsPerLine) * samples * p.depth) {
            status = sane::Inval;
            break;
        }
        // The format, not the order of arrival, picks the plane: red goes to 0, green to 1, blue
        // to 2, and a grey or RGB frame to 0.
        status = ReadFrameRows(h, p, f.planes[p.format >= sane::FrameRed ? p.format - sane::FrameRed : 0]);
        if (status != sane::Eof)
            break;
        status = sane::Good;
        f.rgbPlanes = f.rgbPlanes || p.format >= sane::FrameRed;
        if (p.lastFrame || p.format <= sane::FrameRgb)
            break;
    }
    return status;
}

// The frames' rows in the protocol's row form.
void StoreRows(const ScanFrames &f, int64_t lines, Scan &s)
{
    // The planes in use must hold at least the given number of full rows of bpl bytes; RunScan
    // works out that number and compares the planes before the call.
    const int width = f.width, bpl = f.bpl, depth = f.depth;
    const bool colour = f.rgbPlanes || f.last.format == sane::FrameRgb;
    s.width = width;
    s.lines = static_cast<int>(lines);
    s.samples = colour ? 3 : 1;
    s.pixelType = colour ? TWPT_RGB : depth == 1 ? TWPT_BW : TWPT_GRAY;
    // Colour of 16 bits a sample is reduced to 8: the image record keeps
    // colour in 8-bit planes.
    const int outDepth = colour && depth == 16 ? 8 : depth;
    s.bitsPerPixel = outDepth * s.samples;
    // Rounds up to whole bytes: 10 pixels take 2 bytes at 1 bit, 20 in 16-bit grey and 30 in 8-bit
    // RGB. Padding that the device added to its rows is dropped.
    s.bytesPerRow = static_cast<int>((static_cast<int64_t>(width) * s.bitsPerPixel + 7) / 8);
    s.data.resize(static_cast<size_t>(lines) * s.bytesPerRow);
    for (int64_t r = 0; r < lines; r++) {
        unsigned char *dst = s.data.data() + r * s.bytesPerRow;
        if (f.rgbPlanes) {
            for (int x = 0; x < width; x++)
                for (int c = 0; c < 3; c++) {
                    // Interleaves the planes: pixel x fills bytes 3x, 3x + 1 and 3x + 2 with red,
                    // green and blue.
                    const unsigned char *row = f.planes[c].data() + r * bpl;
                    dst[3 * x + c] = depth == 16 ? static_cast<unsigned char>(
                                                       reinterpret_cast<const uint16_t *>(row)[x] >> 8)
                                                 : row[x];
                }
            continue;
        }
        const unsigned char *row = f.planes[0].data() + r * bpl;
        if (colour && depth == 16) {
            uint16_t v;
            for (int i = 0; i < 3 * width; i++) {
                std::memcpy(&v, row + 2 * i, 2);
                // SANE delivers 16-bit samples in the machine's own byte order, so a shift finds
                // the high byte: 0x1234 gives 0x12.
                dst[i] = static_cast<unsigned char>(v >> 8);
            }
        } else if (depth == 1) {
            // SANE's line art sets a bit for black; the protocol's clears it.
            for (int i = 0; i < s.bytesPerRow; i++)
                dst[i] = static_cast<unsigned char>(~row[i]);
        } else {
            // Eight-bit samples and 16-bit grey are copied as they came.
            std::memcpy(dst, row, static_cast<size_t>(s.bytesPerRow));
        }
    }
}

// The common resolution sets both axes first, then an option for a single axis overrides it:
// resolution 300 with y-resolution 600 gives 300 by 600. The values are read back from the device,
// which may have rounded what was asked.
void StoreResolution(sane::Handle h, Scan &s)
{
    const std::string res = CurrentString(h, "resolution");
    double dpi = 0;
    if (ParseNumber(res, dpi)) {
        s.xdpi = dpi;
        s.ydpi = dpi;
    }
    const std::string xres = CurrentString(h, "x-resolution"), yres = CurrentString(h, "y-resolution");
    if (ParseNumber(xres, dpi))
        s.xdpi = dpi;
    if (ParseNumber(yres, dpi))
        s.ydpi = dpi;
}

// Reads the whole scan, frame by frame, into the protocol's row form. The
// image length may be unknown (-1, hand scanners): then the rows are
// whatever came. Sizes are 64-bit and bounded before anything is kept.
void RunScan()
{
    Source &src = g_manager.source;
    // Starting from an empty record means that a failed scan leaves ready false, and ScanPressed
    // then announces no transfer.
    src.scan = Scan();
    sane::Handle h = src.handle;
    ScanFrames frames;
    const sane::Status status = ReadFrames(h, frames);
    g_sane.cancel(h); // ends the scan whatever happened
    Scan &s = src.scan;
    if (status == sane::Cancelled) {
        s.cancelled = true;
        s.ready = true;
        return;
    }
    if (status != sane::Good) {
        Ui().Message(std::string("The scanner reported: ") + (g_sane.strstatus ? g_sane.strstatus(status) : "error"),
                     MsgIcon::Error, "");
        return;
    }
    const int bpl = frames.bpl;
    // The division drops a last row that came incomplete.
    const int64_t lines = static_cast<int64_t>(frames.planes[0].size()) / bpl;
    // The line count comes from the first plane, and StoreRows reads that many rows from the other
    // two as well.
    if (frames.rgbPlanes && (frames.planes[1].size() / bpl < static_cast<size_t>(lines) ||
                             frames.planes[2].size() / bpl < static_cast<size_t>(lines))) {
        Ui().Message("The scanner sent incomplete colour frames.", MsgIcon::Error, "");
        return;
    }
    StoreRows(frames, lines, s);
    // Comes after the cancel above, when the device is idle and can be asked for its options.
    StoreResolution(h, s);
    s.ready = true;
}

// The dialog's Scan: a scan (finished or cancelled) makes a transfer ready.
void ScanPressed()
{
    Source &src = g_manager.source;
    // The dialog stays live while a scan runs: a second Scan waits its turn.
    if (!src.enabled || src.pending > 0 || src.scanning)
        return;
    src.scanning = true;
    Ui().BeginBusy();
    RunScan();
    Ui().EndBusy();
    src.scanning = false;
    if (src.scan.ready) {
        // Set before the message is queued, because ImageInfo and MemoryBlock refuse to answer
        // while pending is 0.
        src.pending = 1;
        PostSourceRequest(MSG_XFERREADY);
    }
}

// Replaces the options vector, so a pointer obtained from ModelOption before this call no longer
// holds.
void RefreshModel()
{
    Source &src = g_manager.source;
    src.model.options = ReadOptions(src.handle);
}

// Ties the model's callbacks to the open source. They capture nothing and look at g_manager when
// called, so a copy of the model works on the source open at that moment. src.handle and
// src.device must be set first.
void PrepareModel()
{
    Source &src = g_manager.source;
    src.model = CScanSourceModel();
    src.model.device = src.device;
    src.model.apply = [](const std::string &name, const std::string &value) {
        return g_manager.source.open && ApplyOption(g_manager.source.handle, name, value);
    };
    src.model.read = [] { return ReadOptions(g_manager.source.handle); };
    src.model.scan = [] { ScanPressed(); };
    // Closing is a request: the application answers it with MSG_DISABLEDS, which takes the dialog
    // down.
    src.model.close = [] {
        if (g_manager.source.enabled)
            PostSourceRequest(MSG_CLOSEDSREQ);
    };
    RefreshModel();
}

// --- Capabilities ---

TW_HANDLE OneValue(TW_UINT16 type, TW_UINT32 item)
{
    // The block passes to the application, which frees it under the protocol.
    TW_HANDLE h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (auto *v = static_cast<TW_ONEVALUE *>(GlobalLock(h))) {
        v->ItemType = type;
        v->Item = item;
        GlobalUnlock(h);
    }
    return h;
}

// Packs the items at the size of their type. A size other than 2 takes the 4-byte branch, so type
// must be one of 2 or 4 bytes. current serves as the default index too.
TW_HANDLE Enumeration(TW_UINT16 type, const std::vector<TW_UINT32> &items, size_t current)
{
    const unsigned size = TwainItemSize(type);
    TW_HANDLE h = GlobalAlloc(GHND, sizeof(TW_ENUMERATION) + items.size() * size);
    if (auto *e = static_cast<TW_ENUMERATION *>(GlobalLock(h))) {
        e->ItemType = type;
        e->NumItems = static_cast<TW_UINT32>(items.size());
        e->CurrentIndex = static_cast<TW_UINT32>(current);
        e->DefaultIndex = static_cast<TW_UINT32>(current);
        for (size_t i = 0; i < items.size(); i++) {
            if (size == 2) {
                const TW_UINT16 v = static_cast<TW_UINT16>(items[i]);
                std::memcpy(e->ItemList + i * 2, &v, 2);
            } else {
                std::memcpy(e->ItemList + i * 4, &items[i], 4);
            }
        }
        GlobalUnlock(h);
    }
    return h;
}

// The value a MSG_SET container carries: a one-value's item or an
// enumeration's current item; false when the container cannot be read.
bool ContainerValue(const TW_CAPABILITY &cap, TW_UINT32 &value)
{
    // The counts inside the container come from the application, so the real size of the block is
    // fetched to check them against.
    const size_t size = GlobalSize(cap.hContainer);
    void *p = GlobalLock(cap.hContainer);
    if (!p)
        return false;
    bool ok = false;
    if (cap.ConType == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
        auto *v = static_cast<TW_ONEVALUE *>(p);
        const unsigned s = TwainItemSize(v->ItemType);
        // The item field is 32 bits wide whatever the type; the mask keeps the bytes that count,
        // so 0xFFFF0001 as a 16-bit type reads as 1.
        value = s == 2 ? (v->Item & 0xFFFFu) : s == 1 ? (v->Item & 0xFFu) : v->Item;
        ok = s != 0;
    } else if (cap.ConType == TWON_ENUMERATION && size >= sizeof(TW_ENUMERATION)) {
        auto *e = static_cast<TW_ENUMERATION *>(p);
        const unsigned s = TwainItemSize(e->ItemType);
        // Counted in 64 bits so that a huge NumItems cannot wrap round to a small need.
        const uint64_t need = offsetof(TW_ENUMERATION, ItemList) + static_cast<uint64_t>(e->NumItems) * s;
        if (s && e->CurrentIndex < e->NumItems && need <= size) {
            value = 0;
            std::memcpy(&value, e->ItemList + static_cast<size_t>(e->CurrentIndex) * s, s);
            ok = true;
        }
    }
    GlobalUnlock(cap.hContainer);
    return ok;
}

// Records the reason for a later DAT_STATUS call and supplies the return code, so a caller can
// fail in one statement. ManagerFail is its twin for the manager's own code.
TW_UINT16 SourceFail(TW_UINT16 cc)
{
    g_manager.source.cc = cc;
    return TWRC_FAILURE;
}

const ScanOption *ModelOption(const std::string &name)
{
    return g_manager.source.model.Find(name);
}

// Works on options refreshed on entry. A query fills cap with a new container, and MSG_GET and
// MSG_GETCURRENT get the same answer. Settings are refused while the source is enabled.
TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY *cap)
{
    Source &src = g_manager.source;
    if (!cap)
        return SourceFail(TWCC_BADVALUE);
    if (msg == MSG_SET && src.enabled)
        return SourceFail(TWCC_SEQERROR);
    RefreshModel();
    switch (cap->Cap) {
    case CAP_XFERCOUNT:
        // The count is signed: -1, the protocol's way to ask for as many as there are, arrives as
        // 65535, turns back into -1 and gives TWRC_CHECKSTATUS.
        if (msg == MSG_SET) {
            TW_UINT32 v = 0;
            if (!ContainerValue(*cap, v))
                return SourceFail(TWCC_BADVALUE);
            // One image a scan: any other count is answered with 1.
            return static_cast<TW_INT16>(v) == 1 ? TWRC_SUCCESS : TWRC_CHECKSTATUS;
        }
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = OneValue(TWTY_INT16, 1);
        return TWRC_SUCCESS;
    case ICAP_PIXELTYPE: {
        // Several modes can share a pixel type, and the first stands for it: Lineart, Halftone,
        // Gray and Color give the types BW, GRAY and RGB with the modes Lineart, Gray and Color.
        const ScanOption *mode = ModelOption("mode");
        std::vector<TW_UINT32> types;
        std::vector<std::string> modes;
        if (mode && mode->constraint == ScanOption::Constraint::Strings)
            for (const std::string &m : mode->strings) {
                const TW_UINT32 t = static_cast<TW_UINT32>(PixelTypeOfMode(m));
                if (std::find(types.begin(), types.end(), t) == types.end()) {
                    types.push_back(t);
                    modes.push_back(m);
                }
            }
        if (types.empty())
            return SourceFail(TWCC_BADCAP);
        if (msg == MSG_SET) {
            TW_UINT32 v = 0;
            if (!ContainerValue(*cap, v))
                return SourceFail(TWCC_BADVALUE);
            const auto it = std::find(types.begin(), types.end(), v);
            if (it == types.end())
                return SourceFail(TWCC_BADVALUE);
            const std::string wanted = modes[static_cast<size_t>(it - types.begin())];
            // With Halftone active, a request for BW therefore does not switch to Lineart.
            if (PixelTypeOfMode(mode->value) == static_cast<int>(v))
                return TWRC_SUCCESS; // the device's own mode of that type stays
            return src.model.SetValue("mode", wanted) ? TWRC_SUCCESS : SourceFail(TWCC_BADVALUE);
        }
        // A current mode whose type is not listed is reported as index 0.
        const auto cur = std::find(types.begin(), types.end(), static_cast<TW_UINT32>(PixelTypeOfMode(mode->value)));
        cap->ConType = TWON_ENUMERATION;
        cap->hContainer =
            Enumeration(TWTY_UINT16, types, cur == types.end() ? 0 : static_cast<size_t>(cur - types.begin()));
        return TWRC_SUCCESS;
    }
    // Memory blocks are the one mechanism on offer, in step with SourceCall, which turns the
    // native transfer down.
    case ICAP_XFERMECH:
        if (msg == MSG_SET) {
            TW_UINT32 v = 0;
            if (!ContainerValue(*cap, v))
                return SourceFail(TWCC_BADVALUE);
            return v == TWSX_MEMORY ? TWRC_SUCCESS : SourceFail(TWCC_BADVALUE);
        }
        cap->ConType = TWON_ENUMERATION;
        cap->hContainer = Enumeration(TWTY_UINT16, {TWSX_MEMORY}, 0);
        return TWRC_SUCCESS;
    case ICAP_BITDEPTH: {
        const ScanOption *depth = ModelOption("depth");
        // Without a choice of depths a setting is accepted with no effect and a query answers 8.
        if (!depth || !depth->active || depth->constraint != ScanOption::Constraint::Words) {
            if (msg == MSG_SET)
                return TWRC_SUCCESS;
            cap->ConType = TWON_ONEVALUE;
            cap->hContainer = OneValue(TWTY_UINT16, 8);
            return TWRC_SUCCESS;
        }
        std::vector<TW_UINT32> items;
        size_t current = 0;
        for (double w : depth->words) {
            // Both sides are whole numbers as text: the word 8.0 becomes "8", the form in which
            // ReadOptions stored the value.
            if (std::to_string(static_cast<int>(w)) == depth->value)
                current = items.size();
            items.push_back(static_cast<TW_UINT32>(w));
        }
        if (msg == MSG_SET) {
            TW_UINT32 v = 0;
            if (!ContainerValue(*cap, v) || std::find(items.begin(), items.end(), v) == items.end())
                return SourceFail(TWCC_BADVALUE);
            return src.model.SetValue("depth", std::to_string(v)) ? TWRC_SUCCESS : SourceFail(TWCC_BADVALUE);
        }
        cap->ConType = TWON_ENUMERATION;
        cap->hContainer = Enumeration(TWTY_UINT16, items, current);
        return TWRC_SUCCESS;
    }
    case ICAP_COMPRESSION:
        if (msg == MSG_SET) {
            TW_UINT32 v = 0;
            return ContainerValue(*cap, v) && v == TWCP_NONE ? TWRC_SUCCESS : SourceFail(TWCC_BADVALUE);
        }
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = OneValue(TWTY_UINT16, TWCP_NONE);
        return TWRC_SUCCESS;
    default:
        return SourceFail(TWCC_BADCAP);
    }
}

// --- Transfers ---

TW_FIX32 ToFix32(double v)
{
    // Splits a 16.16 number: 300.5 is 19693568, which gives Whole 300 and Frac 32768. For negative
    // values Whole rounds down, so -0.5 is -1 plus 32768 / 65536.
    TW_FIX32 f;
    const int32_t value = static_cast<int32_t>(std::lround(v * 65536.0));
    f.Whole = static_cast<TW_INT16>(value >> 16);
    f.Frac = static_cast<TW_UINT16>(value & 0xFFFF);
    return f;
}

// Describes the rows as StoreRows left them, so colour shows its reduced depth: 24 / 3 = 8 bits a
// sample. After a cancelled scan the sizes are 0, and the transfer itself reports the cancel.
TW_UINT16 ImageInfo(TW_IMAGEINFO *info)
{
    const Scan &s = g_manager.source.scan;
    if (!info)
        return SourceFail(TWCC_BADVALUE);
    if (g_manager.source.pending == 0 || !s.ready)
        return SourceFail(TWCC_SEQERROR);
    std::memset(info, 0, sizeof *info);
    info->XResolution = ToFix32(s.xdpi);
    info->YResolution = ToFix32(s.ydpi);
    info->ImageWidth = s.width;
    info->ImageLength = s.lines;
    info->SamplesPerPixel = static_cast<TW_INT16>(s.samples);
    for (int i = 0; i < s.samples; i++)
        info->BitsPerSample[i] = static_cast<TW_INT16>(s.bitsPerPixel / s.samples);
    info->BitsPerPixel = static_cast<TW_INT16>(s.bitsPerPixel);
    info->Planar = 0;
    info->PixelType = static_cast<TW_INT16>(s.pixelType);
    info->Compression = TWCP_NONE;
    return TWRC_SUCCESS;
}

// The upper limit for one block. It is at least one row, as a smaller limit would leave
// MemoryBlock no whole row to give.
unsigned BlockBytes(const Scan &s)
{
    const unsigned wanted = g_blockBytes ? g_blockBytes : 65536u;
    return std::max<unsigned>(wanted, static_cast<unsigned>(std::max(1, s.bytesPerRow)));
}

// Hands over as many whole rows as fit, starting at nextRow. The application calls again until it
// gets TWRC_XFERDONE; the rows are kept until it ends the transfer or disables the source.
TW_UINT16 MemoryBlock(TW_IMAGEMEMXFER *x)
{
    Scan &s = g_manager.source.scan;
    if (!x)
        return SourceFail(TWCC_BADVALUE);
    if (g_manager.source.pending == 0 || !s.ready)
        return SourceFail(TWCC_SEQERROR);
    if (s.cancelled)
        return TWRC_CANCEL;
    if (!x->Memory.TheMem || s.bytesPerRow <= 0)
        return SourceFail(TWCC_BADVALUE);
    void *mem = x->Memory.TheMem;
    // With TWMF_HANDLE TheMem is a global handle and must be locked to get an address; otherwise
    // it is the address itself.
    if (x->Memory.Flags & TWMF_HANDLE)
        mem = GlobalLock(static_cast<HGLOBAL>(x->Memory.TheMem));
    // With 300 bytes a row, a large buffer and the default limit of 65536, 218 rows fit (65400
    // bytes). A buffer smaller than one row gives 0 and is refused.
    const uint64_t fit = std::min<uint64_t>(x->Memory.Length, BlockBytes(s)) / static_cast<uint64_t>(s.bytesPerRow);
    if (!mem || fit == 0)
        return SourceFail(TWCC_BADVALUE);
    const int rows = static_cast<int>(std::min<uint64_t>(fit, static_cast<uint64_t>(s.lines - s.nextRow)));
    std::memcpy(mem, s.data.data() + static_cast<size_t>(s.nextRow) * s.bytesPerRow,
                static_cast<size_t>(rows) * s.bytesPerRow);
    if (x->Memory.Flags & TWMF_HANDLE)
        GlobalUnlock(static_cast<HGLOBAL>(x->Memory.TheMem));
    x->Compression = TWCP_NONE;
    x->BytesPerRow = static_cast<TW_UINT32>(s.bytesPerRow);
    x->Columns = static_cast<TW_UINT32>(s.width);
    x->Rows = static_cast<TW_UINT32>(rows);
    x->XOffset = 0;
    // nextRow still names the first row of this block; it moves on below, once the record is
    // filled.
    x->YOffset = static_cast<TW_UINT32>(s.nextRow);
    x->BytesWritten = static_cast<TW_UINT32>(rows) * x->BytesPerRow;
    s.nextRow += rows;
    return s.nextRow >= s.lines ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// --- Entry points ---

TW_UINT16 ManagerFail(TW_UINT16 cc)
{
    g_manager.cc = cc;
    return TWRC_FAILURE;
}

void CloseSourceNow()
{
    Source &src = g_manager.source;
    // The dialog goes before the handle, because the model's callbacks use that handle.
    if (src.dialogShown)
        TwainHost().CloseSourceDialog();
    if (src.handle) {
        // Ends a scan that may still be under way before the device is closed.
        g_sane.cancel(src.handle);
        g_sane.close(src.handle);
    }
    src.model = CScanSourceModel();
    src.open = false;
    src.handle = nullptr;
    src.enabled = false;
    src.dialogShown = false;
    src.pending = 0;
    src.scan = Scan();
    src.device.clear();
}

// The condition code of the last failure, cleared once read.
TW_UINT16 AnswerStatus(TW_MEMREF data, TW_UINT16 &cc)
{
    // With nowhere to write it, the code is kept for the next request.
    if (!data)
        return TWRC_FAILURE;
    auto *st = static_cast<TW_STATUS *>(data);
    st->ConditionCode = cc;
    st->Reserved = 0;
    cc = TWCC_SUCCESS;
    return TWRC_SUCCESS;
}

// Serves calls without a destination. The expected order is MSG_OPENDSM, listing or choosing,
// MSG_OPENDS, MSG_CLOSEDS and MSG_CLOSEDSM; the manager cannot be closed while a source is open.
TW_UINT16 ManagerCall(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    // Answered before the check for an open manager, so the reason for a failed MSG_OPENDSM can be
    // asked.
    if (dat == DAT_STATUS && msg == MSG_GET)
        return AnswerStatus(data, g_manager.cc);
    if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
        if (g_manager.open)
            return ManagerFail(TWCC_SEQERROR);
        sane::Word version = 0;
        if (g_sane.init(&version, &AuthCallback) != sane::Good)
            return ManagerFail(TWCC_BUMMER);
        g_manager.open = true;
        return TWRC_SUCCESS;
    }
    if (!g_manager.open)
        return ManagerFail(TWCC_SEQERROR);
    if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) {
        if (g_manager.source.open)
            return ManagerFail(TWCC_SEQERROR);
        g_sane.exit();
        g_manager.open = false;
        g_manager.devices.clear();
        return TWRC_SUCCESS;
    }
    if (dat != DAT_IDENTITY || !data)
        return ManagerFail(TWCC_BADPROTOCOL);
    auto *id = static_cast<TW_IDENTITY *>(data);
    switch (msg) {
    case MSG_GETDEFAULT: {
        if (!ListDevices())
            return ManagerFail(TWCC_BUMMER);
        const int d = DefaultDevice();
        if (d < 0)
            return ManagerFail(TWCC_NODS);
        FillIdentity(*id, static_cast<size_t>(d));
        return TWRC_SUCCESS;
    }
    case MSG_GETFIRST:
        if (!ListDevices())
            return ManagerFail(TWCC_BUMMER);
        // From here MSG_GETFIRST goes on as MSG_GETNEXT, which walks the stored list without
        // asking SANE again.
        g_manager.enumerator = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        // The end of the list is no failure, so the condition code stays as it was.
        if (g_manager.enumerator >= g_manager.devices.size())
            return TWRC_ENDOFLIST;
        FillIdentity(*id, g_manager.enumerator++);
        return TWRC_SUCCESS;
    case MSG_USERSELECT: {
        if (!ListDevices())
            return ManagerFail(TWCC_BUMMER);
        if (g_manager.devices.empty())
            return ManagerFail(TWCC_NODS);
        const int chosen = TwainHost().ChooseDevice(g_manager.devices, DefaultDevice());
        // A result outside the list means that nothing was chosen, and the earlier choice stays.
        if (chosen < 0 || chosen >= static_cast<int>(g_manager.devices.size()))
            return TWRC_CANCEL;
        // DefaultDevice looks at this name before the remembered one, so the choice holds at once.
        g_manager.chosen = g_manager.devices[static_cast<size_t>(chosen)].name;
        TwainHost().RememberDevice(g_manager.chosen);
        FillIdentity(*id, static_cast<size_t>(chosen));
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
        if (g_manager.source.open)
            return ManagerFail(TWCC_MAXCONNECTIONS);
        if (!ListDevices())
            return ManagerFail(TWCC_BUMMER);
        int d = -1;
        // An Id within the list wins; failing that the name is tried, and an identity with neither
        // gets the default device. A name that matches nothing ends in TWCC_NODS.
        if (id->Id != 0 && id->Id <= g_manager.devices.size())
            d = static_cast<int>(id->Id) - 1;
        else if (id->ProductName[0] != 0) {
            // CopyStr32 may have cut ProductName, so the device's name is compared up to the same
            // length.
            for (size_t i = 0; i < g_manager.devices.size(); i++)
                if (g_manager.devices[i].name.compare(0, sizeof(TW_STR32) - 1, id->ProductName) == 0)
                    d = static_cast<int>(i);
        } else {
            d = DefaultDevice();
        }
        if (d < 0)
            return ManagerFail(TWCC_NODS);
        Source &src = g_manager.source;
        // The handle stays local until the device has opened, so a failure leaves the source
        // closed.
        sane::Handle h = nullptr;
        const std::string name = g_manager.devices[static_cast<size_t>(d)].name;
        if (g_sane.open(name.c_str(), &h) != sane::Good || !h)
            return ManagerFail(TWCC_NODS);
        src.open = true;
        src.handle = h;
        src.device = name;
        FillIdentity(*id, static_cast<size_t>(d));
        // SaneEntry compares the Id of later calls with this copy.
        src.identity = *id;
        src.cc = TWCC_SUCCESS;
        PrepareModel();
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        if (!g_manager.source.open)
            return ManagerFail(TWCC_SEQERROR);
        if (g_manager.source.enabled)
            return ManagerFail(TWCC_SEQERROR);
        CloseSourceNow();
        return TWRC_SUCCESS;
    default:
        return ManagerFail(TWCC_BADPROTOCOL);
    }
}

// Serves calls to the open source. The usual order is enable, scan, image information, memory
// blocks, end of transfer, disable.
TW_UINT16 SourceCall(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    Source &src = g_manager.source;
    if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET)
        return AnswerStatus(data, src.cc);
    if (dg == DG_CONTROL && dat == DAT_CAPABILITY && (msg == MSG_GET || msg == MSG_SET || msg == MSG_GETCURRENT))
        return Capability(msg, static_cast<TW_CAPABILITY *>(data));
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS) {
        if (src.enabled || !data)
            return SourceFail(TWCC_SEQERROR);
        auto *ui = static_cast<TW_USERINTERFACE *>(data);
        // Set before the dialog and the scan, as ScanPressed does nothing while it is false.
        src.enabled = true;
        RefreshModel();
        // When the host shows no dialog it returns false, and the source scans directly as if
        // ShowUI were off.
        src.dialogShown = ui->ShowUI && TwainHost().ShowSourceDialog(src.model);
        if (!src.dialogShown) {
            // Without a dialog the source scans at once and, when nothing
            // came, asks to be closed.
            ScanPressed();
            if (src.pending == 0)
                PostSourceRequest(MSG_CLOSEDSREQ);
        }
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && msg == MSG_DISABLEDS) {
        if (!src.enabled)
            return SourceFail(TWCC_SEQERROR);
        if (src.dialogShown)
            TwainHost().CloseSourceDialog();
        src.dialogShown = false;
        src.enabled = false;
        src.pending = 0;
        src.scan = Scan();
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
        auto *ev = static_cast<TW_EVENT *>(data);
        if (!ev)
            return SourceFail(TWCC_BADVALUE);
        ev->TWMessage = MSG_NULL;
        // The application passes its messages through here. Those of other origin are answered
        // with TWRC_NOTDSEVENT, and it handles them itself.
        auto *m = static_cast<const TW_WINMSG *>(ev->pEvent);
        if (!m || m->message != TWAIN_SOURCE_MESSAGE)
            return TWRC_NOTDSEVENT;
        ev->TWMessage = static_cast<TW_UINT16>(m->wParam);
        return TWRC_DSEVENT;
    }
    if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS && (msg == MSG_ENDXFER || msg == MSG_RESET)) {
        if (src.pending == 0)
            return SourceFail(TWCC_SEQERROR);
        // Drops the image and makes room for the next one; the source stays enabled, so its dialog
        // can scan again. Count is 0 because a scan gives one image.
        src.pending = 0;
        src.scan = Scan();
        if (data)
            static_cast<TW_PENDINGXFERS *>(data)->Count = 0;
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_SETUPMEMXFER && msg == MSG_GET) {
        auto *setup = static_cast<TW_SETUPMEMXFER *>(data);
        if (!setup)
            return SourceFail(TWCC_BADVALUE);
        // Before a scan the row size is 0, and 1 takes its place to avoid a division by zero. With
        // 300-byte rows the preferred size is 65536 / 300 * 300 = 65400.
        const unsigned row = static_cast<unsigned>(std::max(1, src.scan.bytesPerRow));
        setup->MinBufSize = row;
        setup->MaxBufSize = TWON_DONTCARE32;
        setup->Preferred = BlockBytes(src.scan) / row * row;
        return TWRC_SUCCESS;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET)
        return ImageInfo(static_cast<TW_IMAGEINFO *>(data));
    if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER && msg == MSG_GET)
        return MemoryBlock(static_cast<TW_IMAGEMEMXFER *>(data));
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER)
        return SourceFail(TWCC_SEQERROR); // not offered
    return SourceFail(TWCC_BADPROTOCOL);
}

// The single entry point handed to the application. The handle check makes a pointer kept after
// UnloadTwainManager fail instead of calling into a closed library. origin must be present but is
// not used further.
TW_UINT16 SaneEntry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data)
{
    if (!origin || !g_sane.handle)
        return TWRC_FAILURE;
    if (!dest)
        return dg == DG_CONTROL ? ManagerCall(dat, msg, data) : ManagerFail(TWCC_BADPROTOCOL);
    if (!g_manager.source.open || dest->Id != g_manager.source.identity.Id)
        return ManagerFail(TWCC_BADDEST);
    return SourceCall(dg, dat, msg, data);
}

} // namespace

// --- The model of the source's dialog ---

const ScanOption *CScanSourceModel::Find(const std::string &name) const
{
    // The result points into options and holds until they are replaced, as a successful SetValue
    // may do. Among equal names the first is found.
    for (const ScanOption &o : options)
        if (o.name == name)
            return &o;
    return nullptr;
}

bool CScanSourceModel::Offers(const std::string &name) const
{
    const ScanOption *o = Find(name);
    return o && o->active && o->settable;
}

std::string CScanSourceModel::Value(const std::string &name) const
{
    const ScanOption *o = Find(name);
    return o ? o->value : std::string();
}

// Moves v to the nearest allowed value. With minimum 75, maximum 600 and step 25, 290 gives 75 + 9
// * 25 = 300. An option without a constraint returns v unchanged.
double CScanSourceModel::Snap(const ScanOption &o, double v)
{
    if (o.constraint == ScanOption::Constraint::Range) {
        v = std::clamp(v, o.min, o.max);
        // The last step can pass the maximum: from 0 to 10 in steps of 4, 10 rounds to 12 and is
        // held at 10.
        if (o.quant > 0)
            v = std::min(o.max, o.min + std::round((v - o.min) / o.quant) * o.quant);
        return v;
    }
    if (o.constraint == ScanOption::Constraint::Words && !o.words.empty()) {
        double best = o.words.front();
        // A tie stays with the earlier word: 225 among 75, 150 and 300 gives 150.
        for (double w : o.words)
            if (std::fabs(w - v) < std::fabs(best - v))
                best = w;
        return best;
    }
    return v;
}

// Checks the text against the option's type and constraint, sends it through apply and rereads the
// options. A number outside the constraint is refused, not moved; Snap is there for that.
bool CScanSourceModel::SetValue(const std::string &name, const std::string &value)
{
    const ScanOption *o = Find(name);
    if (!o || !o->active || !o->settable)
        return false;
    std::string text = value;
    switch (o->kind) {
    case ScanOption::Kind::String:
        if (o->constraint == ScanOption::Constraint::Strings &&
            std::find(o->strings.begin(), o->strings.end(), value) == o->strings.end())
            return false;
        break;
    case ScanOption::Kind::Int:
    case ScanOption::Kind::Fixed: {
        double v = 0;
        if (!ParseNumber(value, v))
            return false;
        if (o->constraint == ScanOption::Constraint::Range && (v < o->min || v > o->max))
            return false;
        if (o->constraint == ScanOption::Constraint::Words &&
            std::find(o->words.begin(), o->words.end(), v) == o->words.end())
            return false;
        text = FormatNumber(v);
        break;
    }
    // Passed on as given; ApplyOption takes 1, yes and true as on and other text as off.
    case ScanOption::Kind::Bool:
        break;
    default:
        return false;
    }
    if (!apply || !apply(name, text))
        return false;
    // One setting can change the limits or the activity of other options, so the list is read
    // again. o points into the old list and must not be used after this.
    if (read)
        options = read();
    return true;
}

// --- The host ---

int CTwainHost::ChooseDevice(const std::vector<ScanDeviceInfo> &devices, int current)
{
    // The plain host asks nobody: it takes the current device, or the first when current is out of
    // range. The -1 for an empty list counts as a cancelled choice.
    if (devices.empty())
        return -1;
    return current >= 0 && current < static_cast<int>(devices.size()) ? current : 0;
}

bool CTwainHost::GetMessage(TW_WINMSG &msg)
{
    return TakeTwainMessage(msg);
}

bool CTwainHost::AskCredentials(const std::string &, std::string &, std::string &)
{
    // With no credentials given, SaneAuthorize leaves both of SANE's buffers empty.
    return false;
}

CTwainHost &TwainHost()
{
    return g_host ? *g_host : g_plainHost;
}

// Takes no ownership, so the host must live as long as it is set. The old pointer is returned so
// that the caller can put it back; null returns to the plain host.
CTwainHost *SetTwainHost(CTwainHost *host)
{
    CTwainHost *prev = g_host;
    g_host = host;
    return prev;
}

void PostTwainMessage(const TW_WINMSG &msg)
{
    g_messages.push_back(msg);
}

bool TakeTwainMessage(TW_WINMSG &msg)
{
    // msg is left as it was when nothing waits.
    if (g_messages.empty())
        return false;
    msg = g_messages.front();
    g_messages.pop_front();
    return true;
}

bool HasTwainMessage()
{
    return !g_messages.empty();
}

void ClearTwainMessages()
{
    g_messages.clear();
}

// An override comes first and keeps SANE from being loaded. Null means that the library or one of
// its functions was not found.
DSMENTRYPROC LoadTwainManager()
{
    if (g_override)
        return g_override;
    return LoadSane() ? &SaneEntry : nullptr;
}

void UnloadTwainManager()
{
    // An open manager keeps the library loaded, since sane_exit has yet to run.
    if (g_override || !g_sane.handle || g_manager.open)
        return;
    dlclose(g_sane.handle);
    g_sane = sane::Library();
}

void SetSaneLibraryName(const std::string &soname)
{
    // Takes effect at the next load; a library already open stays in use.
    g_soname = soname;
}

void SetTwainManagerOverride(DSMENTRYPROC entry)
{
    g_override = entry;
}

void SetScanTransferBlockBytes(unsigned bytes)
{
    // 0 brings back the default of 65536, and BlockBytes raises a value smaller than one row.
    g_blockBytes = bytes;
}

// Asks the host for a name and password and copies them into SANE's buffers, each of size bytes. A
// refusal leaves both as empty strings.
void SaneAuthorize(const char *resource, char *user, char *password, size_t size)
{
    // Zeroed here and later filled up to size - 1, so the text keeps its end mark even when it is
    // cut.
    if (user && size)
        std::memset(user, 0, size);
    if (password && size)
        std::memset(password, 0, size);
    std::string u, p;
    const bool given = TwainHost().AskCredentials(resource ? resource : "", u, p);
    if (given && user && password && size) {
        std::strncpy(user, u.c_str(), size - 1);
        std::strncpy(password, p.c_str(), size - 1);
    }
    // The copies of our own are wiped before their memory is given back.
    volatile char *vu = u.empty() ? nullptr : &u[0];
    // volatile keeps the compiler from dropping these writes to a string that is about to be
    // destroyed.
    for (size_t i = 0; vu && i < u.size(); i++)
        vu[i] = 0;
    volatile char *vp = p.empty() ? nullptr : &p[0];
    for (size_t i = 0; vp && i < p.size(); i++)
        vp[i] = 0;
}
