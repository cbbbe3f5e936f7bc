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
#include "raster/ImageGeometry.h"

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
// By angle degrees (counter-clockwise on the screen) of the image in
// oldRect into a newWidth x newHeight box, by the map the rotated pixels
// follow (CImagePositionMap::Rotation): a vertex on a pixel's centre lands
// on the centre of the pixel that shows it, exactly for quarter turns. The
// map is taken in double and each vertex stored as float.
class ImageRotation {
public:
    ImageRotation(const RECT &oldRect, int newWidth, int newHeight, float angle)
        : m_left(oldRect.left), m_top(oldRect.top),
          m_map(CImagePositionMap::Rotation(angle, static_cast<int>(static_cast<int64_t>(oldRect.right) - oldRect.left),
                                            static_cast<int>(static_cast<int64_t>(oldRect.bottom) - oldRect.top),
                                            newWidth, newHeight))
    {
    }

    CPointf Apply(float x, float y) const
    {
        double nx = 0.0, ny = 0.0;
        m_map.Apply(static_cast<double>(x) - m_left, static_cast<double>(y) - m_top, &nx, &ny);
        return CPointf(static_cast<float>(nx), static_cast<float>(ny));
    }

private:
    double m_left = 0.0, m_top = 0.0;
    CImagePositionMap m_map;
};

#endif
