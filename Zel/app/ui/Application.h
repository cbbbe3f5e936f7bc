// The desktop application: started when the program gets no argument.
//
// CZelApp starts the program in order (settings, language, main window,
// shortcut keys, autosave folder, recovery of autosaved projects, the first
// Open dialog), keeps the settings that outlive a run, opens files by their
// extension and owns the application's commands (New Workspace, Open,
// Exit, About, Shortcut Keys, User's Manual, the interface language).
#ifndef ZEL_APP_UI_APPLICATION_H
#define ZEL_APP_UI_APPLICATION_H

#include <memory>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/ui/AppSettings.h"
#include "app/CommandRouter.h"
#include "app/ui/ShortcutKeys.h"

class CImageFrame;
class CInstanceLock;
class CMainFrame;
class CQtExportPromptInstallation;
class CZelDoc;
class QSettings;
class QtUiServices;
class UiServices;

// Runs the Qt application until its main window closes; the exit code.
int RunApplication(int argc, char **argv);

// What a start-up may be given instead of the program's own places (tests).
struct CStartOptions {
    QString settingsFile;         // empty: the program's settings store
    std::string autosaveFolder;   // empty: the user's state folder
    UiServices *ui = nullptr;     // null: message boxes and file dialogs
    QStringList languageFolders;  // empty: beside the program
    bool showMainWindow = true;   // maximised
    bool openFileAtStart = true;  // the Open dialog when nothing was recovered
};

// Parts of the program that other parts provide. Each is empty (or the
// document's own operation) until that part is there.
using Open3DHandler = BOOL (*)(const char *path);
// Opens a 3-D window for a .dem or .grd file (a window whose menu is 167;
// the application has already made sure that none is open).
Open3DHandler &Open3DViewerHook();
using ProjectOpener = BOOL (*)(CZelDoc *doc, const char *path);
// Opens an autosaved project into a new document (the document's own open).
ProjectOpener &RecoveredProjectOpenerHook();

// The user's manual beside the program: the French one when the interface
// is French and it is there, else the English one (whether or not it exists).
QString ManualPath(bool french, const QString &programFolder);
// Opens the manual in the user's PDF viewer; when it is missing, says where
// it was expected.
void OpenManual(bool french, const QString &programFolder);

class CZelApp : public QObject, public CCmdTarget {
    Q_OBJECT

public:
    explicit CZelApp(CStartOptions options = CStartOptions());
    // Writes the settings back and frees the language library.
    ~CZelApp() override;
    CZelApp(const CZelApp &) = delete;
    CZelApp &operator=(const CZelApp &) = delete;

    // Start-up; FALSE ends the program.
    BOOL InitInstance();

    BOOL LoadSettings();
    BOOL SaveSettings();
    BOOL LoadLanguageLibrary(WORD languageId);
    BOOL IsFrenchUI() const;

    // The single-instance test and the offer to reopen autosaved projects;
    // TRUE when projects were reopened.
    BOOL RecoverAutosavedProjects();
    // File > Open: the Open dialog and the dispatch by extension.
    virtual void OpenAnyFile();
    // Opens a 3-D window for a .dem or .grd file.
    BOOL Open3DViewer(const char *path);
    void PrepareAutosaveFolder();
    void SetStatusText(const char *text);

    // --- Image documents ---
    // File > New Workspace: an empty document in a new window.
    CImageFrame *NewDocument();
    // Opens a project or image in a new window; a file already open is
    // brought to the front instead. Null when opening failed.
    CImageFrame *OpenDocumentFile(const std::string &path);
    // Shows a document made elsewhere (scanned, fused, a mosaic) in a new window.
    CImageFrame *AddDocumentWindow(std::unique_ptr<CZelDoc> doc, const std::string &title);

    CMainFrame *MainFrame() const { return m_frame.get(); }
    CAppSettings &Settings() { return m_settings; }
    CRecentFileList &RecentFiles() { return m_recent; }
    CAcceleratorManager &Accelerators() { return m_accelerators; }
    const std::string &AutosaveFolder() const { return m_autosaveFolder; }
    QSettings &Store() { return *m_store; }

    // Nothing sets the mode to 1; paper-space behaviour stays off.
    int m_modeFlag = 0;
    // A map point shared by all project windows, and whether it is set.
    float m_sharedPoint[2] = {0.0f, 0.0f};
    int m_sharedPointFlag = 0;

private:
    void RegisterCommands();
    void OnExit();
    void OnShortcutKeys();
    void OnOpenRecent(int index);
    void ApplyShortcutKeys();
    std::string NextUntitledTitle();

    CStartOptions m_options;
    std::unique_ptr<QSettings> m_store;
    CAppSettings m_settings;
    CRecentFileList m_recent{4};
    CAcceleratorManager m_accelerators;
    std::unique_ptr<CLanguageLibrary> m_language;
    std::unique_ptr<QtUiServices> m_qtUi;
    std::unique_ptr<CQtExportPromptInstallation> m_exportPrompt; // the export option dialogs
    UiServices *m_previousUi = nullptr;
    bool m_uiInstalled = false;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CInstanceLock> m_instanceLock;
    std::string m_autosaveFolder;
    int m_untitledCount = 0;
    bool m_started = false;
};

// The application object of the running program, null when there is none.
CZelApp *GetZelApp();
// Whether the program runs in paper mode; never in this program.
BOOL IsPaperMode();

#endif
