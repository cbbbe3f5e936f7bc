// A folder of generated map sheets for the scale-out tests: grey scans with
// a different set of lines each, one damaged sheet that no reader takes, and
// the script every sheet is run through (vectorize, then export DXF).
#ifndef ZEL_TESTS_APP_SCALEOUTSHEETS_H
#define ZEL_TESTS_APP_SCALEOUTSHEETS_H

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "raster/ImageFile.h"
#include "raster/TiffFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

struct ScaleOutSheets {
    std::vector<std::string> sheets; // every sheet, the damaged one included
    std::string damaged;
    std::string script;
};

inline ScaleOutSheets MakeScaleOutSheets(const std::string &dir, int count)
{
    ScaleOutSheets s;
    for (int i = 0; i < count; i++) {
        const std::string path = dir + "/sheet" + std::to_string(100 + i) + ".tif";
        if (i == count / 2) {
            WriteFileBytes(path, "II*\0 this is no scan");
            s.damaged = path;
        } else {
            auto img = MakeImage(240, 180, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
            // i + 2 horizontal lines 3 pixels wide and one diagonal per sheet.
            Fill8(*img, [&](int x, int y) {
                for (int k = 0; k < i % 5 + 2; k++)
                    if (y >= 20 + 30 * k && y < 23 + 30 * k && x > 10 && x < 230)
                        return 0;
                return (x - y - i >= 0 && x - y - i < 3 && y > 5 && y < 170) ? 0 : 255;
            });
            WriteTiffImage(path.c_str(), img.get(), TIFF_COMPRESS_NONE);
        }
        s.sheets.push_back(path);
    }
    s.script = dir + "/vectorize.cmd";
    WriteFileBytes(s.script, "ImageSetThresh 0 128\r\nVectorize Map Center UserThresh\r\nExportVector DXF\r\n");
    return s;
}

// The output of a shell command line, and its exit status.
inline std::string RunShell(const std::string &cmd, int *status = nullptr)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int rc = pclose(p);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

inline std::string WithExtension(const std::string &path, const std::string &ext)
{
    return path.substr(0, path.rfind('.')) + ext;
}

#endif
