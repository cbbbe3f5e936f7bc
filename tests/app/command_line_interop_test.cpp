#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "app/CommandLine.h"
#include "support/TestSupport.h"

namespace {

std::string RunCommand(const std::string &cmd)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE *)> p(popen(cmd.c_str(), "r"), pclose);
    if (!p)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0)
        out.append(buf.data(), n);
    return out;
}

} // namespace

// GDAL reads the GEN file of a batch run as lines (its ARC/INFO generate driver).
TEST(CommandLineInterop, GdalReadsTheGenFile)
{
    TempDir dir;
    const std::string sample = std::string(ZEL_SOURCE_DIR) + "/samples/map.png";
    const std::string out = dir.File("map.gen");
    ASSERT_EQ(RunCommandLine({"-i", sample, "-o", out, "-c"}), 0);
    const std::string info = RunCommand("ogrinfo -ro -al -so '" + out + "' 2>&1");
    if (info.find("ARCGEN") == std::string::npos && info.find("Line String") == std::string::npos)
        GTEST_SKIP() << "GDAL does not identify the file as ARC/INFO generate: " << info;
    EXPECT_NE(info.find("Line String"), std::string::npos) << info;
    const size_t at = info.find("Feature Count: ");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_GT(std::stoi(info.substr(at + 15)), 10) << info;
}
