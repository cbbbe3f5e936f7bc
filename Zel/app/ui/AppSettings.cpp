/*
 * Keeps the program's settings and recent files in a QSettings store and loads the translation for
 * the chosen interface language. The language choices only change the settings structure and
 * return a restart message; ApplyLanguageSetting acts on the stored choice at the next start, so
 * LoadSettings has to run before it. The recent file list holds a plain pointer to its store and,
 * while attached, writes itself there after a change.
 */
#include "app/ui/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTranslator>

std::unique_ptr<QSettings> OpenSettingsStore(const QString &filePath)
{
    if (!filePath.isEmpty())
        return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Zel Applications"),
                                       QString::fromLatin1(kSettingsApplication));
}

void LoadSettings(QSettings &store, CAppSettings &s)
{
    store.beginGroup(QStringLiteral("data"));
    s.freeTrace = store.value(QStringLiteral("FreeTrace"), 0).toInt();
    s.useLocalized = store.value(QStringLiteral("UseLocalized"), 0).toInt();
    // A missing key gives English. The cast keeps the low 16 bits, so a stored 65548 would become
    // 12.
    s.languageId = static_cast<WORD>(store.value(QStringLiteral("LanguageID"), kLanguageEnglish).toInt());
    store.endGroup();
}

void SaveSettings(QSettings &store, const CAppSettings &s)
{
    store.beginGroup(QStringLiteral("data"));
    store.setValue(QStringLiteral("FreeTrace"), static_cast<int>(s.freeTrace));
    store.setValue(QStringLiteral("UseLocalized"), static_cast<int>(s.useLocalized));
    store.setValue(QStringLiteral("LanguageID"), static_cast<int>(s.languageId));
    store.endGroup();
    // Writes to disk now instead of waiting for the event loop, which may already have ended at
    // exit.
    store.sync();

}
std::string ChooseEnglishInterface(CAppSettings &s)
{
    // Another language id counts only together with useLocalized; without it the interface is
    // already English and nothing changes.
    if (!(s.useLocalized && s.languageId != kLanguageEnglish))
        return std::string();
    s.useLocalized = FALSE;
    s.languageId = kLanguageEnglish;
    return "Please restart Zel to use the English user interface.";
}

std::string ChooseFrenchInterface(CAppSettings &s)
{
    if (s.languageId == kLanguageFrench)
        return std::string();
    s.useLocalized = TRUE;
    s.languageId = kLanguageFrench;
    return "Please restart Zel to use the French user interface.";
}

bool IsEnglishChecked(const CAppSettings &s)
{
    return !(s.useLocalized && s.languageId != kLanguageEnglish);
}

bool IsFrenchChecked(const CAppSettings &s)
{
    return s.useLocalized && s.languageId == kLanguageFrench;
}

BOOL IsFrenchUI(const CAppSettings &s)
{
    return s.languageId == kLanguageFrench;
}

QString LanguageFileName(WORD languageId)
{
    // For 0x040C the mask leaves 0x0C, which gives "Zel0c"; the zero padding keeps two digits.
    return QStringLiteral("Zel%1").arg(languageId & 0xFF, 2, 16, QLatin1Char('0'));
}

CLanguageLibrary::CLanguageLibrary(QStringList searchFolders) : m_folders(std::move(searchFolders))
{
}

CLanguageLibrary::~CLanguageLibrary()
{
    if (m_installed)
        QCoreApplication::removeTranslator(m_translator.get());
}

BOOL CLanguageLibrary::Load(CAppSettings &settings, WORD languageId)
{
    if ((languageId & 0xFF) == kLanguageEnglish)
        return TRUE;
    // Loaded into a local object first, so a failure leaves the translator already installed in
    // place.
    auto translator = std::make_unique<QTranslator>();
    bool loaded = false;
    // The folders are tried in order and the first one with a loadable file wins.
    for (const QString &folder : m_folders)
        if (translator->load(LanguageFileName(languageId), folder)) {
            loaded = true;
            break;
        }
    if (!loaded || !settings.useLocalized)
        return FALSE;
    // The old translator is taken out before the assignment below destroys it.
    if (m_installed)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator = std::move(translator);
    m_installed = QCoreApplication::installTranslator(m_translator.get());
    settings.languageId = languageId;
    return TRUE;
}

