// Running the independent programs of the interop tests: whether one is
// installed, and what a command line prints. Only for command lines the
// tests build from their own temporary paths.
#ifndef ZEL_TESTS_COMMANDS_H
#define ZEL_TESTS_COMMANDS_H

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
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

} // namespace testcmd

#endif
