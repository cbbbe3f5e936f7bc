// The scanner data source manager over SANE, and what it needs of the
// program around it (CTwainHost: remembered device, source selection, the
// source's own dialog, the message loop, credentials for network scanners).
//
// SANE is loaded at run time by its soname, so the program starts and
// simply finds no manager when the library is not installed.
#ifndef PLATFORM_SCANSOURCE_H
#define PLATFORM_SCANSOURCE_H

#include <functional>
#include <string>
#include <vector>

#include "platform/Twain.h"

// The window message a source posts to the application's loop; its wParam
// carries the source's request (MSG_XFERREADY or MSG_CLOSEDSREQ).
#define TWAIN_SOURCE_MESSAGE 0x8101u

struct ScanDeviceInfo {
    std::string name;
    std::string vendor;
    std::string model;
    std::string type;
};

// One setting of a scanner as its dialog shows it.
struct ScanOption {
    enum class Kind { Bool, Int, Fixed, String, Button, Group };
    enum class Constraint { None, Range, Words, Strings };
    std::string name;
    std::string title;
    Kind kind = Kind::Int;
    int unit = 0; // 0 none, 1 pixel, 2 bit, 3 mm, 4 dpi, 5 percent, 6 microsecond
    bool active = false;
    bool settable = false;
    Constraint constraint = Constraint::None;
    double min = 0, max = 0, quant = 0;
    std::vector<double> words;
    std::vector<std::string> strings;
    std::string value; // the current value as text (numbers in the C locale)
};

// The source's dialog as plain data: the device's settings (resolution,
// mode, depth, scan area and the rest), Scan and Close. Changing a value
// goes to the device at once, and the settings are read back, because one
// setting may change the range of another (the depths a mode offers).
class CScanSourceModel {
public:
    std::string device;
    std::vector<ScanOption> options;

    // Set by the source: sets one option on the device (false when refused),
    // reads all options back, starts a scan, asks to close the dialog.
    std::function<bool(const std::string &name, const std::string &value)> apply;
    std::function<std::vector<ScanOption>()> read;
    std::function<void()> scan;
    std::function<void()> close;

    const ScanOption *Find(const std::string &name) const;
    // Whether the dialog offers the setting: the device has it, active and settable.
    bool Offers(const std::string &name) const;
    std::string Value(const std::string &name) const;
    // Checks the value against the option's constraint, applies it and
    // reloads; false when the value is out of range or the device refused.
    bool SetValue(const std::string &name, const std::string &value);
    // The value nearest to `value` that the option allows (ranges clamped
    // and quantised, lists: the nearest entry).
    static double Snap(const ScanOption &option, double value);
    void Scan()
    {
        if (scan)
            scan();
    }
    void Close()
    {
        if (close)
            close();
    }
};

class CTwainHost {
public:
    virtual ~CTwainHost() = default;
    // The device remembered in the settings; empty when none.
    virtual std::string RememberedDevice() { return m_device; }
    virtual void RememberDevice(const std::string &name) { m_device = name; }
    // The manager's source selection: the index of the device chosen, -1
    // when the person cancelled.
    virtual int ChooseDevice(const std::vector<ScanDeviceInfo> &devices, int current);
    // Shows the source's dialog, modeless, over the model; false when
    // there is no interface to show (the source then scans at once).
    virtual bool ShowSourceDialog(CScanSourceModel &) { return false; }
    virtual void CloseSourceDialog() {}
    // The owner window is disabled while the source is enabled.
    virtual void EnableOwner(void *, bool) {}
    // The next message of the application's loop; false when the loop ends.
    // Without an interface only the posted messages come, and an empty queue
    // ends the loop: nothing could ever arrive.
    virtual bool GetMessage(TW_WINMSG &msg);
    virtual void DispatchMessage(const TW_WINMSG &) {}
    // User name and password that a network scanner asks for a resource.
    // Called with empty strings; false cancels. The caller copies the texts
    // to the backend and wipes them: they are never logged or kept.
    virtual bool AskCredentials(const std::string &resource, std::string &user, std::string &password);

private:
    std::string m_device;
};

CTwainHost &TwainHost();
// Installs a host; null restores the plain one. Returns the previous one.
CTwainHost *SetTwainHost(CTwainHost *host);

// The application loop's posted messages.
void PostTwainMessage(const TW_WINMSG &msg);
bool TakeTwainMessage(TW_WINMSG &msg);
bool HasTwainMessage();
void ClearTwainMessages();

// Loads the manager: the entry point, or null when SANE cannot be loaded.
DSMENTRYPROC LoadTwainManager();
// Unloads it when no session uses it.
void UnloadTwainManager();
// The soname SANE is loaded by ("libsane.so.1"); tests name a missing one.
void SetSaneLibraryName(const std::string &soname);
// Tests replace the manager by their own entry point; null restores SANE.
void SetTwainManagerOverride(DSMENTRYPROC entry);

// The SANE authorisation callback: asks the host and copies the answers
// into SANE's buffers (each `size` bytes), wiping every copy of its own.
void SaneAuthorize(const char *resource, char *user, char *password, size_t size);

// The source's block size in bytes for memory transfers (tests make it
// small to see blocks split an image); 0 restores the default.
void SetScanTransferBlockBytes(unsigned bytes);

#endif
