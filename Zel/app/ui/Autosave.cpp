#include "app/ui/Autosave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>

#include "platform/UiHelpers.h"
#include "app/DocGeoref.h"
#include "app/ZelDoc.h"
#include "platform/Archive.h"
#include "platform/SafeFile.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"

namespace {

// The project file's own autosave writer.
BOOL DocumentWriter(CZelDoc *doc, const char *path)
{
    return doc->Project().AutosaveProject(path);
}

std::string Join(const std::string &folder, const std::string &name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool FileExists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool EndsWithPbk(const std::string &name)
{
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext == ".PBK";
}

// The image copy of an autosaved project and its georeference files: the
// files of the folder named as the copy with an extension of their own
// ("map.PBK.tif", "map.PBK.tfw").
void RemoveImageCopy(const std::string &autosavedProject)
{
    const QFileInfo project(QString::fromStdString(autosavedProject));
    const QDir folder = project.dir();
    const QString prefix = project.fileName() + QLatin1Char('.');
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(prefix))
            std::remove(folder.filePath(name).toStdString().c_str());
}

} // namespace

std::string DefaultAutosaveFolder()
{
    std::string state;
    const char *xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') {
        state = xdg;
    } else {
        const char *home = std::getenv("HOME");
        state = std::string(home && *home ? home : QDir::homePath().toStdString()) + "/.local/state";
    }
    return Join(state, "zel/autosave");
}

std::string InstanceLockPath(const std::string &autosaveFolder)
{
    const QFileInfo info(QString::fromStdString(autosaveFolder));
    return Join(info.path().toStdString(), "instance.lock");
}

