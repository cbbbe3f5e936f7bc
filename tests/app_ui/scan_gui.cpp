// File > Scan Image and File > Select Scanner in the application, through
// SANE's test backend (a private configuration folder naming only it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "raster/Twain.h"
#include "raster/ui/ScanSourceDlg.h"
#include "res/Resource.h"

namespace {

// Runs the scanner commands through the main frame and checks the windows, enabled states and
// settings they leave. The scan command returns only when its dialog is finished, so each test
// arms WhenSourceDialog first; its timer fires while the command waits, finds the visible dialog
// through this function and acts on it. ScanTest prepares the SANE configuration and the scan host
// before the application starts, and undoes the library name, the cached availability and the host
// afterwards.
CScanSourceDlg *SourceDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<CScanSourceDlg *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Acts on the scanner's dialog once it is up (it is modeless: polled).
void WhenSourceDialog(std::function<void(CScanSourceDlg *)> act, int triesLeft = 500)
{
    // The callback is captured by value because this function has returned by the time the timer
    // fires.
    QTimer::singleShot(10, [act, triesLeft] {
        if (CScanSourceDlg *d = SourceDialog()) {
            act(d);
            return;
        }
        // 500 further tries at 10 ms give the dialog about five seconds before the test is failed.
        if (triesLeft > 0)
            WhenSourceDialog(act, triesLeft - 1);
        else
            ADD_FAILURE() << "no scanner dialog";
    });
}

void Choose(QWidget *dialog, const char *name, const QString &text)
{
    auto *combo = dialog->findChild<QComboBox *>(QString::fromLatin1(name));
    // A failed ASSERT leaves only Choose; the caller goes on to its next step.
    ASSERT_NE(combo, nullptr) << name;
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    // Setting the index from code does not send activated, which Qt keeps for a choice by the
    // user, so it is sent by hand.
    emit combo->activated(i);
}

class ScanTest : public StartedAppFixture {
protected:
    void SetUp() override
    {
        // SANE reads the names of the backends to load from dll.conf, so no real scanner is looked
        // for.
        std::ofstream(dir.File("dll.conf")) << "test\n";
        setenv("SANE_CONFIG_DIR", dir.Path().c_str(), 1);
        // Availability is cached across tests; an answer from an earlier one must not decide this
        // one.
        CTwain::ForgetAvailability();
        InstallScanHost();
        StartedAppFixture::SetUp();
        CTwain probe;
        // Skipping here leaves out the test body, but TearDown still runs and restores the shared
        // state.
        if (!probe.IsAvailable())
            GTEST_SKIP() << "libsane is not installed";
    }
    void TearDown() override
    {
        // A test may have changed the library name. It is put back and the cached answer dropped,
        // so the next check looks for the real library.
        SetSaneLibraryName("libsane.so.1");
        CTwain::ForgetAvailability();
        SetTwainHost(nullptr);
        StartedAppFixture::TearDown();
    }
    int Windows() const { return static_cast<int>(frame->Children().size()); }
};

TEST_F(ScanTest, CommandsAreDisabledWithoutTheScannerLibrary)
{
    EXPECT_TRUE(FrameCommandState(frame, ID_FILE_SCAN).IsEnabled());
    EXPECT_TRUE(FrameCommandState(frame, ID_FILE_SELECT_SCANNER).IsEnabled());

    // The cached yes has to go first, or the new name would not be tried.
    CTwain::ForgetAvailability();
    SetSaneLibraryName("libzel-no-such-scanner-library.so.9");
    EXPECT_FALSE(FrameCommandState(frame, ID_FILE_SCAN).IsEnabled());
    EXPECT_FALSE(FrameCommandState(frame, ID_FILE_SELECT_SCANNER).IsEnabled());
    // Decided once: the library is not looked for again.
    SetSaneLibraryName("libsane.so.1");
    EXPECT_FALSE(FrameCommandState(frame, ID_FILE_SCAN).IsEnabled());
}

TEST_F(ScanTest, ScanImageOpensTheScanInANewWindow)
{
    const char *shot = std::getenv("ZEL_SCAN_SCREENSHOT");
    WhenSourceDialog([shot](CScanSourceDlg *d) {
        Choose(d, "mode", QStringLiteral("Color"));
        Choose(d, "depth", QStringLiteral("8"));
        if (shot && QApplication::primaryScreen())
            QApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot));
        d->ScanButton()->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SCAN));
    ASSERT_EQ(Windows(), 1);
    EXPECT_EQ(SourceDialog(), nullptr);
    CZelDoc *doc = frame->Children().front()->ZelDoc();
    ASSERT_NE(doc, nullptr);
    // Three planes confirm that the Color mode chosen in the dialog reached the scan.
    EXPECT_EQ(doc->Raster().Image().planes, 3);
    EXPECT_GT(doc->Raster().Image().width, 0);
    EXPECT_NE(doc->Raster().Image().red, nullptr); // the palette of a colour image is built
    EXPECT_TRUE(doc->IsImageModified());            // the scan is in no file yet
    // The workspace edge is inclusive: an image 100 pixels wide would give 99.
    EXPECT_EQ(doc->Workspace().right, doc->Raster().Image().width - 1);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(frame->centralWidget()->isEnabled());
}

TEST_F(ScanTest, ClosingTheScannerDialogOpensNoWindow)
{
    WhenSourceDialog([this](CScanSourceDlg *d) {
        EXPECT_FALSE(frame->centralWidget()->isEnabled()); // the owner waits for the scanner
        d->CloseButton()->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SCAN));
    EXPECT_EQ(Windows(), 0);
    EXPECT_TRUE(frame->centralWidget()->isEnabled());
    // Closing the dialog is a choice, not an error, so no message is shown.
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(ScanTest, SelectScannerIsRememberedInTheSettings)
{
    WhenModal<QDialog>([](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("sourceList"));
        ASSERT_NE(list, nullptr);
        // The test backend offers two devices, counted from zero, so row 1 is test:1.
        ASSERT_EQ(list->count(), 2);
        list->setCurrentRow(1);
        d->accept();
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SELECT_SCANNER));
    EXPECT_EQ(app->Store().value(QStringLiteral("Scanner/Device")).toString(), QStringLiteral("test:1"));

    // The title shows that the next scan takes the stored device without asking again.
    WhenSourceDialog([](CScanSourceDlg *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("test:1"));
        d->CloseButton()->click();
    });
    frame->ExecuteCommand(ID_FILE_SCAN);
}

} // namespace
