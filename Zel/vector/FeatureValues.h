// What lines and points share beyond their list: attribute values by column
// and the turn they follow when the image is rotated.
#ifndef ZEL_VECTOR_FEATUREVALUES_H
#define ZEL_VECTOR_FEATUREVALUES_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "geometry/Geometry.h"
#include "pixkit.h"

// --- Attribute values, one per attribute column of the list ---
// Empty for a column the feature has no value for (or a negative one).
inline std::string GetAttributeValue(const std::vector<std::string> &values, int column)
{
    if (column < 0 || static_cast<size_t>(column) >= values.size())
        return std::string();
    return values[static_cast<size_t>(column)];
}
// Grows the values to reach the column; a negative column is ignored.
inline void SetAttributeValue(std::vector<std::string> &values, int column, const std::string &value)
{
    if (column < 0)
        return;
    if (static_cast<size_t>(column) >= values.size())
        values.resize(static_cast<size_t>(column) + 1);
    values[static_cast<size_t>(column)] = value;
}
// The later values move down one column; nothing outside the values.
inline void RemoveAttributeValue(std::vector<std::string> &values, int column)
{
    if (column >= 0 && static_cast<size_t>(column) < values.size())
        values.erase(values.begin() + column);
}

// --- The image's rotation, as its lines and points follow it ---
// By angle degrees (counter-clockwise on the screen) about the centre of
// the old rectangle, placed about the centre of the new size, with the
// cosine and sine the image rotation takes (exact for quarter turns). The
// image rotation turns pixel indices about the index of half the size;
// positions lie half a pixel further on (pixel x spans x to x + 1), so the
// centres do too, and a vertex on a pixel's centre lands on the centre of
// the pixel that shows it. The steps are float, as the lines were always
// turned.
class ImageRotation {
public:
    ImageRotation(const RECT &oldRect, int newWidth, int newHeight, float angle)
    {
        double c = 1.0, s = 0.0;
        RotationCosSin(angle, &c, &s);
        m_cos = static_cast<float>(c);
        m_sin = static_cast<float>(s);
        m_cx = static_cast<int>((static_cast<int64_t>(oldRect.left) + oldRect.right) / 2);
        m_cy = static_cast<int>((static_cast<int64_t>(oldRect.top) + oldRect.bottom) / 2);
        // Whole pixels, as the image rotation centres the new image.
        m_nx = static_cast<float>(newWidth / 2);
        m_ny = static_cast<float>(newHeight / 2);
    }

    CPointf Apply(float x, float y) const
    {
        const float u = x - (static_cast<float>(m_cx) + 0.5f);
        const float v = y - (static_cast<float>(m_cy) + 0.5f);
        return CPointf(u * m_cos + v * m_sin + m_nx + 0.5f, v * m_cos - u * m_sin + m_ny + 0.5f);
    }

private:
    float m_cos = 1.0f, m_sin = 0.0f;
    int m_cx = 0, m_cy = 0;
    float m_nx = 0.0f, m_ny = 0.0f;
};

#endif
