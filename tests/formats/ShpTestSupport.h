// Helpers of the shapefile tests: the bytes of a written set, and sets
// written by shapelib's own SHP module, an independent writer.
#ifndef ZEL_TESTS_FORMATS_SHPTESTSUPPORT_H
#define ZEL_TESTS_FORMATS_SHPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <shapefil.h>
#include <string>
#include <vector>

#include "formats/Shapefile.h"
#include "support/TestSupport.h"

// One shape for WriteShapelibSet: parts of x, y (and z) vertices.
struct TestShape {
    std::vector<std::vector<double>> x, y, z;
};

// A set of the type written by shapelib, with a table of the given string
// fields (one value per shape each).
inline void WriteShapelibSet(const std::string &path, int type, const std::vector<TestShape> &shapes,
                             const std::vector<std::string> &fields = {},
                             const std::vector<std::vector<std::string>> &rows = {})
{
    SHPHandle shp = SHPCreate(path.c_str(), type);
    ASSERT_NE(shp, nullptr);
    for (const TestShape &s : shapes) {
        std::vector<int> starts;
        std::vector<double> x, y, z;
        for (size_t p = 0; p < s.x.size(); p++) {
            starts.push_back(static_cast<int>(x.size()));
            x.insert(x.end(), s.x[p].begin(), s.x[p].end());
            y.insert(y.end(), s.y[p].begin(), s.y[p].end());
            if (p < s.z.size())
                z.insert(z.end(), s.z[p].begin(), s.z[p].end());
        }
        SHPObject *o = SHPCreateObject(type, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                       static_cast<int>(x.size()), x.data(), y.data(), z.empty() ? nullptr : z.data(),
                                       nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
    }
    SHPClose(shp);
    DBFHandle dbf = DBFCreate(path.c_str());
    ASSERT_NE(dbf, nullptr);
    for (const std::string &f : fields)
        DBFAddField(dbf, f.c_str(), FTString, 20, 0);
    for (size_t r = 0; r < rows.size(); r++)
        for (size_t f = 0; f < rows[r].size(); f++)
            DBFWriteStringAttribute(dbf, static_cast<int>(r), static_cast<int>(f), rows[r][f].c_str());
    DBFClose(dbf);
}

#endif
