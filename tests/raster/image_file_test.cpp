/*
 * Recognises, loads, turns upright and saves small images that the tests write into a temporary
 * folder. A load goes by an .rlc in the path first and by the leading bytes otherwise; it ends in
 * a return value, a filled or emptied record and perhaps messages. ScopedUi puts a recorder in
 * place of the UI, so it must stand, with its answers queued, before the call under test. Batch
 * calls get a second recorder as their log, and the UI must then stay silent. Saves go by the
 * extension, and the written bytes are recognised again to prove the format.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "raster/ImageFile.h"
#include "raster/JpegFile.h"
#include "raster/PngFile.h"
#include "raster/TiffFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using namespace fixtures;

namespace {

const char kQuestion[] = "Image does not use topleft as the origin, do you want to adjust?";

// Pads with 'x' up to the wanted size, or cuts when the start is longer. The two bytes 'B', 'M'
// with size 10 become BM and eight x.
std::vector<uint8_t> WithSize(std::vector<uint8_t> start, size_t size)
{
    start.resize(size, 'x');
    return start;
}

// A small grey PNG of the given size.
std::string GreyPng(const TempDir &dir, const std::string &name, int w = 4, int h = 3)
{
    PngSpec s;
    s.width = w;
    s.height = h;
    // One byte per pixel without row padding, so pixel (x, y) gets (y * w + x) * 10, kept modulo
    // 256. The default 4 x 3 image ends at 110; from the 27th pixel on values wrap, with 260
    // stored as 4.
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < rows.size(); i++)
        rows[i] = static_cast<uint8_t>(i * 10);
    const std::string path = dir.File(name);
    WritePng(path, s, rows);
    return path;
}

// An RLC file of 8 x 2 pixels whose second row is black at columns 3 to 5.
void WriteRlc(const std::string &path)
{
    WriteFileBytes(path, std::vector<uint8_t>{0, 2, 0, 8, 0, 0, 0, 1, 0, 2, 0, 5});
}

// A record of the given geometry that holds every kind of block and field.
void FillWithOldImage(CRasterImage &img)
{
    auto old = MakeImage(6, 6, 8, 1, RI_KIND_PALETTE);
    AddPalette(*old);
    old->xResolution = 300;
    old->resolutionUnit = 2;
    // 48 bytes are six doubles, one GeoTIFF tie point, which must agree with the count of 1 set
    // next. The handle goes into hTiePoints while tiePoints holds the address.
    old->tiePoints = static_cast<double *>(GlobalAllocLocked(GMEM_MOVEABLE, 48, &old->hTiePoints));
    old->tiePointCount = 1;
    old->hasPixelScale = 1;
    old->hasModelTransform = 1;
    ASSERT_TRUE(img.CopyFrom(*old, 1, 1));
}

// Checks fields that FillWithOldImage fills, so anything left over from the earlier image shows.
// EXPECT lets one run report every stale field.
void ExpectEmpty(const CRasterImage &img)
{
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.hPalette, nullptr);
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.tiePointCount, 0);
    EXPECT_EQ(img.hasPixelScale, 0);
    EXPECT_EQ(img.hasModelTransform, 0);
    EXPECT_EQ(img.xResolution, 0.0f);
    EXPECT_EQ(img.resolutionUnit, 0);
}

} // namespace

TEST(ImageFileType, RecognisedByTheFirstBytes)
{
    TempDir dir;
    std::vector<uint8_t> dicom(150, 0);
    std::memcpy(dicom.data() + 128, "DICM", 4);
    // Still holds the DICM mark at bytes 128 to 131 and lacks just the last byte, so the two DICOM
    // cases put the smallest accepted size at exactly 150 bytes.
    std::vector<uint8_t> shortDicom(dicom.begin(), dicom.begin() + 149);
    // Several rows sit on either side of a limit: STACK passes and STAC does not, GIF needs more
    // than its first three letters, and PNG is accepted on four bytes of its eight-byte signature.
    // The two TIFF byte-order letters must be equal.
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int type;
    } cases[] = {
        {"little-endian TIFF", {'I', 'I', 42, 0}, IMAGE_FILE_TIFF},
        {"big-endian TIFF", {'M', 'M', 0, 42}, IMAGE_FILE_TIFF},
        {"mixed TIFF marks", {'M', 'I', 0, 42, 0, 0, 0, 0}, IMAGE_FILE_UNKNOWN},
        {"bitmap", {'B', 'M'}, IMAGE_FILE_BMP},
        {"raw header", WithSize({'F', 'I', 'L', 'E', 'N', 'A', 'M', 'E'}, 20), IMAGE_FILE_RAW_HEADER},
        {"image stack", {'S', 'T', 'A', 'C', 'K'}, IMAGE_FILE_STACK},
        {"STAC only", {'S', 'T', 'A', 'C'}, IMAGE_FILE_UNKNOWN},
        {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0}, IMAGE_FILE_JPEG},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a'}, IMAGE_FILE_GIF},
        {"GIF cut short", {'G', 'I', 'F'}, IMAGE_FILE_UNKNOWN},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, IMAGE_FILE_PNG},
        {"PNG's first four", {0x89, 'P', 'N', 'G'}, IMAGE_FILE_PNG},
        {"DICOM", dicom, IMAGE_FILE_DICOM},
        {"DICOM of 149 bytes", shortDicom, IMAGE_FILE_UNKNOWN},
        {"7-byte text", {'h', 'e', 'l', 'l', 'o', '!', '\n'}, IMAGE_FILE_UNKNOWN},
        {"one byte", {'M'}, IMAGE_FILE_UNKNOWN},
        {"empty", {}, IMAGE_FILE_UNKNOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("f.bin");
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(GetImageFileType(path.c_str()), c.type);
    }
    EXPECT_EQ(GetImageFileType(dir.File("missing").c_str()), IMAGE_FILE_UNKNOWN);
    EXPECT_EQ(GetImageFileType(dir.Path().c_str()), IMAGE_FILE_UNKNOWN); // a folder
    EXPECT_EQ(GetImageFileType(nullptr), IMAGE_FILE_UNKNOWN);
}

TEST(ImageFileType, RlcByName)
{
    // Only the text of the path counts, and no file is created here. The expected values fit a
    // search for .rlc in either letter case at any place but the very start: map.rlc.bak matches
    // in the middle, while .rlc/page.tif has it at position 0 and does not count.
    struct Case {
        const char *path;
        bool rlc;
    } cases[] = {
        {"map.rlc", true},       {"C:\\scans\\MAP.RLC", true}, {"/data/old.rlc/page.tif", true},
        {"map.rlc.bak", true},   {"rlc.tif", false},            {".rlc/page.tif", false},
        {".rlc", false},         {"x.rl", false},               {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsRlcPath(c.path), c.rlc) << c.path;
}

TEST(LoadImage, DispatchByNameThenByContent)
{
    TempDir dir;
    RecordingUiServices ui;
    // Declared after ui, so it is destroyed first and the recorder outlives its time as the
    // installed UI.
    ScopedUi scope(ui);
    // RLC content read by name, also from inside a folder named .rlc.
    WriteRlc(dir.File("map.rlc"));
    std::filesystem::create_directory(dir.File("old.rlc"));
    WriteRlc(dir.File("old.rlc/page.tif"));
    for (const char *name : {"map.rlc", "old.rlc/page.tif"}) {
        SCOPED_TRACE(name);
        CRasterImage img;
        ASSERT_EQ(LoadImageFile(dir.File(name).c_str(), &img), 1);
        EXPECT_EQ(img.bitsPerSample, 1);
        EXPECT_EQ(img.width, 8);
        // Eight 1-bit pixels fill one byte, so pixels[1] is the whole second row: 0x1C is 0001
        // 1100, with columns 3, 4 and 5 set.
        EXPECT_EQ(img.pixels[1], 0x1C);
    }
    // A PNG named rlc.png goes by its content.
    const std::string png = GreyPng(dir, "rlc.png");
    CRasterImage img;
    ASSERT_EQ(LoadImageFile(png.c_str(), &img), 1);
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(img.GetPixel8(1, 1), 50);
    EXPECT_TRUE(ui.events.empty());
}

TEST(LoadImage, UnknownFormatsAndMessages)
{
    TempDir dir;
    std::vector<uint8_t> dicom(200, 0);
    // DICOM and stack files are recognised by GetImageFileType, yet the load refuses them with the
    // same message as plain text.
    std::memcpy(dicom.data() + 128, "DICM", 4);
    WriteFileBytes(dir.File("scan.dcm"), dicom);
    WriteFileBytes(dir.File("stack.stk"), WithSize({'S', 'T', 'A', 'C', 'K'}, 40));
    WriteFileBytes(dir.File("note.txt"), "notes.\n");
    for (const char *name : {"scan.dcm", "stack.stk", "note.txt", "missing.tif"}) {
        SCOPED_TRACE(name);
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CRasterImage img;
        // The record starts out full, so ExpectEmpty below proves that a refused load clears it as
        // well.
        FillWithOldImage(img);
        EXPECT_EQ(LoadImageFile(dir.File(name).c_str(), &img), 0);
        ExpectEmpty(img);
        // A file that is not there has no format: the system's reason is the one message.
        const std::string why = std::string(name) == "missing.tif" ? dir.File(name) + ": No such file or directory."
                                                                   : "Unknown file format.";
        EXPECT_EQ(ui.Messages(), std::vector<std::string>({why}));
        EXPECT_EQ(ReadDocumentImage(dir.File(name).c_str(), &img, CImageFileReporter()), 0);
        EXPECT_EQ(ui.Messages().size(), 2u);
    }
    // A batch run shows nothing: the text goes to the run's log.
    RecordingUiServices ui, log;
    ScopedUi scope(ui);
    CRasterImage img;
    EXPECT_EQ(ReadDocumentImage(dir.File("note.txt").c_str(), &img, CImageFileReporter(true, &log)), 0);
    EXPECT_TRUE(ui.events.empty());
    EXPECT_EQ(log.Messages(), std::vector<std::string>({"Unknown file format."}));
}

TEST(LoadImage, ReaderResultsBecomeMessages)
{
    TempDir dir;
    TiffSpec s;
    s.width = 4;
    s.height = 2;
    s.bits = 2;
    WriteTiff(dir.File("two.tif"), s, std::vector<uint8_t>(8, 0));
    // The BM mark is enough to pick the bitmap reader, but ten bytes cannot hold the 14-byte BMP
    // file header.
    WriteFileBytes(dir.File("short.bmp"), WithSize({'B', 'M'}, 10));
    PngSpec p;
    p.width = 2;
    p.height = 1;
    p.colourType = PNG_COLOR_TYPE_PALETTE;
    p.palette.assign(2, png_color{1, 2, 3});
    WritePng(dir.File("pal.png"), p, {0, 1});

    RecordingUiServices ui;
    ScopedUi scope(ui);
    CRasterImage img;
    // The TIFF code's text only for the document's own image.
    EXPECT_EQ(LoadImageFile(dir.File("two.tif").c_str(), &img), 0);
    EXPECT_TRUE(ui.events.empty());
    CImageReadInfo info;
    // info is filled in even when the read fails, so a caller can learn both the recognised type
    // and the reader's own code.
    EXPECT_EQ(ReadDocumentImage(dir.File("two.tif").c_str(), &img, CImageFileReporter(), &info), 0);
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].text, "Open TIFF file: Not supported bits per pixel, not 1, 4 or 8.");
    EXPECT_EQ(ui.events[0].icon, MsgIcon::Error);
    EXPECT_EQ(info.fileType, IMAGE_FILE_TIFF);
    EXPECT_EQ(info.readerResult, TIFF_READ_BAD_BITS);
    ui.events.clear();

    EXPECT_EQ(LoadImageFile(dir.File("short.bmp").c_str(), &img), 0);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>({"Invalid image parameters or wrong BMP format."}));
    ui.events.clear();
    {
        // The inner braces end the injected failure before the results are compared, so only the
        // load runs under it.
        InjectAllocFailure fail(1);
        EXPECT_EQ(LoadImageFile(dir.File("pal.png").c_str(), &img), 0);
    }
    EXPECT_EQ(ui.Messages(), std::vector<std::string>({"Not enough memory for color map."}));
    ExpectEmpty(img);
    ui.events.clear();

    // Batch: the BMP text goes to the log, nothing is shown.
    RecordingUiServices log;
    EXPECT_EQ(ReadDocumentImage(dir.File("short.bmp").c_str(), &img, CImageFileReporter(true, &log)), 0);
    EXPECT_TRUE(ui.events.empty());
    EXPECT_EQ(log.Messages(), std::vector<std::string>({"Invalid image parameters or wrong BMP format."}));

    EXPECT_EQ(TiffReadErrorText(1), "File does not exist or invalid format.");
    EXPECT_EQ(TiffReadErrorText(2), "Not enough memory. Add more RAM or increase swap file size.");
    EXPECT_EQ(TiffReadErrorText(3), "Missing key TIFF header parameters.");
    EXPECT_EQ(TiffReadErrorText(5), "Not supported samples per pixel, not 1 or 3.");
    EXPECT_EQ(TiffReadErrorText(6), "Not supported image type.");
    EXPECT_EQ(TiffReadErrorText(7), "Color map missing.");
}

TEST(LoadImage, EveryLoadStartsFromAnEmptyRecord)
{
    TempDir dir;
    // 5 x 2 differs from the 6 x 6 of the old image, and this PNG brings no palette, resolution or
    // georeferencing, so whatever remained of those would come from the old record.
    const std::string png = GreyPng(dir, "g.png", 5, 2);
    CRasterImage img;
    FillWithOldImage(img);
    ASSERT_EQ(LoadImageFile(png.c_str(), &img), 1);
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(img.hPalette, nullptr);
    EXPECT_EQ(img.tiePointCount, 0);
    EXPECT_EQ(img.hasPixelScale, 0);
    EXPECT_EQ(img.hasModelTransform, 0);
    EXPECT_EQ(img.xResolution, 0.0f);

    // A failed read leaves an empty image, not the previous one.
    std::vector<uint8_t> bytes = ReadFileByteVector(png);
    // The last 12 bytes of a PNG are its IEND chunk, so cutting 20 also damages the chunk before
    // it. The signature at the start stays whole, and the file still reaches the PNG reader.
    bytes.resize(bytes.size() - 20);
    WriteFileBytes(dir.File("cut.png"), bytes);
    RecordingUiServices ui;
    ScopedUi scope(ui);
    EXPECT_EQ(LoadImageFile(dir.File("cut.png").c_str(), &img), 0);
    ExpectEmpty(img);
}

// ---- Orientation ----

namespace {

// The stored sample (x, y) of a picture V of W x H for each TIFF
// orientation, from the tag's definition (where row 0 and column 0 of the
// file lie in the picture).
int StoredFromVisual(int o, int x, int y, int W, int H, const std::function<int(int, int)> &V)
{
    // For 5 to 8 the axes trade places: x runs over the picture's height and y over its width.
    // With W = 5 and H = 3 under orientation 6, stored (0, 0) is V(4, 0), the picture's top-right
    // corner, and stored (2, 4) is V(0, 2), its bottom left. Orientation 1 and any unlisted value
    // return the picture unchanged.
    switch (o) {
    case 2: return V(W - 1 - x, y);
    case 3: return V(W - 1 - x, H - 1 - y);
    case 4: return V(x, H - 1 - y);
    case 5: return V(y, x);
    case 6: return V(W - 1 - y, x);
    case 7: return V(W - 1 - y, H - 1 - x);
    case 8: return V(y, H - 1 - x);
    default: return V(x, y);
    }
}

// Writes the picture as stored under orientation o: 8-bit grey or RGB.
std::string OrientedTiff(const TempDir &dir, int o, int W, int H, int samples)
{
    // Orientations 5 to 8 store a W x H picture as H x W, so 5 x 3 becomes a file of 3 x 5.
    const bool turned = o >= 5;
    const int sw = turned ? H : W, sh = turned ? W : H;
    TiffSpec s;
    s.width = sw;
    s.height = sh;
    s.samples = samples;
    s.photometric = samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    s.orientation = o;
    // Samples are interleaved in this buffer. The value vx + 10 * vy + 100 * p tells every pixel
    // and plane of the 5 x 3 picture apart and still fits a byte: the largest is 4 + 20 + 200 =
    // 224.
    std::vector<uint8_t> d(static_cast<size_t>(sw) * sh * samples);
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++)
            for (int p = 0; p < samples; p++)
                d[(static_cast<size_t>(y) * sw + x) * samples + p] = static_cast<uint8_t>(
                    StoredFromVisual(o, x, y, W, H, [p](int vx, int vy) { return vx + 10 * vy + 100 * p; }));
    // The name carries the orientation but not the sample count, so the RGB pass writes over the
    // grey file; each file is read before the next call.
    const std::string path = dir.File("o" + std::to_string(o) + ".tif");
    WriteTiff(path, s, d);
    return path;
}

} // namespace

TEST(Orientation, YesPutsEveryOrientationUpright)
{
    TempDir dir;
    const int W = 5, H = 3;
    for (int samples : {1, 3})
        for (int o = 1; o <= 8; o++) {
            SCOPED_TRACE("orientation " + std::to_string(o) + ", samples " + std::to_string(samples));
            const std::string path = OrientedTiff(dir, o, W, H, samples);
            RecordingUiServices ui;
            // The answer has to be queued before the read, which asks its question during the
            // call. For orientation 1 it stays unused.
            ui.answers.push_back(Answer::Yes);
            ScopedUi scope(ui);
            CRasterImage img;
            CImageReadInfo info;
            ASSERT_EQ(ReadDocumentImage(path.c_str(), &img, CImageFileReporter(), &info), 1);
            EXPECT_EQ(info.orientation, o);
            // Orientation 1 is not questioned.
            EXPECT_EQ(ui.Saw(kQuestion), o > 1);
            ASSERT_EQ(img.width, W);
            ASSERT_EQ(img.height, H);
            // The image keeps each plane apart, whereas the buffer given to WriteTiff had the
            // samples side by side. Pixel (2, 1) of plane 2 must read 2 + 10 + 200 = 212,
            // whichever orientation it was stored in.
            for (int p = 0; p < samples; p++)
                for (int y = 0; y < H; y++)
                    for (int x = 0; x < W; x++)
                        ASSERT_EQ(img.GetPlanePixel8(x, y, p), x + 10 * y + 100 * p) << x << "," << y;
        }
}

TEST(Orientation, NoBatchAndLoadImageFile)
{
    TempDir dir;
    const std::string path = OrientedTiff(dir, 3, 5, 3, 1);
    {
        RecordingUiServices ui;
        ui.answers.push_back(Answer::No);
        ScopedUi scope(ui);
        CRasterImage img;
        ASSERT_EQ(ReadDocumentImage(path.c_str(), &img, CImageFileReporter()), 1);
        EXPECT_TRUE(ui.Saw(kQuestion));
        // Orientation 3 is a half turn, so the first stored sample is the picture's last pixel (4,
        // 2), worth 4 + 2 * 10 = 24.
        EXPECT_EQ(img.GetPixel8(0, 0), 4 + 20); // as stored
    }
    {
        RecordingUiServices ui, log;
        ScopedUi scope(ui);
        CRasterImage img;
        // Batch mode acts as if Yes had been answered, and leaves no trace of it in the log
        // either.
        ASSERT_EQ(ReadDocumentImage(path.c_str(), &img, CImageFileReporter(true, &log)), 1);
        EXPECT_TRUE(ui.events.empty()); // not asked: Yes
        EXPECT_TRUE(log.events.empty());
        EXPECT_EQ(img.GetPixel8(0, 0), 0);
    }
    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CRasterImage img;
        // LoadImageFile neither asks nor turns, so its callers get the samples in stored order
        // whatever the tag says.
        ASSERT_EQ(LoadImageFile(path.c_str(), &img), 1);
        EXPECT_TRUE(ui.events.empty());
        EXPECT_EQ(img.GetPixel8(0, 0), 24); // never mirrored
    }
}

TEST(Orientation, BilevelAndSixteenBitImages)
{
    // 1-bit 3 x 2, stored for orientation 6: turned to 2 x 3 and mirrored.
    auto bits = MakeImage(3, 2, 1);
    bits->SetPixel1(0, 0, 1);
    bits->SetPixel1(2, 1, 1);
    ASSERT_EQ(MirrorForOrientation(bits.get(), 6), 1);
    ASSERT_EQ(bits->width, 2);
    ASSERT_EQ(bits->height, 3);
    EXPECT_EQ(bits->GetPixel1(1, 0), 1); // stored (0,0): picture (W-1-0, 0)
    EXPECT_EQ(bits->GetPixel1(0, 2), 1); // stored (2,1): picture (W-1-1, 2)
    EXPECT_EQ(bits->GetPixel1(0, 0) + bits->GetPixel1(1, 1) + bits->GetPixel1(1, 2), 0);

    // 16-bit images are mirrored; they cannot be turned and stay as they are.
    auto deep = MakeImage(3, 1, 16);
    // The pointer is kept across the calls below, which relies on a 16-bit image being mirrored in
    // place, within the same block.
    uint16_t *v = reinterpret_cast<uint16_t *>(deep->pixels);
    v[0] = 1000;
    v[2] = 3000;
    EXPECT_EQ(MirrorForOrientation(deep.get(), 2), 1);
    EXPECT_EQ(v[0], 3000);
    // Orientation 6 needs a quarter turn, so the call returns 0 and leaves width and samples
    // alone.
    EXPECT_EQ(MirrorForOrientation(deep.get(), 6), 0);
    EXPECT_EQ(deep->width, 3);
    EXPECT_EQ(v[0], 3000);
    EXPECT_EQ(MirrorForOrientation(deep.get(), 9), 1);
}

// ---- Saving ----

TEST(SaveImage, FormatByExtension)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto rgb = MakeImage(9, 4, 8, 3, RI_KIND_RGB);
    auto bits = MakeImage(9, 4, 1);
    auto palette = MakeImage(9, 4, 8, 1, RI_KIND_PALETTE);
    AddPalette(*palette);

    // The extension is matched in either letter case, and GetImageFileType then judges the written
    // bytes, not the name.
    ASSERT_EQ(SaveImageFile(dir.File("a.JPG").c_str(), *rgb), 1);
    EXPECT_EQ(GetImageFileType(dir.File("a.JPG").c_str()), IMAGE_FILE_JPEG);
    ASSERT_EQ(SaveImageFile(dir.File("a.png").c_str(), *palette), 1);
    EXPECT_EQ(GetImageFileType(dir.File("a.png").c_str()), IMAGE_FILE_PNG);
    for (const char *name : {"a.tif", "a.TIFF"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(SaveImageFile(dir.File(name).c_str(), *bits), 1);
        EXPECT_EQ(GetImageFileType(dir.File(name).c_str()), IMAGE_FILE_TIFF);
    }
    ASSERT_EQ(SaveImageFile(dir.File("c.jpeg").c_str(), *rgb), 1);
    EXPECT_EQ(GetImageFileType(dir.File("c.jpeg").c_str()), IMAGE_FILE_JPEG);
    EXPECT_TRUE(ui.events.empty());

    // Any other name is refused, naming the formats: its bytes would not be
    // what the name says.
    for (const char *name : {"m.bmp", "noext", "b.png.d/x", "g.gif"}) {
        SCOPED_TRACE(name);
        ui.events.clear();
        // The parent folder is made first, so a refusal can come only from the name. In b.png.d/x
        // the .png belongs to the folder, and the file itself has no extension.
        std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
        EXPECT_EQ(SaveImageFile(dir.File(name).c_str(), *bits), 0);
        EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Images are saved as TIFF (.tif, .tiff), PNG (.png) or JPEG "
                                                          "(.jpg, .jpeg); the name " +
                                                          dir.File(name) + " has none of these extensions."});
    }
    ui.events.clear();

    EXPECT_EQ(TiffCompressionFor(*bits), TIFF_COMPRESS_CCITT_G4);
    EXPECT_EQ(TiffCompressionFor(*palette), TIFF_COMPRESS_PACKBITS);
    EXPECT_EQ(TiffCompressionFor(*rgb), TIFF_COMPRESS_NONE);
    // Same layout as the palette image, 8 bits and one sample, yet uncompressed: the kind decides,
    // not the depth.
    auto classes = MakeImage(2, 2, 8, 1, RI_KIND_CLASSIFIED);
    EXPECT_EQ(TiffCompressionFor(*classes), TIFF_COMPRESS_NONE);
}

TEST(SaveImage, FailureMessages)
{
    TempDir dir;
    auto grey = MakeImage(4, 4);
    auto palette = MakeImage(4, 4, 8, 1, RI_KIND_PALETTE);
    // The folder none is never created, so opening a file in it fails with the system's reason.
    // JPEG then gives two messages, the first about the open itself, and the whole list is
    // compared in order.
    struct Case {
        const char *name;
        const CRasterImage *img;
        std::vector<std::string> messages;
    } cases[] = {
        {"p.jpg", palette.get(), {"Only greyscale and 24-bit RGB image can be saved as JPEG."}},
        // The file with the system's reason, on the line after the text.
        {"none/g.jpg", grey.get(),
         {"can't open file", "Error saving image to JPEG format.\n" + dir.File("none/g.jpg") + ": No such file or directory."}},
        {"none/g.png", grey.get(), {"Error saving image to PNG format.\n" + dir.File("none/g.png") + ": No such file or directory."}},
        {"none/g.tif", grey.get(), {"Error saving file\n" + dir.File("none/g.tif") + ": No such file or directory."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUiServices ui;
        ScopedUi scope(ui);
        EXPECT_EQ(SaveImageFile(dir.File(c.name).c_str(), *c.img), 0);
        EXPECT_EQ(ui.Messages(), c.messages);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("p.jpg")));

    RecordingUiServices ui, log;
    ScopedUi scope(ui);
    EXPECT_EQ(SaveImageFile(dir.File("p.jpg").c_str(), *palette, CImageFileReporter(true, &log)), 0);
    EXPECT_TRUE(ui.events.empty());
    EXPECT_EQ(log.Messages().size(), 1u);
}
