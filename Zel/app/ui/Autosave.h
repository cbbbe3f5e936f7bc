// Autosave and recovery. Every open image window writes its document now
// and then into a private folder of the user; the copy is removed when the
// window closes, so what the folder holds at the next start comes from a
// run that did not end normally and can be reopened.
//
// The copies are project files. Their writer and reader belong to the
// project file; this module decides when, where and under which name.
#ifndef ZEL_APP_UI_AUTOSAVE_H
#define ZEL_APP_UI_AUTOSAVE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CZelDoc;
class QLockFile;

// The user's state folder ($XDG_STATE_HOME, else ~/.local/state) with
// "zel/autosave" added.
std::string DefaultAutosaveFolder();
// The lock file that tells a second instance that a first one runs: next to
// the autosave folder.
std::string InstanceLockPath(const std::string &autosaveFolder);

// Creates a folder and its parents, the folder itself readable by its
// owner only; an existing folder is made private too. False on failure and
// for a folder that is a symbolic link or belongs to someone else.
bool EnsurePrivateFolder(const std::string &path);

// The autosave name of a document title: the title with its extension
// replaced by ".PBK" ("map.tif" and "map.prj" give "map.PBK", "Zel1" gives
// "Zel1.PBK").
std::string AutosaveBaseName(const std::string &title);

// Writes a document's whole project to a path, without backup, message or
// change of the project path, and without clearing the modified flags (an
// autosave copy is not a save); TRUE when the file is complete. The
// document's project writer is the default.
using AutosaveWriter = BOOL (*)(CZelDoc *doc, const char *path);
AutosaveWriter &AutosaveProjectWriter();

// The names the open windows of this program autosave under. Each owner
// (a window) gets its own name, so two windows never write or delete each
// other's copy: a name held by another owner, or a file of that name which
// no owner here holds (another instance's copy), gets a suffix "(2)", "(3)"...
class CAutosaveNames {
public:
    // The owner's name, reserving one at the first call.
    std::string NameFor(const void *owner, const std::string &folder, const std::string &title);
    // A recovered copy: the owner keeps writing to the file it came from.
    void Adopt(const void *owner, const std::string &fileName);
    // "" when the owner holds no name.
    std::string NameOf(const void *owner) const;
    void Release(const void *owner);
    bool IsHeld(const std::string &fileName) const;

private:
    std::map<const void *, std::string> m_names;
};

CAutosaveNames &AutosaveNames();

// One autosave of a window's document: creates the folder when missing,
// shows "Auto saving project..." and writes the copy to a temporary file
// that replaces the previous copy only once it is complete. FALSE when
// nothing was written (no folder, no writer, a failed write); the previous
// copy then stays as it was.
BOOL AutosaveDocument(CZelDoc *doc, const void *owner, const std::string &folder, const std::string &title);
// The copy of a changed image that goes with an autosaved project: the
// project names the scan it was opened from, and without this copy a
// rotated or cropped image would come back as that scan.
std::string AutosaveImagePath(const std::string &autosavedProject);
// Deletes an autosaved project and its image copy.
void RemoveAutosavedProject(const std::string &autosavedProject);
// Deletes the owner's copy when it exists and gives its name back.
void RemoveAutosaveFile(const void *owner, const std::string &folder);

// The autosaved projects of a folder: files ending in ".PBK" (any case),
// sorted by name.
std::vector<std::string> FindAutosavedProjects(const std::string &folder);
// The project path a project file holds in its header; "" when it holds
// none or the file cannot be read.
std::string ReadStoredProjectPath(const std::string &projectFile);

// The single-instance rule: the first instance holds the lock until it
// ends; a stale lock of a process that died is taken over.
class CInstanceLock {
public:
    CInstanceLock();
    ~CInstanceLock();
    // True when this process now holds the lock (or held it already).
    bool Acquire(const std::string &path);
    bool IsHeld() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

#endif
