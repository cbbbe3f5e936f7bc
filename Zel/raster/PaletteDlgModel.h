// The model of the "Define Color Palette" dialog: the 256 display palette
// entries shown as 16 x 16 cells, the selection rectangle drawn over them,
// palette files (".pal": 256 lines "red green blue") and the reset to the
// palette the image's kind gives.
#ifndef ZEL_RASTER_PALETTEDLGMODEL_H
#define ZEL_RASTER_PALETTEDLGMODEL_H

#include <string>

#include "platform/WinTypes.h"
#include "raster/DisplayBitmap.h"
#include "raster/RasterImage.h"

extern const char *const kPaletteFileFilter;

// Reads a palette file into the entries: at most 256 lines, line i setting
// entry i when it begins with three integers (each kept as a byte, that is
// modulo 256); other lines leave their entry, flags are kept. False when
// the file cannot be opened.
bool ReadPaletteFile(const std::string &path, PaletteEntry *entries);
// Writes the 256 entries, one "red green blue" line each (CR LF).
bool WritePaletteFile(const std::string &path, const PaletteEntry *entries);

class CPaletteDlgModel {
public:
    CPaletteDlgModel();

    PaletteEntry entries[256];
    std::string rangeText;         // set by the caller
    const CRasterImage *image = nullptr; // what Reset reads
    RECT selection{0, 0, 0, 0};    // drawing-area pixels; empty: nothing selected

    // Copies count entries (at most 256).
    void SetEntries(const PaletteEntry *source, int count);

    // The range text for the image shown.
    static std::string RangeText(const CRasterImage &image);

    // The cell of entry index in a drawing area of width x height pixels:
    // 16 columns and 16 rows of (width + 1) / 16 by (height + 1) / 16.
    static RECT CellRect(int index, int width, int height);
    // The selection as dragged from one corner to the other, put in order.
    void SetSelection(POINT from, POINT to);

    // Pick Color: without a selection the message, else the colour chooser;
    // on OK every cell meeting the selection takes the colour (flags kept).
    // True when entries changed.
    bool OnPickColor(int width, int height);
    void SetSelectedColour(COLORREF colour, int width, int height);

    // Open Palette and Save Palette through the file choosers, with
    // "Error opening palette file." when the file cannot be read or written.
    bool OnOpenPalette();
    bool OnSavePalette() const;
    bool OpenPalette(const std::string &path);
    bool SavePalette(const std::string &path) const;

    // Reset: the palette of the image's kind; nothing without pixels.
    bool OnReset();
    static void DefaultEntries(const CRasterImage &image, PaletteEntry *out);
};

#endif
