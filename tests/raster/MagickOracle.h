// ImageMagick's convert as an independent reader and writer of image files
// for the interop tests: fixtures are made with it at test time, and what
// our readers decode is compared with its own PPM output.
#ifndef ZEL_TESTS_RASTER_MAGICKORACLE_H
#define ZEL_TESTS_RASTER_MAGICKORACLE_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "raster/RasterImage.h"

extern char **environ;

namespace magick {

// Runs a program with an argument list (no shell); true when it exits with 0.
inline bool Run(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool Available()
{
    static const bool available = Run({"convert", "-version"});
    return available;
}

// A decoded picture: width x height colours 0xRRGGBB, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
};

// Reads a binary PPM (P6) or PGM (P5) with maximum value 255.
inline bool ReadPnm(const std::string &path, Picture *out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    auto number = [&](int *v) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        return static_cast<bool>(in >> *v);
    };
    int maxval = 0;
    if ((magic != "P6" && magic != "P5") || !number(&out->width) || !number(&out->height) || !number(&maxval) ||
        maxval != 255)
        return false;
    in.get();
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<unsigned char> bytes(static_cast<size_t>(out->width) * out->height * channels);
    if (!in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return false;
    out->rgb.resize(static_cast<size_t>(out->width) * out->height);
    for (size_t i = 0; i < out->rgb.size(); i++)
        out->rgb[i] = channels == 3 ? (bytes[3 * i] << 16) | (bytes[3 * i + 1] << 8) | bytes[3 * i + 2]
                                    : bytes[i] * 0x010101u;
    return true;
}

inline bool WritePpm(const std::string &path, const Picture &p)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    std::fprintf(fp, "P6\n%d %d\n255\n", p.width, p.height);
    for (uint32_t c : p.rgb) {
        const unsigned char b[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                    static_cast<unsigned char>(c)};
        std::fwrite(b, 1, 3, fp);
    }
    return std::fclose(fp) == 0;
}

// convert's own decoding of a file (spec may carry a frame, "file.gif[0]").
inline bool Decode(const std::string &spec, const std::string &scratchPpm, Picture *out)
{
    return Run({"convert", spec, "-depth", "8", "ppm:" + scratchPpm}) && ReadPnm(scratchPpm, out);
}

// The colours our record stands for: bilevel through its palette when it
// has one, else by kind (black and white); grey by kind; palette through the
// palette; RGB from its planes.
inline Picture Colours(const CRasterImage &img)
{
    Picture p;
    p.width = img.width;
    p.height = img.height;
    for (int y = 0; y < img.height; y++) {
        for (int x = 0; x < img.width; x++) {
            uint32_t c = 0;
            if (img.bitsPerSample == 1 && img.red && img.colourCount >= 2) {
                const int v = img.GetPixel1(x, y);
                c = (img.red[v] << 16) | (img.green[v] << 8) | img.blue[v];
            } else if (img.bitsPerSample == 1) {
                const bool set = img.GetPixel1(x, y) != 0;
                c = (img.kind == RI_KIND_WHITE_IS_ZERO ? set : !set) ? 0 : 0xFFFFFF;
            } else if (img.planes == 3) {
                c = static_cast<uint32_t>(img.GetPixel(x, y));
            } else if (img.kind == RI_KIND_PALETTE) {
                const int v = img.GetPixel8(x, y);
                c = (img.red[v] << 16) | (img.green[v] << 8) | img.blue[v];
            } else {
                const int v = img.GetPixel8(x, y);
                c = (img.kind == RI_KIND_WHITE_IS_ZERO ? 255 - v : v) * 0x010101u;
            }
            p.rgb.push_back(c);
        }
    }
    return p;
}

// The first pixel where two pictures differ, as text; "" when they agree.
inline std::string FirstDifference(const Picture &a, const Picture &b)
{
    if (a.width != b.width || a.height != b.height)
        return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    for (size_t i = 0; i < a.rgb.size(); i++) {
        if (a.rgb[i] != b.rgb[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "pixel (%d, %d): %06X against %06X", static_cast<int>(i % a.width),
                          static_cast<int>(i / a.width), a.rgb[i], b.rgb[i]);
            return text;
        }
    }
    return "";
}

// A colourful test picture with smooth and sharp changes.
inline Picture TestPicture(int width, int height)
{
    Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint32_t r = (x * 255) / (width > 1 ? width - 1 : 1);
            const uint32_t g = (y * 255) / (height > 1 ? height - 1 : 1);
            const uint32_t b = ((x / 4 + y / 3) % 2) ? 230 : 20;
            p.rgb.push_back(r << 16 | g << 8 | b);
        }
    return p;
}

} // namespace magick

#endif
