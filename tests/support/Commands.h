// Running the independent programs of the interop tests: whether one is
// installed, and what a command line prints. Only for command lines the
// tests build from their own temporary paths.
#ifndef ZEL_TESTS_COMMANDS_H
#define ZEL_TESTS_COMMANDS_H

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testcmd {

inline bool HaveProgram(const std::string &name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A Python that can import the module: the system's own first, where the
// Debian packages put their modules; "" when there is none.
inline std::string FindPythonWith(const std::string &module)
{
    for (const char *candidate : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(candidate) + " -c \"import " + module + "\" >/dev/null 2>&1").c_str()) == 0)
            return candidate;
    return "";
}
inline std::string FindNumpyPython()
{
    return FindPythonWith("numpy");
}

// The standard output of a command line; *status (when given) receives its
// exit status, -1 when it could not be run or did not exit.
inline std::string RunCapture(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int rc = pclose(p);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// A bi-level sheet of ../shared/data (e.g. an ITU fax page) written as a
// group 4 TIFF at path by ImageMagick: Absent when the data or the program
// is missing (the caller skips), Failed when the conversion failed.
enum class Made { Done, Absent, Failed };
inline Made SheetAsGroup4(const std::string &sheet, const std::string &path)
{
    if (sheet.empty() || !HaveProgram("convert"))
        return Made::Absent;
    int status = -1;
    RunCapture("convert '" + sheet + "' -compress Group4 '" + path + "' 2>&1", &status);
    return status == 0 ? Made::Done : Made::Failed;
}

// The "Feature Count" that ogrinfo reports for the file's first layer; -1
// when it reports none (ogrinfo missing, or the file unreadable to it).
inline long OgrFeatureCount(const std::string &path, std::string *output = nullptr)
{
    const std::string out = RunCapture("ogrinfo -ro -al -so '" + path + "' 2>&1");
    if (output)
        *output = out;
    const std::string key = "Feature Count: ";
    const size_t at = out.find(key);
    return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + key.size(), nullptr, 10);
}

// Every number of the line and polygon geometries ogrinfo lists for the
// file, in order.
inline std::vector<double> OgrGeometryNumbers(const std::string &path)
{
    std::vector<double> numbers;
    std::istringstream text(RunCapture("ogrinfo -ro -al -q '" + path + "' 2>&1"));
    std::string line;
    while (std::getline(text, line)) {
        const size_t start = line.find_first_not_of(' ');
        const size_t open = line.find('(');
        const bool geometry = start != std::string::npos && open != std::string::npos &&
                              (line.compare(start, 4, "LINE") == 0 || line.compare(start, 7, "POLYGON") == 0 ||
                               line.compare(start, 5, "MULTI") == 0);
        if (!geometry)
            continue;
        for (const char *s = line.c_str() + open; *s;) {
            char *stop = nullptr;
            const double v = std::strtod(s, &stop);
            if (stop == s) {
                s++;
            } else {
                numbers.push_back(v);
                s = stop;
            }
        }
    }
    return numbers;
}

// Where GDAL places images, for many files at the cost of two programs: one
// gdaltindex over all of them writes each one's footprint from the
// georeference GDAL reads (world file, raster table, GeoTIFF tags) into
// index (a GeoJSON file), and ogrinfo reads the footprints back. Each file's corners on the ground:
// upper left, upper right, lower right, lower left. A file GDAL cannot
// place is missing from the map.
struct GdalCorners {
    double x[4], y[4];
    // The ground of the image position (s, t) in fractions of its width and
    // height.
    void Place(double s, double t, double *gx, double *gy) const
    {
        *gx = x[0] + s * (x[1] - x[0]) + t * (x[3] - x[0]);
        *gy = y[0] + s * (y[1] - y[0]) + t * (y[3] - y[0]);
    }
};

inline std::map<std::string, GdalCorners> GdalFootprints(const std::vector<std::string> &files,
                                                         const std::string &index)
{
    std::string list;
    for (const std::string &f : files)
        list += " '" + f + "'";
    // GeoJSON keeps each ring's corners in GDAL's order, also for a mirrored
    // image, where a shapefile would turn the ring round.
    RunCapture("gdaltindex -f GeoJSON -write_absolute_path '" + index + "'" + list + " 2>&1");
    std::map<std::string, GdalCorners> placed;
    std::istringstream text(RunCapture("ogrinfo -ro -al '" + index + "' 2>&1"));
    std::string line, location;
    while (std::getline(text, line)) {
        const size_t at = line.find("location (String) = ");
        if (at != std::string::npos) {
            location = line.substr(at + 20);
            continue;
        }
        const size_t open = line.find("POLYGON ((");
        if (open == std::string::npos || location.empty())
            continue;
        GdalCorners c;
        std::istringstream numbers(line.substr(open + 10));
        char comma;
        bool ok = true;
        for (int i = 0; i < 4 && ok; i++)
            ok = static_cast<bool>(numbers >> c.x[i] >> c.y[i]) && (i == 3 || (numbers >> comma));
        if (ok)
            placed[location] = c;
        location.clear();
    }
    return placed;
}

} // namespace testcmd

#endif
