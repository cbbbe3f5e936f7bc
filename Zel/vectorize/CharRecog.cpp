/*
 * Samples characters from an image into small grids, compares the grids, and keeps the trained set
 * in memory, in text files and in the project archive. AddTrainingChar samples a new CChar with
 * the list's grid size, and Recognize scores a sample against each stored character through
 * Similarity. Cells can only be compared between grids of equal size, so the loaders check sizes
 * and Recognize turns away a sample of another size. Both loaders build a separate set and swap it
 * in at the end, so a rejected file or damaged archive leaves the current set alone.
 */
#include "vectorize/CharRecog.h"

#include <algorithm>
#include <new>

#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "raster/RasterImage.h"
#include "raster/Threshold.h"
#include "geometry/Geometry.h"
#include "vector/SideFileText.h"

IMPLEMENT_SERIAL(CChar, nullptr, 1)
IMPLEMENT_SERIAL(CCharList, nullptr, 1)

namespace {

const char *const kOcrHeader = "ZEL OCR FILE";

// Also bounds memory: the largest grid has 256 * 256 = 65536 cells.
bool GridSizeOk(int width, int height)
{
    return width >= 1 && width <= kMaxCharGrid && height >= 1 && height <= kMaxCharGrid;
}

} // namespace

// ---- One character ----

BOOL CChar::SetGrid(int width, int height)
{
    // Emptied first and sized last, so that each failure leaves a 0 x 0 grid and the cell count
    // always equals width times height.
    m_cells.clear();
    m_width = m_height = 0;
    if (!GridSizeOk(width, height))
        return FALSE;
    try {
        m_cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc &) {
        m_cells.clear();
        return FALSE;
    }
    m_width = width;
    m_height = height;
    return TRUE;
}

BOOL CChar::SampleFromImage(const CRasterImage &image, const CThresholdSettings &thresholds, const RECT &rect,
                            int code, int width, int height)
{
    // The size and image checks come before SetGrid, which erases the old cells; a call refused
    // here leaves the character unchanged.
    if (width != height || !GridSizeOk(width, height))
        return FALSE;
    if (!image.pixels || image.width < 1 || image.height < 1) {
        Ui().Message("Image is needed for OCR training.", MsgIcon::Error);
        return FALSE;
    }
    if (!SetGrid(width, height))
        return FALSE;
    const int n = width;

    // The square of side max(width, height) centred on the rectangle, n
    // cells a side. Rectangles come from files: sizes in 64 bits.
    const int64_t rw = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t rh = static_cast<int64_t>(rect.bottom) - rect.top;
    const int64_t cx = rect.left + static_cast<int64_t>(static_cast<double>(rw) * 0.5 + 0.5);
    const int64_t cy = rect.top + static_cast<int64_t>(static_cast<double>(rh) * 0.5 + 0.5);
    // Image pixels per cell, taken from the longer side so that the shape is not distorted. A
    // rectangle 64 wide and 32 high with n = 32 gives s = 2, half = 16 and, from the corner (0,
    // 0), a centre of (32, 16). Column 31 then reads x = 32 + 30 = 62, while row 31 falls at y =
    // 16 + 30 = 46, below the rectangle.
    const float s = static_cast<float>(std::max(rw, rh)) / static_cast<float>(n);
    const int half = static_cast<int>(n * 0.5);
    const int32_t range = thresholds.GetTraceRangeAt(image, 0, 0);
    // From RI_KIND_RGB upwards a cell holds a sample value and not a foreground flag, so two such
    // cells match only when their values are equal.
    const bool byValue = image.kind >= RI_KIND_RGB;

    for (int r = 0; r < n; r++) {
        const int k = r - half;
        const int64_t y = cy + TruncToInt(k * s + 0.5);
        // Cells whose point lies outside the rectangle keep the 0 that SetGrid gave them and count
        // as background.
        if (y < rect.top || y > rect.bottom)
            continue;
        for (int c = 0; c < n; c++) {
            const int m = c - half;
            const int64_t x = TruncToInt(m * s + 0.5) + cx;
            if (x < rect.left || x >= rect.right || y >= rect.bottom)
                continue;
            // The narrowing loses nothing, because both values were just found to lie within the
            // rectangle's own edges.
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            BYTE &cell = m_cells[static_cast<size_t>(r) * n + c];
            if (byValue) {
                int value = 0;
                CThresholdSettings::GetPixelValue(image, px, py, value);
                cell = static_cast<BYTE>(value & 0xFF);
            } else {
                cell = image.IsPixelInRange(px, py, range) ? 1 : 0;
            }
        }
    }
    m_code = code;
    return TRUE;
}

