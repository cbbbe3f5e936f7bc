#include "app/ui/Application.h"

#include <clocale>
#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiArea>
#include <QScreen>
#include <QSettings>

#include "platform/FilePath.h"
#include "raster/ImageFile.h"
#include "platform/UiHelpers.h"
#include "app/ZelDoc.h"
#include "formats/FormatRegistry.h"
#include "app/ui/CombineFrameCommands.h"
#include "app/ui/RawImportCommand.h"
#include "app/ui/AboutDlg.h"
#include "app/ui/Autosave.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/MainFrame.h"
#include "app/ui/Monitors.h"
#include "app/ui/QtUiServices.h"
#include "app/ui/Resources.h"
#include "app/ui/ToolbarIcons.h"
#include "formats/ui/QtExportPrompt.h"
#include "view/window/FeatureOverlays.h"
#include "view/LineTool.h"
#include "view/window/View.h"
#include "res/Resource.h"

namespace {

CZelApp *g_app = nullptr;

BOOL DocumentOpen(CZelDoc *doc, const char *path)
{
    return doc->OnOpenDocument(path);
}

bool SamePath(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return false;
    const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

bool InFolder(const std::string &path, const std::string &folder)
{
    if (path.empty() || folder.empty())
        return false;
    const QFileInfo file(QString::fromStdString(path));
    const QFileInfo dir(QString::fromStdString(folder));
    const QString a = file.absolutePath(), b = dir.absoluteFilePath();
    return a == b || QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

std::string FileNameOf(const std::string &path)
{
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// Entries written as "Name (*.a)|*.a|", patterns as given.
std::string Entries(const std::vector<FileFilterEntry> &entries)
{
    std::string text;
    for (const FileFilterEntry &e : entries) {
        std::string patterns;
        for (const std::string &p : e.patterns)
            patterns += (patterns.empty() ? "" : ";") + p;
        text += e.description + "|" + patterns + "|";
    }
    return text;
}

std::string Patterns(const std::vector<FileFilterEntry> &entries)
{
    std::string text;
    for (const FileFilterEntry &e : entries)
        for (const std::string &p : e.patterns)
            text += ";" + p;
    return text;
}

// File > Open: projects and images, the registry's vector files (opened
// as an import into a new window) and its elevation files (the 3-D
// viewer).
std::string OpenAnyFilter()
{
    const std::vector<FileFilterEntry> vector = VectorImportFilters(), elevation = ElevationFilters();
    return "Zel Files|*.prj;*.tif;*.bmp;*.hdr;*.gif;*.jpg;*.rlc;*.png" + Patterns(vector) + Patterns(elevation) +
           "|TIFF Files (*.tif)|*.tif|Project Files (*.PRJ)|*.PRJ|BMP Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|"
           "GIF Files (*.gif)|*.gif|RLC Files (*.rlc)|*.rlc|PNG Files (*.png)|*.png|" +
           Entries(vector) + Entries(elevation) + "Raw Images (*.hdr)|*.hdr|All Files (*.*)|*.*||";
}

std::string Open3DFilter()
{
    const std::vector<FileFilterEntry> elevation = ElevationFilters();
    return "3D Files|" + Patterns(elevation).substr(1) + "|" + Entries(elevation) + "|";
}

} // namespace

Open3DHandler &Open3DViewerHook()
{
    static Open3DHandler handler = nullptr;
    return handler;
}

ProjectOpener &RecoveredProjectOpenerHook()
{
    static ProjectOpener opener = &DocumentOpen;
    return opener;
}

QString ManualPath(bool french, const QString &programFolder)
{
    const QString french_pdf = programFolder + QStringLiteral("/Zelmanfr.pdf");
    if (french && QFileInfo::exists(french_pdf))
        return french_pdf;
    return programFolder + QStringLiteral("/Zelmanual.pdf");
}

void OpenManual(bool french, const QString &programFolder)
{
    const QString path = ManualPath(french, programFolder);
    if (!QFileInfo::exists(path)) {
        Ui().Message("The user's manual was not found. It was expected at " + path.toStdString() + ".",
                     MsgIcon::Information);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Ui().Message("No program to show " + path.toStdString() + " was found.", MsgIcon::Information);
}

CZelApp *GetZelApp()
{
    return g_app;
}

BOOL IsPaperMode()
{
    return g_app && g_app->m_modeFlag == 1;
}

int RunApplication(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    // The guard watches the application's events: installed before the
    // application object is made, it would watch nothing, and the dialogs
    // would open unplaced, their titles cut and their frames resizable.
    InstallDialogFrameGuard();
    // Numbers in files are read and written in the C locale, whatever the
    // user's; Qt has just set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    int code = 1;
    {
        CZelApp app;
        if (app.InitInstance())
            code = qapp.exec();
    }
    return code;
}

CZelApp::CZelApp(CStartOptions options) : m_options(std::move(options))
{
    g_app = this;
    RegisterCommands();
}

CZelApp::~CZelApp()
{
    if (CChainTool::FreeTraceStore() == &m_settings.freeTrace)
        CChainTool::FreeTraceStore() = nullptr;
    // The windows close before the settings are written, as at exit.
    m_frame.reset();
    if (m_started) {
        SaveSettings();
        m_recent.Attach(nullptr);
        m_accelerators.Save(*m_store);
    }
    m_language.reset();
    if (m_uiInstalled)
        SetUi(m_previousUi);
    if (g_app == this)
        g_app = nullptr;
}

BOOL CZelApp::InitInstance()
{
    std::setlocale(LC_NUMERIC, "C");
    m_modeFlag = 0;
    // Image windows show their document through the view; the point layer
    // draws itself on it.
    ImageViewFactoryHook() = &CZelView::Create;
    // A tool's context menu sends its command along the whole route.
    CZelView::ContextCommandRoute() = [](int id) {
        CMainFrame *frame = GetMainFrame();
        return frame && frame->ExecuteCommand(id);
    };
    CZelView::Hook(CZelView::Overlay::Points) = {
        [](const CZelDoc &doc) { return !doc.Vectors().Points().IsEmpty(); },
        [](CZelView &view, DrawContext &dc, const RECT &) {
            const CZelDoc *doc = view.GetDocument();
            doc->Vectors().Points().Draw(dc, [&view](const CPointf &p) { return view.ImageToClientPointf(p); },
                               view.Options().pointIds, doc->Settings().decimalIds);
        }};
    InstallFeatureOverlays();

    // The settings store and the four recent files.
    QCoreApplication::setOrganizationName(QStringLiteral("Zel Applications"));
    QCoreApplication::setApplicationName(QString::fromLatin1(kSettingsApplication));
    m_store = OpenSettingsStore(m_options.settingsFile);
    m_recent.Attach(m_store.get());
    LoadSettings();
    m_started = true;

    // The interface language.
    QStringList folders = m_options.languageFolders;
    if (folders.isEmpty()) {
        const QString dir = QCoreApplication::applicationDirPath();
        folders << dir << dir + QStringLiteral("/translations") << dir + QStringLiteral("/../share/zel/translations");
    }
    m_language = std::make_unique<CLanguageLibrary>(folders);
    ApplyLanguageSetting(m_settings, *m_language);

    // Messages and questions of the whole program from here on.
    if (!m_options.ui)
        m_qtUi = std::make_unique<QtUiServices>();
    m_previousUi = SetUi(m_options.ui ? m_options.ui : m_qtUi.get());
    m_uiInstalled = true;
    m_exportPrompt = std::make_unique<CQtExportPromptInstallation>([](QWidget *dialog) {
        RECT corner;
        if (!IsRectEmpty(GetDialogRect(&corner, dialog)))
            dialog->move(corner.left, corner.top);
        KeepDialogOnMonitor(dialog);
    });

    // The main window.
    QApplication::setWindowIcon(ProgramIcon());
    m_frame = std::make_unique<CMainFrame>(this);
    if (!m_frame->Create())
        return FALSE;
    if (m_qtUi)
        m_qtUi->SetFrame(m_frame.get());

    // The user's shortcut keys over the defaults.
    m_accelerators.LearnDefaults();
    if (!m_accelerators.Load(*m_store)) {
        m_accelerators.LearnDefaults();
        Ui().Message("Loading User accelerators failed !!", MsgIcon::None, "");
    }
    ApplyShortcutKeys();

    if (m_options.showMainWindow) {
        // Without a window manager to maximise it, the window still takes
        // the screen's working area.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            m_frame->setGeometry(screen->availableGeometry());
        m_frame->showMaximized();
    }
    m_sharedPointFlag = 0;

    PrepareAutosaveFolder();
    if (!RecoverAutosavedProjects() && m_options.openFileAtStart)
        OpenAnyFile();
    return TRUE;
}

BOOL CZelApp::LoadSettings()
{
    ::LoadSettings(*m_store, m_settings);
    // The line editor's Free Trace command keeps the setting up to date.
    CChainTool::FreeTraceStore() = &m_settings.freeTrace;
    return TRUE;
}

BOOL CZelApp::SaveSettings()
{
    if (m_store)
        ::SaveSettings(*m_store, m_settings);
    return TRUE;
}

BOOL CZelApp::LoadLanguageLibrary(WORD languageId)
{
    if (!m_language)
        m_language = std::make_unique<CLanguageLibrary>(m_options.languageFolders);
    return m_language->Load(m_settings, languageId);
}

BOOL CZelApp::IsFrenchUI() const
{
    return ::IsFrenchUI(m_settings);
}

void CZelApp::SetStatusText(const char *text)
{
    if (text && m_frame)
        m_frame->SetMessageText(QString::fromUtf8(text));
}

void CZelApp::PrepareAutosaveFolder()
{
    m_autosaveFolder = m_options.autosaveFolder.empty() ? DefaultAutosaveFolder() : m_options.autosaveFolder;
    SetAutosaveFolder(m_autosaveFolder);
}

BOOL CZelApp::RecoverAutosavedProjects()
{
    // A second instance never touches the folder: its copies belong to the
    // first one, which is still writing them.
    m_instanceLock = std::make_unique<CInstanceLock>();
    if (!m_instanceLock->Acquire(InstanceLockPath(m_autosaveFolder)))
        return FALSE;
    const std::vector<std::string> files = FindAutosavedProjects(m_autosaveFolder);
    if (files.empty())
        return FALSE;
    const Answer answer = Ui().AskYesNo(
        "Autosaved project files found. Would you like to recover them?\n(WARNING: IF YOU PRESS NO, YOU WILL NOT BE "
        "ABLE TO RECOVER THE FILES IN THE FUTURE).",
        Answer::Yes);
    if (answer != Answer::Yes) {
        for (const std::string &f : files)
            RemoveAutosavedProject(f);
        return FALSE;
    }
    BOOL reopened = FALSE;
    for (const std::string &file : files) {
        auto doc = std::make_unique<CZelDoc>();
        ProjectOpener open = RecoveredProjectOpenerHook();
        if (!open || !open(doc.get(), file.c_str()))
            continue; // the copy stays for another try
        // The document belongs where it was saved, never in the autosave
        // folder, whose copy goes when the window closes.
        std::string project = ReadStoredProjectPath(file);
        if (InFolder(project, m_autosaveFolder))
            project.clear();
        // The image as it was edited, in place of the scan the project names,
        // is unsaved work like the rest. One plain message says what is
        // lost, and the scan stays in the window.
        if (!TakeUpRecoveredWork(*doc, project, AutosaveImagePath(file)))
            Ui().Message("The edited image of " + FileNameOf(file) +
                             " could not be recovered; the window shows the image as last saved.",
                         MsgIcon::Warning);
        std::string title = FileNameOf(project);
        if (title.empty())
            title = FileNameOf(doc->Settings().imagePath);
        if (title.empty())
            title = CFilePath(file).Title();
        CImageFrame *window = AddDocumentWindow(std::move(doc), title);
        AutosaveNames().Adopt(window, FileNameOf(file));
        reopened = TRUE;
    }
    return reopened;
}

void CZelApp::OpenAnyFile()
{
    const std::string path = Ui().ChooseOpenFile("Open", OpenAnyFilter(), std::string());
    if (path.empty())
        return;
    // The elevation files are written by the registry's grid writers, and
    // shown by the 3-D viewer.
    if (IsElevationFilePath(path)) {
        Open3DViewer(path.c_str());
        return;
    }
    if (IsVectorFilePath(path)) {
        // The format registry chooses the reader (formats/FormatRegistry.h).
        // The window opens only for a file that could be read: a refused
        // file leaves its message and nothing else.
        auto doc = std::make_unique<CZelDoc>();
        if (!doc->OnNewDocument() || !doc->ImportVector(path.c_str()))
            return;
        AddDocumentWindow(std::move(doc), FileNameOf(path));
        return;
    }
    OpenDocumentFile(path);
}

BOOL CZelApp::Open3DViewer(const char *path)
{
    if (!path)
        return FALSE;
    if (m_frame)
        for (CChildFrame *child : m_frame->Children())
            if (child->MenuResourceId() == IDR_OPENGLTYPE) {
                Ui().Message("Only one 3D viewer is available at one time\nClose current one first.",
                             MsgIcon::Warning, "");
                return FALSE;
            }
    Open3DHandler open = Open3DViewerHook();
    if (!open) {
        Ui().Message("3-D files cannot be opened by this version of the program.", MsgIcon::Error, "");
        return FALSE;
    }
    return open(path);
}

std::string CZelApp::NextUntitledTitle()
{
    return "Zel" + std::to_string(++m_untitledCount);
}

CImageFrame *CZelApp::AddDocumentWindow(std::unique_ptr<CZelDoc> doc, const std::string &title)
{
    if (!m_frame || !doc)
        return nullptr;
    auto *window = new CImageFrame(std::move(doc), title);
    m_frame->AddChild(window);
    return window;
}

CImageFrame *CZelApp::NewDocument()
{
    auto doc = std::make_unique<CZelDoc>();
    if (!doc->OnNewDocument())
        return nullptr;
    return AddDocumentWindow(std::move(doc), NextUntitledTitle());
}

CImageFrame *CZelApp::OpenDocumentFile(const std::string &path)
{
    if (path.empty() || !m_frame)
        return nullptr;
    for (CImageFrame *window : m_frame->ImageFrames())
        if (window->ZelDoc() && SamePath(window->ZelDoc()->Settings().pathName, path)) {
            m_frame->MdiArea()->setActiveSubWindow(window);
            return window;
        }
    auto doc = std::make_unique<CZelDoc>();
    if (!doc->OnOpenDocument(path.c_str()))
        return nullptr;
    m_recent.Add(path);
    return AddDocumentWindow(std::move(doc), FileNameOf(path));
}

void CZelApp::ApplyShortcutKeys()
{
    if (m_frame)
        m_frame->SetKeyProvider([this](int id) { return m_accelerators.Keys(id); });
}

void CZelApp::OnExit()
{
    if (Ui().AskYesNo("Exit from Zel?", Answer::Yes) == Answer::Yes && m_frame)
        m_frame->close();
}

void CZelApp::OnShortcutKeys()
{
    CShortcutKeysDlg dialog(m_accelerators, m_frame.get());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_accelerators = dialog.Manager();
    ApplyShortcutKeys();
}

void CZelApp::OnOpenRecent(int index)
{
    if (index < 0 || index >= m_recent.Count())
        return;
    const std::string path = m_recent.At(index);
    if (!OpenDocumentFile(path))
        m_recent.Remove(index); // gone or unreadable: no longer offered
}

void CZelApp::RegisterCommands()
{
    m_commands.On(ID_FILE_NEW, [this] { NewDocument(); });
    RegisterCombineFrameCommands(*this);
    RegisterRawImportCommand(*this);
    m_commands.On(ID_FILE_OPEN, [this] { OpenAnyFile(); });
    m_commands.On(
        ID_FILE_OPEN_3D,
        [this] {
            const std::string path = Ui().ChooseOpenFile("Open", Open3DFilter(), std::string());
            if (path.empty())
                return;
            CBusyCursor busy;
            Open3DViewer(path.c_str());
        },
        [](CCmdUI &ui) { ui.Enable(Open3DViewerHook() != nullptr); });
    m_commands.On(
        ID_FILE_UI_ENGLISH,
        [this] {
            const std::string message = ChooseEnglishInterface(m_settings);
            if (!message.empty())
                Ui().Message(message, MsgIcon::Information, "");
        },
        [this](CCmdUI &ui) { ui.SetCheck(IsEnglishChecked(m_settings) ? 1 : 0); });
    m_commands.On(
        ID_FILE_UI_FRENCH,
        [this] {
            const std::string message = ChooseFrenchInterface(m_settings);
            if (!message.empty())
                Ui().Message(message, MsgIcon::Information, "");
        },
        [this](CCmdUI &ui) { ui.SetCheck(IsFrenchChecked(m_settings) ? 1 : 0); });
    m_commands.On(ID_APP_EXIT, [this] { OnExit(); });
    m_commands.On(ID_EDIT_SHORTCUT_KEYS, [this] { OnShortcutKeys(); });
    // Help Topics and the User's Manual open the one manual.
    const auto manual = [this] { OpenManual(IsFrenchUI() != FALSE, QCoreApplication::applicationDirPath()); };
    m_commands.On(ID_HELP_MANUAL, manual);
    m_commands.On(ID_HELP_FINDER, manual);
    m_commands.On(ID_APP_ABOUT, [this] {
        CAboutDlg about(IsFrenchUI() != FALSE, m_frame.get());
        about.exec();
    });
    m_commands.OnRange(
        ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 3, [this](int id) { OnOpenRecent(id - ID_FILE_MRU_FILE1); },
        [this](CCmdUI &ui) {
            const int index = ui.GetId() - ID_FILE_MRU_FILE1;
            if (index < m_recent.Count()) {
                ui.SetText(m_recent.MenuText(index));
                ui.Enable(true);
            } else if (index == 0) {
                ui.SetText(Tr("Recent File"));
                ui.Enable(false);
            } else {
                ui.Show(false);
            }
        });
}
