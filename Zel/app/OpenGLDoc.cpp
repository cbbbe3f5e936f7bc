/*
 * Loads an elevation grid from an ASCII grid or DEM file and prepares its heights for display.
 * OnOpenDocument picks the reader by format; the reader parses the whole file into a
 * CElevationGrid, and TakeGrid moves that into the members. PrepareHeights must follow, since it
 * shifts the heights to start at 0 and marks the voids. A file that cannot be read or parsed
 * leaves the former grid in place.
 */
#include "app/OpenGLDoc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "formats/ElevationFile.h"
#include "formats/FormatRegistry.h"
#include "platform/FilePath.h"
#include "platform/SafeFile.h"
#include "platform/UiServices.h"

namespace {

const char kUnsupportedMessage[] = "Only *.DEM or *.GRD files are supported.";
const char kMemoryMessage[] = "Memory Allocate Error!";
const char kTooFewProfilesMessage[] = "The DEM file has too few profiles for a grid.";
const char kDamagedDemMessage[] = "The DEM file holds far fewer elevations than its header says.";
const char kNoValidHeightsMessage[] = "The grid holds no valid height.";

} // namespace

BOOL COpenGLDoc::OnOpenDocument(const std::string &path)
{
    // The registry's elevation formats, by the file's extension.
    const CVectorWriter *format = IsElevationFilePath(path) ? VectorFormats().WriterForPath(path) : nullptr;
    BOOL read = FALSE;
    bool hasNodata = false;
    if (format && format->Id() == kExportGrid) {
        read = ReadAsciiGrid(path);
        hasNodata = m_hasNodata;
    } else if (format && format->Id() == kExportDem) {
        read = ReadDemFile(path);
        hasNodata = m_hasNodata; // the DEM's voids
    } else {
        // Reached when the path has no elevation format and also when its format is neither of the
        // two read here.
        Ui().Message(kUnsupportedMessage, MsgIcon::Warning);
        return FALSE;
    }
    if (!read)
        return FALSE;
    if (!PrepareHeights(hasNodata)) {
        Ui().Message(kNoValidHeightsMessage, MsgIcon::Error);
        // The former grid is already replaced by now, so the document is left empty rather than
        // holding a grid made only of voids.
        m_heights.clear();
        m_void.clear();
        m_columns = m_rows = 0;
        return FALSE;
    }
    m_title = path;
    return TRUE;
}

bool COpenGLDoc::PrepareHeights(bool hasNodata)
{
    // The tolerance matters for small nodata values. Near -9999 neighbouring floats lie about
    // 0.001 apart, so there it amounts to an exact match.
    auto isNodata = [&](float h) { return hasNodata && std::fabs(h - m_nodata) < 0.0001f; };
    float minimum = 1.0e8f, maximum = -1.0e8f;
    bool any = false;
    for (float h : m_heights) {
        if (isNodata(h))
            continue;
        any = true;
        minimum = std::min(minimum, h);
        maximum = std::max(maximum, h);
    }
    if (!any)
        return false;
    m_void.clear();
    // A second pass, because the shift needs the minimum of the whole grid. Heights 120, void, 150
    // become 0, 0, 30 with void marks 0, 1, 0, a range of 30 and a base of 120.
    for (size_t n = 0; n < m_heights.size(); n++) {
        float &h = m_heights[n];
        if (isNodata(h)) {
            // The marks are allocated at the first void, so an empty m_void means that the grid
            // has none.
            if (m_void.empty())
                m_void.assign(m_heights.size(), 0);
            m_void[n] = 1;
            // Voids take the lowest valid height and so end at 0 after the subtraction, instead of
            // leaving a deep pit.
            h = minimum;
        }
        h -= minimum;
    }
    m_heightRange = maximum - minimum;
    m_heightBase = minimum;
    return true;
}

// The heights are moved, not copied, so the caller's grid must not be used for them afterwards.
// They are still raw here, with nodata values among them.
void COpenGLDoc::TakeGrid(CElevationGrid &grid)
{
    m_columns = grid.columns;
    m_rows = grid.rows;
    m_referenceX = grid.referenceX;
    m_referenceY = grid.referenceY;
    m_firstNodeX = grid.firstNodeX;
    m_firstNodeY = grid.firstNodeY;
    m_nodeStepX = grid.nodeStepX;
    m_nodeStepY = grid.nodeStepY;
    m_profilesAsRows = grid.profilesAsRows;
    m_cellSize = grid.cellSize;
    m_hasNodata = grid.hasNodata;
    m_nodata = grid.nodata;
    m_heights = std::move(grid.heights);
}

BOOL COpenGLDoc::ReadAsciiGrid(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (path.empty() || !ReadWholeFile(path, bytes))
        return FALSE;
    CElevationGrid grid;
    if (ParseAsciiGrid(bytes.data(), bytes.size(), grid) != ElevationReadResult::Read)
        return FALSE;
    TakeGrid(grid);
    return TRUE;
}

BOOL COpenGLDoc::ReadDemFile(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (path.empty() || !ReadWholeFile(path, bytes))
        return FALSE;
    CElevationGrid grid;
    CDemSummary summary;
    const ElevationReadResult result = ParseDem(bytes.data(), bytes.size(), grid, &summary);
    // Shown before the result is looked at, so the summary also appears ahead of an error message.
    Ui().Message(DemSummaryText(summary), MsgIcon::Information);
    if (result == ElevationReadResult::TooLarge) {
        Ui().Message(kMemoryMessage, MsgIcon::Error);
        return FALSE;
    }
    if (result != ElevationReadResult::Read) {
        // TooLarge is dealt with above; of the remaining failures, Malformed has its own text and
        // the others are reported as too few profiles.
        Ui().Message(result == ElevationReadResult::Malformed ? kDamagedDemMessage : kTooFewProfilesMessage,
                     MsgIcon::Error);
        return FALSE;
    }
    TakeGrid(grid);
    return TRUE;
}