float CChar::Similarity(const CChar &other) const
{
    if (!other.HasCells() || !HasCells() || other.m_width != m_width || other.m_height != m_height ||
        other.m_cells.size() != m_cells.size())
        return 0.0f;
    int matches = 0, mismatches = 0;
    for (size_t i = 0; i < m_cells.size(); i++) {
        const BYTE a = m_cells[i], b = other.m_cells[i];
        // Cells that are background in both grids are passed over; otherwise the empty margin
        // would make any two characters look alike. With 30 matches and 10 mismatches among the
        // rest, the score is 20 / 40 = 0.5.
        if (a == 0 && b == 0)
            continue;
        if (a == b)
            matches++;
        else
            mismatches++;
    }
    // Two blank grids have nothing to compare, and the division below would be by zero. The result
    // is the lowest possible score, which Recognize does not pick.
    if (matches + mismatches == 0)
        return -1.0f;
    return static_cast<float>(matches - mismatches) / static_cast<float>(matches + mismatches);
}

// Both directions must keep the same order and widths: code, width, height, then the cells.
// Changing one side alone makes saved projects unreadable.
void CChar::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        const bool cells = HasCells();
        ar << static_cast<uint16_t>(m_code & 0xFFFF);
        ar << static_cast<int32_t>(cells ? m_width : 0) << static_cast<int32_t>(cells ? m_height : 0);
        if (cells)
            ar.Write(m_cells.data(), m_cells.size());
        return;
    }
    uint16_t code;
    int32_t width, height;
    ar >> code >> width >> height;
    // Tested before the allocation, since the sizes come from the file. Zero passes, as it marks a
    // character without cells.
    if (width < 0 || height < 0 || width > kMaxCharGrid || height > kMaxCharGrid)
        CArchive::Throw(CArchiveException::generic, "character grid out of range");
    // Read into a local vector, so that an exception during the read leaves the character as it
    // was.
    std::vector<BYTE> cells(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!cells.empty())
        ar.Read(cells.data(), cells.size());
    m_code = code;
    // If either side is 0 both become 0, so a stored 5 x 0 grid loads as 0 x 0.
    m_width = cells.empty() ? 0 : width;
    m_height = cells.empty() ? 0 : height;
    m_cells.swap(cells);
}

// ---- The character set ----

CChar *CCharList::GetAt(int index) const
{
    // The list keeps ownership. Each character is allocated separately, so the pointer survives
    // additions to the list but not the deletion of that character or the loading of another set.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_chars[static_cast<size_t>(index)].get();
}

CChar *CCharList::NewChar()
{
    try {
        m_chars.push_back(std::make_unique<CChar>());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return m_chars.back().get();
}

CChar *CCharList::AddTrainingChar(const CRasterImage &image, const CThresholdSettings &thresholds, const RECT &rect, int code)
{
    CChar *c = NewChar();
    // The sampling result is not passed on; a caller that needs to know tests HasCells on the
    // returned character.
    if (c)
        c->SampleFromImage(image, thresholds, rect, code, m_gridWidth, m_gridHeight);
    return c;
}

int CCharList::Recognize(const CChar &sample) const
{
    if (!sample.HasCells() || sample.m_width != m_gridWidth || sample.m_height != m_gridHeight)
        return -1;
    float best = -1.0f;
    int answer = -1;
    for (const auto &c : m_chars) {
        const float s = sample.Similarity(*c);
        // The strict comparison keeps the first of equal scores: 0.2, 0.6, 0.6 answers the second
        // character. There is no minimum quality, so even -0.5 wins when nothing scores higher.
        if (s > best) {
            best = s;
            answer = c->m_code;
        }
    }
    return answer;
}

void CCharList::DeleteAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // Characters after this one move down by one index.
    m_chars.erase(m_chars.begin() + index);
}

void CCharList::DeleteAll()
{
    // The grid size, path and description stay as they are.
    m_chars.clear();
}

// ---- ".ocr" files ----