bool EnsurePrivateFolder(const std::string &path)
{
    if (path.empty())
        return false;
    const QString folder = QString::fromStdString(path);
    const QString parent = QFileInfo(folder).path();
    if (!QDir().mkpath(parent))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // The folder itself, never what a link in its place points to: a link
    // could hand our copies, or our chmod, to a folder shared with others.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

std::string AutosaveBaseName(const std::string &title)
{
    std::string base = title;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    // A title is a file name, but keep a stray separator from leading the
    // copy out of the folder.
    std::replace(base.begin(), base.end(), '/', '_');
    if (base.empty())
        base = "Zel";
    return base + ".PBK";
}

AutosaveWriter &AutosaveProjectWriter()
{
    static AutosaveWriter writer = &DocumentWriter;
    return writer;
}

std::string CAutosaveNames::NameFor(const void *owner, const std::string &folder, const std::string &title)
{
    auto it = m_names.find(owner);
    if (it != m_names.end())
        return it->second;
    const std::string base = AutosaveBaseName(title);
    const std::string stem = base.substr(0, base.size() - 4);
    std::string name = base;
    for (int n = 2; IsHeld(name) || FileExists(Join(folder, name)); n++)
        name = stem + "(" + std::to_string(n) + ").PBK";
    m_names[owner] = name;
    return name;
}

void CAutosaveNames::Adopt(const void *owner, const std::string &fileName)
{
    m_names[owner] = fileName;
}

std::string CAutosaveNames::NameOf(const void *owner) const
{
    auto it = m_names.find(owner);
    return it == m_names.end() ? std::string() : it->second;
}

void CAutosaveNames::Release(const void *owner)
{
    m_names.erase(owner);
}

bool CAutosaveNames::IsHeld(const std::string &fileName) const
{
    for (const auto &entry : m_names)
        if (entry.second == fileName)
            return true;
    return false;
}

CAutosaveNames &AutosaveNames()
{
    static CAutosaveNames names;
    return names;
}

BOOL AutosaveDocument(CZelDoc *doc, const void *owner, const std::string &folder, const std::string &title)
{
    // The state folder that holds the instance lock is private too.
    if (!doc || folder.empty() || !EnsurePrivateFolder(QFileInfo(QString::fromStdString(folder)).path().toStdString()) ||
        !EnsurePrivateFolder(folder))
        return FALSE;
    const std::string name = AutosaveNames().NameFor(owner, folder, title);
    const std::string target = Join(folder, name);
    SetStatusText("Auto saving project...");
    AutosaveWriter writer = AutosaveProjectWriter();
    if (!writer)
        return FALSE;

    // Everything is written before anything is placed, and the project copy
    // is placed last: a copy that cannot be written leaves the previous
    // project copy with the image copy it went with.
    const size_t dot = name.rfind('.');
    QTemporaryFile projectTemp(QString::fromStdString(Join(folder, "." + name.substr(0, dot) + ".XXXXXX.tmp")));
    projectTemp.setAutoRemove(true);
    if (!projectTemp.open())
        return FALSE;
    projectTemp.close();
    const std::string projectPath = projectTemp.fileName().toStdString();
    if (!writer(doc, projectPath.c_str()) || ::chmod(projectPath.c_str(), 0600) != 0)
        return FALSE;

    const std::string imageCopy = AutosaveImagePath(target);
    if (doc->IsImageModified() && doc->Raster().Image().pixels) {
        // The copy of the image with the georeference files that place it,
        // as a save of the image writes them; a problem is no box over the
        // person's work: the copy is not made, and the next pass tries again.
        QuietUiServices silent;
        PassThroughUiServices unasked(silent, Ui());
        const ScopedUi scope(unasked);
        SafeFileSet set;
        const CImageFileReporter quiet(true);
        if (SaveImageFile(imageCopy.c_str(), doc->Raster().Image(), quiet, &set) != 1 ||
            !StageImageCompanions(*doc, set, imageCopy, doc->Settings().imagePath, true) || !set.Commit())
            return FALSE;
    } else {
        RemoveImageCopy(target); // the image was saved since: the scan is the image again
    }
    if (std::rename(projectPath.c_str(), target.c_str()) != 0)
        return FALSE;
    projectTemp.setAutoRemove(false); // it is the copy now
    return TRUE;
}

std::string AutosaveImagePath(const std::string &autosavedProject)
{
    return autosavedProject + ".tif";
}

void RemoveAutosavedProject(const std::string &autosavedProject)
{
    RemoveImageCopy(autosavedProject);
    std::remove(autosavedProject.c_str());
}

void RemoveAutosaveFile(const void *owner, const std::string &folder)
{
    const std::string name = AutosaveNames().NameOf(owner);
    if (!name.empty() && !folder.empty()) {
        RemoveAutosavedProject(Join(folder, name));
    }
    AutosaveNames().Release(owner);
}

std::vector<std::string> FindAutosavedProjects(const std::string &folder)
{
    std::vector<std::string> found;
    const QDir dir(QString::fromStdString(folder));
    if (folder.empty() || !dir.exists())
        return found;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const std::string name = info.fileName().toStdString();
        if (EndsWithPbk(name) && name[0] != '.')
            found.push_back(info.absoluteFilePath().toStdString());
    }
    return found;
}

std::string ReadStoredProjectPath(const std::string &projectFile)
{
    // The header: two rectangles, the version, the tolerance, the grey
    // threshold, then nine paths of which the fifth is the project's.
    constexpr size_t kHeaderLimit = 1 << 20;
    std::ifstream in(projectFile, std::ios::binary);
    if (!in)
        return std::string();
    std::vector<uint8_t> bytes(kHeaderLimit);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    try {
        CArchive ar(std::move(bytes));
        uint8_t rects[32];
        ar.Read(rects, sizeof rects);
        int32_t version = 0, threshold = 0;
        float tolerance = 0;
        ar >> version >> tolerance >> threshold;
        std::string path;
        for (int i = 0; i < 5; i++)
            ar >> path;
        return path;
    } catch (const CArchiveException &) {
        return std::string();
    }
}

CInstanceLock::CInstanceLock() = default;

CInstanceLock::~CInstanceLock() = default;

bool CInstanceLock::Acquire(const std::string &path)
{
    if (m_lock && m_lock->isLocked())
        return true;
    const QFileInfo info(QString::fromStdString(path));
    if (!EnsurePrivateFolder(info.path().toStdString()))
        return false;
    m_lock = std::make_unique<QLockFile>(info.absoluteFilePath());
    // The lock is held for the whole run, so its age says nothing; only a
    // dead owner makes it stale.
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

bool CInstanceLock::IsHeld() const
{
    return m_lock && m_lock->isLocked();
}
