// Start-up, the settings of section "data", the interface language and the
// recent files.
#include <filesystem>
#include <fstream>

#include <QFile>
#include <QFileDialog>
#include <QSettings>

#include "AppFixture.h"
#include "app/ui/AppSettings.h"
#include "app/ui/Autosave.h"
#include "app/ui/MainFrame.h"
#include "res/Resource.h"

namespace {

void WriteIni(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

int DataValue(const std::string &ini, const char *key)
{
    QSettings store(QString::fromStdString(ini), QSettings::IniFormat);
    return store.value(QStringLiteral("data/") + QLatin1String(key), -1).toInt();
}

// A translation file with no entries: enough for the loader.
void WriteEmptyTranslation(const std::string &path)
{
    static const unsigned char magic[16] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                            0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(magic), sizeof magic);
}

// The settings folders the tests' main gave this run ("" without).
std::string RunSettingsFolder(const char *kind)
{
    const QString root = qEnvironmentVariable("ZEL_TEST_SETTINGS_HOME");
    return root.isEmpty() ? std::string() : root.toStdString() + "/" + kind + "/";
}

bool IsIn(const std::string &path, const std::string &folder)
{
    return !folder.empty() && path.rfind(folder, 0) == 0;
}

} // namespace

// Started as for a person, with the program's own settings store and
// autosave folder, the application keeps both in this run's folders, never
// in the user's; and the next start reads what the first one saved there.
TEST_F(AppFixture, TheProgramsOwnStoreIsTheTestRunsAndPersists)
{
    const std::string config = RunSettingsFolder("config"), state = RunSettingsFolder("state");
    ASSERT_FALSE(config.empty()) << "the tests' main gives each run settings folders of its own";
    options.settingsFile.clear();
    options.autosaveFolder.clear();
    Start();
    const std::string store = app->Store().fileName().toStdString();
    EXPECT_TRUE(IsIn(store, config)) << store;
    EXPECT_TRUE(IsIn(DefaultAutosaveFolder(), state)) << DefaultAutosaveFolder();
    EXPECT_EQ(app->Settings().freeTrace, FALSE);
    app->Settings().freeTrace = TRUE;
    Stop();
    EXPECT_TRUE(FileExists(store));

    Start();
    EXPECT_EQ(app->Settings().freeTrace, TRUE);
}

// Qt's file chooser keeps its last folder and column widths where the
// program keeps its settings: in this run's folder too.
TEST(TestSettingsFolders, QtFileChooserStateStaysInTheRunsFolder)
{
    const std::string config = RunSettingsFolder("config");
    ASSERT_FALSE(config.empty()) << "the tests' main gives each run settings folders of its own";
    TempDir dir;
    {
        QFileDialog chooser(nullptr, QStringLiteral("Open"), QString::fromStdString(dir.Path()));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        QTimer::singleShot(0, &chooser, &QDialog::reject);
        chooser.exec();
    }
    const QString kept = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    EXPECT_TRUE(IsIn(kept.toStdString(), config)) << kept.toStdString();
    EXPECT_TRUE(QFile::exists(kept));
}

// Every test starts on empty settings folders, even among the tests of one
// run of the program: the one that leaves the chooser's state and the
// program's settings behind (either of these two, whichever runs first)
// leaves them to no other test.
namespace {

void StartsOnEmptyFoldersAndLeavesSettings()
{
    const std::string config = RunSettingsFolder("config"), state = RunSettingsFolder("state");
    ASSERT_FALSE(config.empty()) << "the tests' main gives each test settings folders of its own";
    for (const std::string &folder : {config, state})
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder << " holds what an earlier test left";
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).setValue(QStringLiteral("left"), 1);
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zel Applications"),
              QStringLiteral("Zel for Windows"))
        .setValue(QStringLiteral("data/FreeTrace"), 1);
    std::ofstream(state + "autosave.PBK") << "left";
    EXPECT_FALSE(std::filesystem::is_empty(config));
}

} // namespace

TEST(TestSettingsFolders, EachTestStartsOnEmptyFolders)
{
    StartsOnEmptyFoldersAndLeavesSettings();
}

TEST(TestSettingsFolders, EachTestStartsOnEmptyFoldersToo)
{
    StartsOnEmptyFoldersAndLeavesSettings();
}

TEST_F(AppFixture, StartAndExitWriteTheDataSection)
{
    const std::string ini = dir.File("zel.ini");
    Start();
    EXPECT_EQ(app->Settings().freeTrace, FALSE);
    EXPECT_EQ(app->Settings().languageId, 9);
    EXPECT_NE(GetMainFrame(), nullptr);
    // Nothing is written while the program runs.
    EXPECT_EQ(DataValue(ini, "LanguageID"), -1);
    app->Settings().freeTrace = TRUE;
    Stop();
    EXPECT_EQ(DataValue(ini, "FreeTrace"), 1);
    EXPECT_EQ(DataValue(ini, "UseLocalized"), 0);
    EXPECT_EQ(DataValue(ini, "LanguageID"), 9);

    // The next start reads them back.
    Start();
    EXPECT_EQ(app->Settings().freeTrace, TRUE);
}