void ApplyLanguageSetting(CAppSettings &settings, CLanguageLibrary &library)
{
    if (settings.useLocalized && settings.languageId != kLanguageEnglish &&
        !library.Load(settings, settings.languageId)) {
        settings.useLocalized = FALSE;
        settings.languageId = kLanguageEnglish;
    }
}

void CRecentFileList::Add(const std::string &path)
{
    if (path.empty())
        return;
    const QFileInfo info(QString::fromStdString(path));
    // Relative paths are made absolute, so an entry still works when the current folder changes.
    // Absolute paths are kept as given, and duplicates are found by exact text.
    const std::string full = info.isRelative() ? info.absoluteFilePath().toStdString() : path;
    for (size_t i = 0; i < m_files.size(); i++)
        if (m_files[i] == full) {
            m_files.erase(m_files.begin() + static_cast<long>(i));
            break;
        }
    // A path already listed moves to the front: adding C to A, B, C, D gives C, A, B, D. Only a
    // new path can push the oldest one out.
    m_files.insert(m_files.begin(), full);
    if (static_cast<int>(m_files.size()) > m_size)
        m_files.resize(m_size);
    Store();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < Count()) {
        m_files.erase(m_files.begin() + index);
        Store();
    }
}

std::string CRecentFileList::MenuText(int index) const
{
    if (index < 0 || index >= Count())
        return std::string();
    QString path = QString::fromStdString(m_files[index]);
    const QString home = QDir::homePath();
    if (!home.isEmpty() && path.startsWith(home + QLatin1Char('/')))
        path = QStringLiteral("~") + path.mid(home.size());
    // Long folders are shortened in the middle, keeping the name whole.
    const int limit = 60;
    if (path.size() > limit) {
        const QString name = QFileInfo(path).fileName();
        // The 4 is the length of ".../". A name of 10 characters leaves 46 for the folder, and 46
        // + 4 + 10 makes 60. From 53 characters on, the name stands alone, even when it is longer
        // than the limit.
        const int keep = limit - name.size() - 4;
        path = keep > 3 ? path.left(keep) + QStringLiteral(".../") + name : name;
    }
    // A single ampersand would mark a shortcut letter in the menu. Doubling comes after the
    // shortening, so a pair is never cut in half.
    path.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The path is filled in last, so a "%1" inside a file name stays as it is.
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path).toStdString();
}

void CRecentFileList::Load(QSettings &store)
{
    m_files.clear();
    store.beginGroup(QStringLiteral("Recent File List"));
    // Empty entries are skipped and later ones move up, so File1 and File3 become indexes 0 and 1.
    for (int i = 1; i <= m_size; i++) {
        const QString path = store.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty())
            m_files.push_back(path.toStdString());
    }
    store.endGroup();
}

void CRecentFileList::Save(QSettings &store) const
{
    store.beginGroup(QStringLiteral("Recent File List"));
    // Clears the whole group first; otherwise a shorter list would leave old File entries behind.
    store.remove(QString());
    for (int i = 0; i < Count(); i++)
        store.setValue(QStringLiteral("File%1").arg(i + 1), QString::fromStdString(m_files[i]));
    store.endGroup();
    store.sync();
}

void CRecentFileList::Attach(QSettings *store)
{
    // The store is not owned: it must outlive the list or be detached with null, which keeps the
    // entries in memory. Attaching a store replaces them.
    m_store = store;
    if (m_store)
        Load(*m_store);
}

void CRecentFileList::Store() const
{
    if (m_store)
        Save(*m_store);
}
