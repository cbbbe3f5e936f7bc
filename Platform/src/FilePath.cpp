/*
 * Takes a path apart into drive, folder, title and extension, so that one part can be changed and
 * the whole joined again. Split fills the four parts, and the getters only join them in that
 * order. The free functions at the end work on plain strings; some build on the class, others ask
 * the file system which file a name means.
 */
#include "platform/FilePath.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

std::string Trim(const std::string &s)
{
    const char *blanks = " \t\r\n\v\f";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

} // namespace

CFilePath::CFilePath(const char *path)
{
    SetPath(path);
}

CFilePath::CFilePath(const char *directory, const char *name)
{
    std::string joined = directory ? directory : "";
    if (!joined.empty() && !IsSeparator(joined.back()))
        joined += '/';
    if (name)
        joined += name;
    Split(joined);
}

void CFilePath::SetPath(const char *path)
{
    Split(path ? path : "");
}

// Blanks at both ends are dropped first. "C:\data\map.tar.gz" gives "C:", "\data\", "map.tar" and
// ".gz". In a relative path such as "a/b/c.txt" the first folder, "a", lands in m_drive, so m_dir
// alone is not the folder; GetDriveDir is.
void CFilePath::Split(const std::string &path)
{
    m_drive.clear();
    m_dir.clear();
    m_title.clear();
    m_ext.clear();
    const std::string s = Trim(path);
    if (s.empty())
        return;

    size_t nameStart = 0;
    size_t first = std::string::npos, last = std::string::npos;
    for (size_t i = 0; i < s.size(); i++)
        if (IsSeparator(s[i])) {
            if (first == std::string::npos)
                first = i;
            last = i;
        }
    if (first != std::string::npos) {
        // A Windows drive ("C:") stands before the first separator; a Linux
        // path has none, its directory starting at the root.
        m_drive = s.substr(0, first);
        m_dir = s.substr(first, last - first + 1);
        nameStart = last + 1;
    }
    const std::string name = s.substr(nameStart);
    const size_t dot = name.rfind('.');
    // A dot at the start of the name begins no extension: ".profile" is all title.
    if (dot != std::string::npos && dot > 0) {
        m_title = name.substr(0, dot);
        m_ext = name.substr(dot);
    } else {
        m_title = name;
    }
}

// Null leaves the extension as it is, an empty string removes it, and a missing dot is added.
void CFilePath::SetExtension(const char *extension)
{
    if (!extension)
        return;
    if (!*extension)
        m_ext.clear();
    else if (*extension == '.')
        m_ext = extension;
    else
        m_ext = std::string(".") + extension;
}

std::string CFilePath::GetFullPath() const
{
    return m_drive + m_dir + m_title + m_ext;
}

std::string CFilePath::GetDriveDir() const
{
    return m_drive + m_dir;
}

std::string CFilePath::GetFileName(bool withExtension) const
{
    return withExtension ? m_title + m_ext : m_title;
}

bool CFilePath::Exists() const
{
    const std::string path = GetFullPath();
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string WithExtension(const std::string &path, const char *extension)
{
    CFilePath p(path);
    p.SetExtension(extension);
    return p.GetFullPath();
}

// A path that has an extension comes back untouched; one without is rebuilt from its parts, so
// blanks around it are lost.
std::string WithDefaultExtension(const std::string &path, const char *extension)
{
    if (path.empty() || !CFilePath(path).Extension().empty())
        return path;
    return WithExtension(path, extension);
}

// Compares device and inode, so two names joined by a symbolic or hard link are the same file;
// false when either does not exist.
bool IsSameFile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Only the last name of the path is matched in any case, and only for the letters A to Z; the
// folders before it must be spelled as they are. The path comes back unchanged when nothing better
// is found.
std::string ExistingPathOfAnyCase(const std::string &path)
{
    struct stat st;
    // lstat, so a link counts as existing even when its target is gone.
    if (path.empty() || ::lstat(path.c_str(), &st) == 0)
        return path;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto lower = [](std::string s) {
        for (char &c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string wanted = lower(name);
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return path;
    std::string found;
    int matches = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (lower(entry->d_name) == wanted) {
            found = entry->d_name;
            matches++;
        }
    }
    ::closedir(dir);
    // Two or more of other cases: none is the one meant.
    if (matches != 1)
        return path;
    return slash == std::string::npos ? found : folder + found;
}