TEST_F(AppFixture, MissingLanguageFileFallsBackToEnglish)
{
    const std::string ini = dir.File("zel.ini");
    WriteIni(ini, "[data]\nFreeTrace=0\nUseLocalized=1\nLanguageID=12\n");
    Start();
    EXPECT_EQ(app->Settings().useLocalized, FALSE);
    EXPECT_EQ(app->Settings().languageId, 9);
    EXPECT_FALSE(app->IsFrenchUI());
    Stop();
    EXPECT_EQ(DataValue(ini, "UseLocalized"), 0);
    EXPECT_EQ(DataValue(ini, "LanguageID"), 9);
}

TEST_F(AppFixture, PresentLanguageFileIsUsed)
{
    const std::string ini = dir.File("zel.ini");
    WriteIni(ini, "[data]\nUseLocalized=1\nLanguageID=12\n");
    WriteEmptyTranslation(dir.File("Zel0c.qm"));
    Start();
    EXPECT_EQ(app->Settings().useLocalized, TRUE);
    EXPECT_EQ(app->Settings().languageId, 12);
    EXPECT_TRUE(app->IsFrenchUI());
    Stop();
    EXPECT_EQ(DataValue(ini, "UseLocalized"), 1);
    EXPECT_EQ(DataValue(ini, "LanguageID"), 12);
}

TEST(LanguageLibrary, FileNameAndEnglishNeedsNoFile)
{
    EXPECT_EQ(LanguageFileName(12), QStringLiteral("Zel0c"));
    EXPECT_EQ(LanguageFileName(0x409), QStringLiteral("Zel09"));
    CAppSettings s;
    CLanguageLibrary none(QStringList{});
    EXPECT_EQ(none.Load(s, 9), TRUE);
    EXPECT_EQ(none.Load(s, 0x409), TRUE); // only the low 8 bits count
    EXPECT_EQ(none.Load(s, 12), FALSE);
    EXPECT_FALSE(none.IsInstalled());
}

TEST_F(AppFixture, LanguageChoiceShowsTheRestartMessageOnlyOnAChange)
{
    Start();
    CMainFrame *frame = GetMainFrame();
    const auto ticked = [frame](int id) {
        CCmdUI ui(id);
        frame->UpdateCommand(ui);
        return ui.GetCheck();
    };
    EXPECT_EQ(ticked(ID_FILE_UI_ENGLISH), 1);
    EXPECT_EQ(ticked(ID_FILE_UI_FRENCH), 0);

    frame->ExecuteCommand(ID_FILE_UI_ENGLISH); // English already: nothing
    EXPECT_TRUE(ui.Messages().empty());

    frame->ExecuteCommand(ID_FILE_UI_FRENCH);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "Please restart Zel to use the French user interface.");
    EXPECT_EQ(ui.events.back().icon, MsgIcon::Information);
    EXPECT_EQ(ticked(ID_FILE_UI_FRENCH), 1);
    EXPECT_EQ(ticked(ID_FILE_UI_ENGLISH), 0);

    frame->ExecuteCommand(ID_FILE_UI_FRENCH); // twice: no second message
    EXPECT_EQ(ui.Messages().size(), 1u);

    frame->ExecuteCommand(ID_FILE_UI_ENGLISH);
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1], "Please restart Zel to use the English user interface.");
    frame->ExecuteCommand(ID_FILE_UI_ENGLISH);
    EXPECT_EQ(ui.Messages().size(), 2u);

    // The choice takes effect in the settings at exit, not before.
    frame->ExecuteCommand(ID_FILE_UI_FRENCH);
    EXPECT_EQ(DataValue(dir.File("zel.ini"), "LanguageID"), -1);
    Stop();
    EXPECT_EQ(DataValue(dir.File("zel.ini"), "UseLocalized"), 1);
    EXPECT_EQ(DataValue(dir.File("zel.ini"), "LanguageID"), 12);
}

TEST(LanguageChoice, EnglishWithLocalizedEnglishIsNoChange)
{
    // "Localized" but English: the English item is ticked and does nothing.
    CAppSettings s;
    s.useLocalized = TRUE;
    s.languageId = 9;
    EXPECT_TRUE(IsEnglishChecked(s));
    EXPECT_EQ(ChooseEnglishInterface(s), "");
    EXPECT_EQ(s.useLocalized, TRUE);
}

TEST(RecentFiles, MostRecentFirstAtMostFourAndStored)
{
    TempDir dir;
    CRecentFileList list(4);
    for (const char *f : {"/a/1.tif", "/a/2.tif", "/a/3.tif", "/a/4.tif", "/a/5.tif", "/a/3.tif"})
        list.Add(f);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.At(0), "/a/3.tif");
    EXPECT_EQ(list.At(1), "/a/5.tif");
    EXPECT_EQ(list.At(3), "/a/2.tif");
    EXPECT_EQ(list.MenuText(0), "&1 /a/3.tif");
    {
        QSettings store(QString::fromStdString(dir.File("r.ini")), QSettings::IniFormat);
        list.Save(store);
    }
    QSettings store(QString::fromStdString(dir.File("r.ini")), QSettings::IniFormat);
    EXPECT_EQ(store.value("Recent File List/File1").toString(), QStringLiteral("/a/3.tif"));
    CRecentFileList back(4);
    back.Load(store);
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back.At(2), "/a/4.tif");
}

TEST_F(AppFixture, LocaleNumbersStayInC)
{
    Start();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}
