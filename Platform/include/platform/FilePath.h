// A file path split into drive, directory, title and extension. Paths are
// split on '/' and on '\', so Windows paths stored in old files still give
// their file name.
#ifndef PLATFORM_FILEPATH_H
#define PLATFORM_FILEPATH_H

#include <string>

class CFilePath {
public:
    CFilePath() = default;
    explicit CFilePath(const char *path);
    explicit CFilePath(const std::string &path) : CFilePath(path.c_str()) {}
    // Joins a directory (with a separator added when it has none at its end) and a name.
    CFilePath(const char *directory, const char *name);

    void SetPath(const char *path);
    void SetPath(const std::string &path) { SetPath(path.c_str()); }
    // Null: nothing; empty: no extension; "ext" and ".ext" both give ".ext".
    void SetExtension(const char *extension);

    std::string GetFullPath() const;
    std::string GetDriveDir() const;
    std::string GetFileName(bool withExtension = true) const;
    // True when a file exists at exactly this path.
    bool Exists() const;

    const std::string &Drive() const { return m_drive; }
    const std::string &Directory() const { return m_dir; }
    const std::string &Title() const { return m_title; }
    const std::string &Extension() const { return m_ext; }

private:
    void Split(const std::string &path);

    std::string m_drive;
    std::string m_dir;
    std::string m_title;
    std::string m_ext;
};

// The path with its extension replaced ("ext" or ".ext"; empty removes it).
std::string WithExtension(const std::string &path, const char *extension);
// The path, with the extension added when it has none (an empty path stays empty).
std::string WithDefaultExtension(const std::string &path, const char *extension);
// True when both paths name one existing file (the same device and inode).
bool IsSameFile(const std::string &a, const std::string &b);
// The file a name means whatever the case of its letters: the path itself
// when something exists there, else the one entry of its folder whose name
// differs only in ASCII case (a "scan.tfw" for "scan.TFW"), else the path.
// A file written beside another under a name of its own making goes to the
// file that is there, rather than doubling it under a second case.
std::string ExistingPathOfAnyCase(const std::string &path);

#endif