BOOL CCharList::ReadOcrFile(const char *path)
{
    SideFileLines lines;
    if (!path || !lines.Open(path)) {
        Ui().Message("Error reading OCR file.", MsgIcon::Error);
        return FALSE;
    }
    std::string line;
    bool hadEnd = false;
    if (!lines.Next(line, &hadEnd) || !hadEnd || !SideFileEqualsNoCase(line, kOcrHeader)) {
        Ui().Message("Invalid OCR file.", MsgIcon::Error);
        return FALSE;
    }
    std::string description;
    if (!lines.Next(description))
        return FALSE;
    int gridWidth, gridHeight;
    if (!lines.Next(line) || ScanC(line.c_str(), "%d %d", &gridWidth, &gridHeight) != 2 ||
        !GridSizeOk(gridWidth, gridHeight))
        return FALSE;

    // Read into a set of its own: the current one stays unless all is well.
    std::vector<std::unique_ptr<CChar>> chars;
    while (lines.Next(line)) {
        int code;
        // The set ends at a line containing END, at a line that does not begin with a number, or
        // at the end of the file; the characters read so far are then kept. Inside a character's
        // cells, by contrast, a missing or bad line rejects the whole file.
        if (line.find("END") != std::string::npos || ScanC(line.c_str(), "%d", &code) != 1)
            break;
        std::unique_ptr<CChar> c;
        try {
            c = std::make_unique<CChar>();
            // Room is made inside the try block so that the push_back below needs no allocation.
            chars.reserve(chars.size() + 1);
        } catch (const std::bad_alloc &) {
            c.reset();
        }
        // The grid size was checked above, so only a lack of memory can make SetGrid fail here.
        if (!c || !c->SetGrid(gridWidth, gridHeight)) {
            Ui().Message("Out of memory, reading OCR file.", MsgIcon::Error);
            return FALSE;
        }
        c->m_code = code;
        // The cell count comes from the grid line: 32 x 32 means 1024 lines after each code.
        for (BYTE &cell : c->m_cells) {
            int value;
            if (!lines.Next(line) || ScanC(line.c_str(), "%d", &value) != 1)
                return FALSE;
            cell = static_cast<BYTE>(value & 0xFF);
        }
        chars.push_back(std::move(c));
    }

    // The members change only from here on, after every check has passed.
    m_chars.swap(chars);
    m_gridWidth = gridWidth;
    m_gridHeight = gridHeight;
    m_path = path;
    m_description.swap(description);
    return TRUE;
}

BOOL CCharList::WriteOcrFile(const char *path)
{
    TextFileWriter file(path ? path : "");
    if (!path || !file.IsOpen()) {
        Ui().Message("Error saving OCR file.", MsgIcon::Error);
        return FALSE;
    }
    file.Printf("%s\n", kOcrHeader);
    // One line: a line break would end the description early on reading.
    file.Printf("%s\n", SideFileOneLine(m_description).c_str());
    file.Printf("%d %d\n", m_gridWidth, m_gridHeight);
    for (const auto &c : m_chars) {
        // The file states one grid size for all characters. A 16 x 16 character would write 256
        // cell lines where a reader of a 32 x 32 set expects 1024, and everything after it would
        // be misread.
        if (!c->HasCells() || c->m_width != m_gridWidth || c->m_height != m_gridHeight)
            continue;
        file.Printf("%d\n", c->m_code);
        for (BYTE cell : c->m_cells)
            file.Printf("%d\n", static_cast<int>(cell));
    }
    file.Write("END");
    // The outcome is judged here, once for all the writes above, and the path is remembered only
    // on success.
    if (!file.Close()) {
        Ui().Message("Error saving OCR file.", MsgIcon::Error);
        return FALSE;
    }
    m_path = path;
    return TRUE;
}

// ---- Archive ----

void CCharList::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint32_t>(m_chars.size()));
        for (const auto &c : m_chars)
            ar.WriteObject(c.get());
        ar << static_cast<int32_t>(m_gridWidth) << static_cast<int32_t>(m_gridHeight);
        ar.WriteString(m_path);
        ar.WriteString(m_description);
        return;
    }
    // The smallest record is a 0 x 0 character, 12 bytes with no cells after them.
    const uint32_t count = ar.ReadCount(2 + 2 + 8); // tag, code, width and height
    std::vector<std::unique_ptr<CChar>> chars;
    chars.reserve(count);
    for (uint32_t i = 0; i < count; i++)
        chars.push_back(ar.ReadOwned<CChar>());
    int32_t gridWidth, gridHeight;
    ar >> gridWidth >> gridHeight;
    if (!GridSizeOk(gridWidth, gridHeight))
        CArchive::Throw(CArchiveException::generic, "character set grid out of range");
    // This check can only follow the characters because the grid size is stored after them.
    // Characters without cells pass, as they have no size to compare.
    for (const auto &c : chars)
        if (c->HasCells() && (c->m_width != gridWidth || c->m_height != gridHeight))
            CArchive::Throw(CArchiveException::generic, "character of another grid size");
    std::string path = ar.ReadString();
    std::string description = ar.ReadString();
    // All reading is finished, so an exception thrown above has not touched the set.
    m_chars.swap(chars);
    m_gridWidth = gridWidth;
    m_gridHeight = gridHeight;
    m_path.swap(path);
    m_description.swap(description);
}
