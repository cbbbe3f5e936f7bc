/*
 * Keeps the resampled size in step with its inputs: each setter ends in ComputeNewSize, and
 * Validate judges the stored result without recomputing it, so code that writes m_factor or
 * m_direction directly must call ComputeNewSize first.
 */
#include "raster/ResampleDlgModel.h"

#include "raster/ImageGeometry.h"
#include "raster/RasterImage.h"

int64_t CResampleDlgModel::SizeInBytes(int64_t columns, int64_t rows, int bitsPerSample)
{
    // Packed rows round up to whole bytes: 9 columns take (9 + 7) / 8 = 2 bytes.
    return bitsPerSample == 1 ? rows * ((columns + 7) / 8) : rows * columns;
}

void CResampleDlgModel::SetImageSize(int64_t columns, int64_t rows, int bitsPerSample, int planes)
{
    // At least 1, because Validate divides by it.
    m_planes = planes < 1 ? 1 : planes;
    m_columns = columns;
    m_rows = rows;
    m_bits = bitsPerSample;
    m_size = SizeInBytes(columns, rows, bitsPerSample);
    ComputeNewSize();
}

void CResampleDlgModel::ComputeNewSize()
{
    int64_t columns = 0, rows = 0;
    if (!ZoomedSize(m_columns, m_rows, Shrink(), m_factor, &columns, &rows))
        columns = rows = 0;
    m_newColumns = columns;
    m_newRows = rows;
    m_newSize = SizeInBytes(columns, rows, m_bits);
}

void CResampleDlgModel::StepFactor(int by)
{
    // Widened before adding, so a large step cannot overflow int ahead of the clamp.
    const int64_t next = static_cast<int64_t>(m_factor) + by;
    m_factor = static_cast<int>(next < kMinFactor ? kMinFactor : next > kMaxFactor ? kMaxFactor : next);
    ComputeNewSize();
}

void CResampleDlgModel::SetDirection(int direction)
{
    m_direction = direction == kUp ? kUp : kDown;
    ComputeNewSize();
}

bool CResampleDlgModel::Validate(std::string *message) const
{
    if (m_factor < kMinFactor || m_factor > kMaxFactor) {
        if (message)
            *message = "Please enter an integer between 1 and 10000.";
        return false;
    }
    // Rows of 16-bit samples take two bytes a sample.
    const int64_t bytesPerSample = m_bits > 8 ? 2 : 1;
    // Dividing the limit, not multiplying the size, avoids overflow; three 16-bit planes leave a
    // sixth of it.
    const bool fits = m_newColumns <= INT32_MAX && m_newRows <= INT32_MAX &&
                      m_newSize < RI_MAX_BLOCK_BYTES / m_planes / bytesPerSample;
    if (!fits) {
        if (message)
            *message = "The new image is too large.";
        return false;
    }
    return true;
}
