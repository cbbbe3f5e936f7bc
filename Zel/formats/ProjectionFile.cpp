#include "formats/ProjectionFile.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/Shapefile.h"
#include "platform/SafeFile.h"
#include "platform/UiServices.h"

bool LooksLikeProjectionText(const std::string &bytes)
{
    size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        i++;
    if (i == bytes.size())
        return true;
    const size_t start = i;
    while (i < bytes.size() && ((bytes[i] >= 'A' && bytes[i] <= 'Z') || bytes[i] == '_' ||
                                (bytes[i] >= '0' && bytes[i] <= '9')))
        i++;
    return i > start && i < bytes.size() && (bytes[i] == '[' || bytes[i] == '(');
}

namespace {

// What stands at a .prj's name.
enum class PrjKind { Absent, Projection, Other, NotAFile };

PrjKind KindAt(const std::string &prjPath)
{
    struct stat st;
    if (::stat(prjPath.c_str(), &st) != 0)
        return PrjKind::Absent;
    if (!S_ISREG(st.st_mode))
        return PrjKind::NotAFile;
    FilePtr fp(OpenRegularFile(prjPath));
    if (!fp)
        return PrjKind::Other;
    char head[256];
    const size_t n = std::fread(head, 1, sizeof head, fp.get());
    if (std::ferror(fp.get()))
        return PrjKind::Other;
    return LooksLikeProjectionText(std::string(head, n)) ? PrjKind::Projection : PrjKind::Other;
}

// The data's name with the extension in both cases, GDAL's order: the
// lower case first, which is the one written.
std::pair<std::string, std::string> ProjectionNames(const std::string &path)
{
    const std::string sibling = ShapefileSiblingPath(path, "prj");
    const std::string stem = sibling.substr(0, sibling.size() - 3);
    return {stem + "prj", stem + "PRJ"};
}

} // namespace

void StageProjectionBeside(SafeFileSet &set, const std::string &path, const std::string &wkt)
{
    // Always the lower-case name, whatever the case of the data's own
    // extension: GDAL reads it beside "S.SHP" too, and a project, which
    // is named "S.PRJ", never stands in its way.
    const auto [prjPath, otherCase] = ProjectionNames(path);
    // A coordinate system an earlier export left under the upper-case name
    // goes with the set, which names its own; a project there stays.
    if (KindAt(otherCase) == PrjKind::Projection)
        set.Remove(otherCase);
    const PrjKind kind = KindAt(prjPath);
    if (kind == PrjKind::Other) {
        // Never the file without the .prj that names its coordinate system:
        // the set fails, everything as it was.
        if (!wkt.empty()) {
            Ui().Message(prjPath + " holds no coordinate system (it may be a project), so it is kept, and " + path +
                             " is not written without the .prj that names its coordinate system. Export it under "
                             "another name.",
                         MsgIcon::Error);
            set.Refuse(prjPath, EEXIST);
            // The message says why; the system's "File exists" after it
            // would only contradict it.
            ForgetFileError();
        }
        return;
    }
    if (!wkt.empty()) {
        // A folder or device at the name fails the set, as at any member's.
        SafeFileWriter &prj = set.Add(prjPath);
        if (prj.IsOpen())
            std::fwrite(wkt.data(), 1, wkt.size(), prj.Stream());
        return;
    }
    if (kind == PrjKind::Absent)
        return;
    // What a save may not replace is not removed either: staged as a
    // member, it fails the set at once.
    struct stat st;
    if (lstat(prjPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) &&
        (!S_ISREG(st.st_mode) || access(prjPath.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)) {
        set.Add(prjPath);
        return;
    }
    set.Remove(prjPath);
}

std::string ReadProjectionBeside(const std::string &path)
{
    // The longest ESRI definitions run to a few kilobytes.
    constexpr size_t kLongest = 64 * 1024;
    // A project under one of the names (or anything else that is no
    // coordinate system) is passed over for the other.
    const auto [lower, upper] = ProjectionNames(path);
    for (const std::string &prjPath : {lower, upper}) {
        FilePtr fp(OpenRegularFile(prjPath));
        if (!fp)
            continue;
        std::string text(kLongest + 1, '\0');
        const size_t n = std::fread(&text[0], 1, text.size(), fp.get());
        if (std::ferror(fp.get()) || n > kLongest)
            continue;
        text.resize(n);
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);
        if (!text.empty() && LooksLikeProjectionText(text))
            return text;
    }
    return "";
}
