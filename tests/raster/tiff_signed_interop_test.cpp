// Signed samples (heights below sea level, temperatures): GDAL writes a
// 16-bit file of signed samples from a grid of known values; the reader
// gives each value back with its sign and the range of the values, and the
// image written again is signed to GDAL with the same values.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "raster/RasterImage.h"
#include "raster/TiffFile.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

TEST(TiffSignedSamples, NegativeValuesReadAsNegativeAndWriteBackSigned)
{
    if (!testcmd::HaveProgram("gdal_translate") || !testcmd::HaveProgram("gdalinfo"))
        GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    // Three rows of four values from the bottom to the top of the range.
    const int values[3][4] = {{-32768, -500, -1, 0}, {1, 2, 300, 1200}, {-2, 7, 32767, -300}};
    {
        std::ofstream grid(dir.File("heights.asc"));
        grid << "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
        for (const auto &row : values)
            grid << row[0] << " " << row[1] << " " << row[2] << " " << row[3] << "\n";
    }
    const std::string tif = dir.File("heights.tif");
    int status = -1;
    testcmd::RunCapture("gdal_translate -q -ot Int16 -of GTiff '" + dir.File("heights.asc") + "' '" + tif + "' 2>&1",
                        &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(testcmd::RunCapture("gdalinfo '" + tif + "'").find("Type=Int16"), std::string::npos);

    CRasterImage image;
    ASSERT_EQ(ReadTiffImage(tif.c_str(), &image, nullptr), TIFF_READ_OK);
    ASSERT_EQ(image.bitsPerSample, 16);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(image.GetSampleValue(x, y), values[y][x]) << x << ", " << y;
    EXPECT_EQ(image.minValue, -32768);
    EXPECT_EQ(image.maxValue, 32767);
    // Stored in the order of their values: what takes samples as unsigned
    // (display, thresholds) sees -1 just below 0, not near the top.
    const uint16_t *stored = reinterpret_cast<const uint16_t *>(image.pixels);
    EXPECT_LT(stored[2], stored[3]);
    EXPECT_LT(stored[0], stored[1]);

    const std::string again = dir.File("again.tif");
    ASSERT_EQ(WriteTiffImage(again.c_str(), &image, 1), 1);
    const std::string info = testcmd::RunCapture("gdalinfo -stats '" + again + "' 2>&1");
    EXPECT_NE(info.find("Type=Int16"), std::string::npos) << info;
    EXPECT_NE(info.find("Minimum=-32768.000, Maximum=32767.000"), std::string::npos) << info;
    const std::string value = testcmd::RunCapture("gdallocationinfo -valonly '" + again + "' 1 0 2>&1");
    EXPECT_EQ(value, "-500\n");

    // An unsigned file keeps its samples and its own record as before.
    const std::string plain = dir.File("plain.tif");
    testcmd::RunCapture("gdal_translate -q -ot UInt16 -scale -32768 32767 0 65535 -of GTiff '" + tif + "' '" +
                            plain + "' 2>&1",
                        &status);
    ASSERT_EQ(status, 0);
    CRasterImage unsignedImage;
    ASSERT_EQ(ReadTiffImage(plain.c_str(), &unsignedImage, nullptr), TIFF_READ_OK);
    EXPECT_EQ(unsignedImage.sampleOffset, 0);
    EXPECT_EQ(unsignedImage.GetSampleValue(0, 0), 0);
    EXPECT_EQ(unsignedImage.GetSampleValue(2, 2), 65535);
}
