// Acquiring one image from a scanner through the data source manager into
// an image record. The session walks the protocol's states 1 to 7 by the
// result of each call, negotiates the transfer, runs its own message loop
// while the source's dialog is up, and shows every failed step in a message.
#ifndef ZEL_RASTER_TWAIN_H
#define ZEL_RASTER_TWAIN_H

#include "platform/ScanSource.h"
#include "platform/Twain.h"
#include "raster/RasterImage.h"

class CTwain {
public:
    explicit CTwain(CRasterImage *image = nullptr);
    virtual ~CTwain();
    CTwain(const CTwain &) = delete;
    CTwain &operator=(const CTwain &) = delete;

    void SetParentWindow(void *window) { m_owner = window; }
    // Whether the manager can be loaded; decided once for the program's run.
    bool IsAvailable();
    // The manager's source selection; its choice becomes the default source.
    bool SelectSource(void *window);
    // 1 when an image came into the bound record, else 0.
    int Acquire(void *window);
    int GetState() const { return m_state; }

    // Called during a transfer; a derived class may store rows elsewhere.
    // The base versions count the rows they store: a transfer that stored
    // none acquired nothing.
    virtual int BeginImage(int width, int length, int bitsPerPixel, int samplesPerPixel, int quirk);
    // Rows in the image record's scan-row form (each row padded to 4 bytes).
    virtual int PutRows(int x, int y, int columns, int rows, const unsigned char *data);
    // Blocks of 9 to 23 bits a pixel: 16-bit grey rows (2 bytes a sample in
    // the host's order, rows padded to 4 bytes) go to the 16-bit record;
    // other depths are not stored.
    virtual int ContinueTransfer(int x, int y, int columns, int rows, const unsigned char *data);

    // Tests: forget that the manager's availability was decided.
    static void ForgetAvailability();

protected:
    bool LoadSourceManager();
    bool OpenSourceManager(void *window);
    bool OpenSource();
    bool NegotiateCapabilities();
    bool EnableSource(void *window);
    bool ProcessEvent(const TW_WINMSG &msg, void *window);
    bool EndTransfer();
    bool CancelPendingTransfers();
    bool DisableSource(void *window);
    bool CloseSource(void *window);
    bool CloseSourceManager(void *window);
    bool UnloadSourceManager();
    bool DropToState(int target, void *window);
    TW_UINT16 CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    void ReportError(int index);

private:
    TW_UINT16 Call(bool toSource, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    void TrackState(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    bool TransferReady();
    int MemoryTransfer();
    int NativeTransfer();
    // Hands one checked memory block to the row slots.
    int StoreBlock(const TW_IMAGEMEMXFER &block, const unsigned char *buffer, size_t bufferBytes);
    int NegotiateBitDepth();

    int m_imageCame = 0;
    int m_firstBlock = 1;
    TW_IMAGEINFO m_info{};
    int m_state = 1;
    int m_startState = 1;
    TW_IDENTITY m_app{};
    TW_UINT16 m_rc = TWRC_SUCCESS;
    TW_UINT16 m_cc = TWCC_SUCCESS;
    TW_USERINTERFACE m_ui{};
    TW_PENDINGXFERS m_pending{};
    TW_UINT16 m_mech = TWSX_NATIVE;
    void *m_owner = nullptr;
    CRasterImage *m_image;
    int m_quirk = 0;
    bool m_holdsManager = false;

protected:
    int64_t m_rowsStored = 0;
};

#endif
