// CDocProject: the document's project file (Zel/app/ProjectFile.cpp): the
// vector side of the document with the path of its image, read, written,
// backed up and autosaved, and the questions before unsaved work is lost.
// It owns what only the project file carries: the version read last, and
// what the file held when it was last saved or read (CSavedState), which
// "modified" is read against.
#ifndef ZEL_APP_DOCPROJECT_H
#define ZEL_APP_DOCPROJECT_H

#include "app/DocEdit.h"
#include "platform/Archive.h"
#include "platform/SavedState.h"
#include "platform/WinTypes.h"

class CZelDoc;

// The project file's version: 11 is written, versions up to 11 are read.
inline constexpr int kProjectVersion = 11;

class CDocProject : private CDocPart {
public:
    explicit CDocProject(CZelDoc &doc) : CDocPart(doc) {}

    // Storing writes the project; loading reads it by its version (a newer
    // file is reported and nothing is changed). Afterwards the version
    // member is 3 and the document is what the project holds. Archive
    // errors pass to the caller, with the document partly read.
    void Serialize(CArchive &ar);
    // Reads a whole project (path null: the project path). The file is
    // checked completely before the document takes anything from it, so a
    // damaged or newer file is reported and leaves the document as it was.
    // Lines of 0 or 1 points are dropped. The project path becomes path.
    BOOL ProjectReadArchive(const char *path);
    // Reads only the header (workspace, second rectangle, version,
    // tolerance, grey threshold and the nine paths) into the document.
    BOOL ProjectPeekHeader(const char *path);
    // Writes the project (path null: the project path); on success path
    // becomes the project path. The file is complete in a temporary file
    // before the previous project becomes the backup (".pbk") and the new
    // one takes its place; any failure shows "Can not save project." with
    // the file's reason, and leaves the old project, its backup and what
    // counts as saved as they were.
    BOOL SaveProject(const char *path);
    // When a file exists at path, it replaces the ".pbk" file of that name.
    void BackupProjectFile(const char *path);
    // The autosave copy: the project written to path without backup,
    // message, recent-file entry, change of the project path or of what
    // counts as saved (unsaved work stays unsaved). FALSE when nothing was
    // written.
    BOOL AutosaveProject(const char *path);
    // "Save modified data?" when the project is modified (IsProjectModified);
    // FALSE keeps the window open.
    BOOL AskSaveProject();
    // The File menu's Save Project (the project path, or Save Project As
    // when there is none or saving fails) and Save Project As (a chosen
    // name; "Error saving project file." when saving fails).
    BOOL SaveProjectCommand();
    BOOL SaveProjectAsCommand();
    // TRUE when the project file would now hold other bytes than it held
    // when last saved or read: any block it stores changed (the lists,
    // visible and hidden, their ID colours and column formats, the node
    // and end colours, snapping, auto trace, the Decimal IDs, the colour
    // features, the coordinate system, the grey threshold, the paths...),
    // however it changed. The bytes stream through the project's writer
    // into a fingerprint; no file is built in memory. What the project does
    // not store (the image's pixels, which have their own question, the
    // triangles, the regions of interest) does not count.
    BOOL IsProjectModified() const;
    // The document as it stands is what its project file holds: after a
    // whole reading or writing, for a new document, a sheet opened.
    void NoteSaved();
    // No project file holds the document as it stands, whatever it holds
    // (work taken up from a recovery copy).
    void ForgetSaved() { m_saved.Forget(); }
    // The version the last project read had (3 after every transfer).
    int FileVersion() const { return m_fileVersion; }

private:
    // After a whole reading or writing: version 3, every list as stored.
    void TransferDone();
    int m_fileVersion = 3;
    CSavedState m_saved;
};

#endif
