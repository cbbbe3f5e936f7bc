/*
 * Holds the editing state of a 256-entry colour palette shown as a 16 x 16 grid and moves it to
 * and from text files. A drag sets the selection rectangle, and a colour pick then applies to the
 * cells that rectangle meets, so both must be measured in the same drawing area. Files, colours
 * and messages are asked for through Ui(), and a cancelled chooser leaves the entries as they
 * were. Loading and resetting write straight into the same entries array that saving reads.
 */
#include "raster/PaletteDlgModel.h"

#include <algorithm>
#include <cstdio>

#include "platform/TextFile.h"
#include "platform/UiServices.h"

const char *const kPaletteFileFilter = "Palette Files (*.pal) |*.pal||";

bool ReadPaletteFile(const std::string &path, PaletteEntry *entries)
{
    TextLineReader in(path);
    if (!in.IsOpen())
        return false;
    std::string line;
    // The index is tested before ReadLine, so a 257th line is not read. A line that fails to parse
    // still uses up its index.
    for (int i = 0; i < 256 && in.ReadLine(line); i++) {
        int red = 0, green = 0, blue = 0;
        if (ScanC(line.c_str(), "%d%d%d", &red, &green, &blue) != 3)
            continue;
        // Conversion to an unsigned byte is the value modulo 256.
        entries[i].red = static_cast<BYTE>(red);
        entries[i].green = static_cast<BYTE>(green);
        entries[i].blue = static_cast<BYTE>(blue);
    }
    return true;
}

bool WritePaletteFile(const std::string &path, const PaletteEntry *entries)
{
    TextFileWriter out(path);
    if (!out.IsOpen())
        return false;
    for (int i = 0; i < 256; i++)
        out.Printf("%d %d %d\n", entries[i].red, entries[i].green, entries[i].blue);
    // The result of Close is passed on, so a failure it reports reaches SavePalette and its
    // message.
    return out.Close();
}

CPaletteDlgModel::CPaletteDlgModel()
{
    for (PaletteEntry &e : entries)
        e = PaletteEntry{};
}

void CPaletteDlgModel::SetEntries(const PaletteEntry *source, int count)
{
    if (!source)
        return;
    // A negative count copies nothing, and entries past count keep their values. The source must
    // hold at least the clamped count.
    std::copy(source, source + std::clamp(count, 0, 256), entries);
}

std::string CPaletteDlgModel::RangeText(const CRasterImage &image)
{
    // The depth is tested first, so a 1-bit image gets the bilevel text whatever IsGrey says.
    if (image.bitsPerSample == 1)
        return "Bi-level Image Range: 0 - 1";
    if (image.IsGrey())
        return FormatC("Image Grayscale Range: %d - %d", 0, 255);
    return "Color Image Pixel Range: 0 - 255";
}

RECT CPaletteDlgModel::CellRect(int index, int width, int height)
{
    // The division is done in floating point and only the edges are truncated, so neighbours share
    // an edge and leave no gaps. With width 99 a cell is 6.25 wide: column 1 spans 6 to 12 and
    // column 2 spans 12 to 18.
    const double cellWidth = (width + 1) / 16.0, cellHeight = (height + 1) / 16.0;
    const int row = index / 16, column = index % 16;
    return RECT{static_cast<LONG>(column * cellWidth), static_cast<LONG>(row * cellHeight),
                static_cast<LONG>((column + 1) * cellWidth), static_cast<LONG>((row + 1) * cellHeight)};
}

void CPaletteDlgModel::SetSelection(POINT from, POINT to)
{
    // A click without movement, or a purely horizontal or vertical drag, gives an empty rectangle,
    // which OnPickColor treats as no selection.
    selection = RECT{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y)};
}

void CPaletteDlgModel::SetSelectedColour(COLORREF colour, int width, int height)
{
    for (int i = 0; i < 256; i++) {
        const RECT cell = CellRect(i, width, height);
        RECT common;
        // Partial overlap is enough, but touching an edge is not. With 20-pixel cells, a selection
        // from (10,10) to (30,15) takes cells 0 and 1.
        if (!IntersectRect(&common, &cell, &selection))
            continue;
        entries[i].red = GetRValue(colour);
        entries[i].green = GetGValue(colour);
        entries[i].blue = GetBValue(colour);
    }
}

bool CPaletteDlgModel::OnPickColor(int width, int height)
{
    if (IsRectEmpty(&selection)) {
        Ui().Message("Please draw a rectangle to select color entries first.");
        return false;
    }
    // The chooser starts from the first selected cell in index order, or from white when the
    // selection meets no cell.
    COLORREF colour = RGB(255, 255, 255);
    for (int i = 0; i < 256; i++) {
        const RECT cell = CellRect(i, width, height);
        RECT common;
        if (IntersectRect(&common, &cell, &selection)) {
            colour = RGB(entries[i].red, entries[i].green, entries[i].blue);
            break;
        }
    }
    if (!Ui().ChooseColour(&colour))
        return false;
    SetSelectedColour(colour, width, height);
    return true;
}

bool CPaletteDlgModel::OpenPalette(const std::string &path)
{
    // The file is read straight into the entries. A file that can't be opened fails before the
    // first write, so the old palette stays.
    if (ReadPaletteFile(path, entries))
        return true;
    Ui().Message("Error opening palette file.", MsgIcon::Error);
    return false;
}

bool CPaletteDlgModel::SavePalette(const std::string &path) const
{
    if (WritePaletteFile(path, entries))
        return true;
    Ui().Message("Error opening palette file.", MsgIcon::Error);
    return false;
}

bool CPaletteDlgModel::OnOpenPalette()
{
    const std::string path = Ui().ChooseOpenFile("Open", kPaletteFileFilter, "*.pal");
    // An empty path ends here without a message, as nothing was chosen.
    return !path.empty() && OpenPalette(path);
}

bool CPaletteDlgModel::OnSavePalette() const
{
    const std::string path = Ui().ChooseSaveFile("Save As", kPaletteFileFilter, "*.pal");
    return !path.empty() && SavePalette(path);
}

void CPaletteDlgModel::DefaultEntries(const CRasterImage &image, PaletteEntry *out)
{
    CImagePalette palette;
    CreateImagePalette(image, &palette);
    std::copy(palette.entries, palette.entries + 256, out);
    // The display palette of a bilevel image has two entries; the dialog
    // fills the rest of its cells with the grey ramp.
    if (image.bitsPerSample == 1)
        for (int i = 2; i < 256; i++)
            out[i] = GreyEntry(i, kPaletteReserved);
}

bool CPaletteDlgModel::OnReset()
{
    // The image is only borrowed, so it must outlive its use here. Selection and range text are
    // not touched by a reset.
    if (!image || !image->pixels)
        return false;
    DefaultEntries(*image, entries);
    return true;
}
