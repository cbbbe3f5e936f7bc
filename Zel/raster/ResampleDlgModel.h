// The model of the "Image Resampling" dialog: the image's current size, the
// factor and direction chosen, and the new size they give. Sizes are 64-bit:
// an enlargement of a large image passes any 32-bit count.
#ifndef ZEL_RASTER_RESAMPLEDLGMODEL_H
#define ZEL_RASTER_RESAMPLEDLGMODEL_H

#include <cstdint>
#include <string>

class CResampleDlgModel {
public:
    static constexpr int kMinFactor = 1;
    static constexpr int kMaxFactor = 10000;
    enum Direction { kDown = 0, kUp = 1 };

    int m_factor = 2;
    int m_direction = kDown;

    int64_t m_columns = 0, m_rows = 0, m_size = 0;          // current
    int64_t m_newColumns = 0, m_newRows = 0, m_newSize = 0; // after resampling

    // The image's size; the new size follows from the factor and direction.
    void SetImageSize(int64_t columns, int64_t rows, int bitsPerSample, int planes = 1);
    void ComputeNewSize();
    // The scroll bar's line steps: one down (not below 1) or one up.
    void StepFactor(int by);
    void SetDirection(int direction);
    // Bytes of an image of this size: rows x ((columns + 7) / 8) for 1 bit
    // a sample, else rows x columns.
    static int64_t SizeInBytes(int64_t columns, int64_t rows, int bitsPerSample);

    // The check made when the dialog closes with OK: false with the message
    // when the factor lies outside 1 to 10000, or when the new image would
    // not fit the image record (its block, all planes, within 2 GB).
    bool Validate(std::string *message) const;
    bool Shrink() const { return m_direction == kDown; }

private:
    int m_bits = 8;
    int m_planes = 1;
};

#endif
