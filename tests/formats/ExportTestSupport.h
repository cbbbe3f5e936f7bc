// Helpers of the vector export tests.
#ifndef ZEL_TESTS_FORMATS_EXPORTSUPPORT_H
#define ZEL_TESTS_FORMATS_EXPORTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "support/TestDocs.h"
#include "support/TestSupport.h"

// The file's lines without their CR LF ends; every line must end in CR LF.
inline std::vector<std::string> CrLfLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at the end";
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare line feed";
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

inline CChain *AddLine(CChainList &list, int layer, float id, std::initializer_list<CPointf> points)
{
    CChain *c = list.NewChain();
    c->m_layer = layer;
    c->m_id = id;
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->RecalcRect();
    return c;
}

// Control points at the workspace corners on X = 2x + 100, Y = 0.25x - 1.5y + 500.
inline void AddAffineCornerPoints(CZelDoc &doc)
{
    const double pts[4][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    for (const auto &p : pts)
        AddControlPoint(doc, p[0], p[1], 2 * p[0] + 100, 0.25 * p[0] - 1.5 * p[1] + 500);
}

// The file written by the export equals the stored example byte for byte.
// With ZEL_REGENERATE_GOLDEN set the example is written anew instead (its
// content must then be checked by hand before it is committed).
inline void ExpectMatchesGolden(const std::string &written, const std::string &name)
{
    const std::string golden = std::string(ZEL_TEST_DATA) + "/formats/" + name;
    const std::string actual = ReadFileBytes(written);
    if (std::getenv("ZEL_REGENERATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(FileExists(golden)) << golden;
    EXPECT_EQ(actual, ReadFileBytes(golden)) << "differs from " << name;
}

// A prompt whose answers the test scripts: each call may change the options
// and says whether OK was pressed. Unscripted calls press OK.
class ScriptedExportPrompt : public CExportOptionsPrompt {
public:
    std::function<bool(CArcExportOptions &)> arc;
    std::function<bool(CXyzExportOptions &)> xyz;
    std::function<bool(CDxfExportOptions &, CRasterImage &)> dxf;
    std::function<bool(CSdlExportOptions &)> sdl;
    int calls = 0;

    ScriptedExportPrompt()
    {
        Scripted<CArcExportOptions>([this](CArcExportOptions &o, CRasterImage *) { return arc ? arc(o) : true; });
        Scripted<CXyzExportOptions>([this](CXyzExportOptions &o, CRasterImage *) { return xyz ? xyz(o) : true; });
        Scripted<CDxfExportOptions>(
            [this](CDxfExportOptions &o, CRasterImage *image) { return dxf ? dxf(o, *image) : true; });
        Scripted<CSdlExportOptions>([this](CSdlExportOptions &o, CRasterImage *) { return sdl ? sdl(o) : true; });
    }

    // A scripted dialog: each call is counted.
    template <class Options> void Scripted(std::function<bool(Options &, CRasterImage *)> answer)
    {
        Register<Options>([this, answer](Options &o, CRasterImage *image) {
            calls++;
            return answer(o, image);
        });
    }
};

#endif
