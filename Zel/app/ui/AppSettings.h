// The settings the program keeps from one run to the next: the section
// "data" (free trace and the interface language), read once at start and
// written once at exit, and the list of recent files. They live in the
// settings store of organisation "Zel Applications", application "Zel for
// Windows", or in a file of the caller's choosing (tests).
#ifndef ZEL_APP_UI_APPSETTINGS_H
#define ZEL_APP_UI_APPSETTINGS_H

#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/WinTypes.h"

class QSettings;
class QTranslator;

constexpr WORD kLanguageEnglish = 9;
// The application name the store is kept under. It is not the title the
// windows show, so that a new title leaves a user's keys and recent files
// where they were.
constexpr char kSettingsApplication[] = "Zel for Windows";
constexpr WORD kLanguageFrench = 12;

struct CAppSettings {
    BOOL freeTrace = FALSE;
    BOOL useLocalized = FALSE;
    WORD languageId = kLanguageEnglish;
};

// The store: a named file in the store's format when a path is given, else
// the program's own place.
std::unique_ptr<QSettings> OpenSettingsStore(const QString &filePath);

void LoadSettings(QSettings &store, CAppSettings &settings);
void SaveSettings(QSettings &store, const CAppSettings &settings);

// The language choices of the File menu: the restart message when the
// choice changed something, "" when it did not.
std::string ChooseEnglishInterface(CAppSettings &settings);
std::string ChooseFrenchInterface(CAppSettings &settings);
bool IsEnglishChecked(const CAppSettings &settings);
bool IsFrenchChecked(const CAppSettings &settings);
BOOL IsFrenchUI(const CAppSettings &settings);

// "Zel0c" for French: the low 8 bits of the id as two lower-case hex digits.
QString LanguageFileName(WORD languageId);

// The translation of the user interface: a file named after the language
// in one of the search folders.
class CLanguageLibrary {
public:
    explicit CLanguageLibrary(QStringList searchFolders);
    ~CLanguageLibrary();

    // English needs no file: TRUE at once. Otherwise the file is loaded and,
    // when that worked and a localized interface is wanted, installed; the
    // id is then kept in the settings.
    BOOL Load(CAppSettings &settings, WORD languageId);
    bool IsInstalled() const { return m_installed; }

private:
    QStringList m_folders;
    std::unique_ptr<QTranslator> m_translator;
    bool m_installed = false;
};

// Start-up's language step: with a localized interface in a language other
// than English the library is loaded, and when that fails the settings fall
// back to English.
void ApplyLanguageSetting(CAppSettings &settings, CLanguageLibrary &library);

// The most recent files first, at most four. Once attached to a store the
// list is written there at every change, so a session that is killed
// keeps the files it opened.
class CRecentFileList {
public:
    explicit CRecentFileList(int size = 4) : m_size(size) {}

    void Add(const std::string &path);
    void Remove(int index);
    int Count() const { return static_cast<int>(m_files.size()); }
    const std::string &At(int index) const { return m_files.at(index); }
    // The menu text of an entry: "&1 name" with the folder shortened.
    std::string MenuText(int index) const;

    void Load(QSettings &store);
    void Save(QSettings &store) const;
    // Loads from the store and keeps it up to date from then on; null
    // detaches.
    void Attach(QSettings *store);

private:
    void Store() const;

    int m_size;
    QSettings *m_store = nullptr;
    std::vector<std::string> m_files;
};

#endif
