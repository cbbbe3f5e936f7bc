// What lines and points share beyond their list: attribute values by column.
#ifndef ZEL_VECTOR_FEATUREVALUES_H
#define ZEL_VECTOR_FEATUREVALUES_H

#include <string>
#include <vector>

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

#endif
