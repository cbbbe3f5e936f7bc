// The pictures the window tests keep, some of them for the user's manual:
// taken of files in a plain folder, and refused when a window shows a path
// of the machine that built them (the source or build tree, the shared
// sample folder, a test's temporary folder).
#ifndef ZEL_TESTS_KEPT_PICTURES_H
#define ZEL_TESTS_KEPT_PICTURES_H

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

// A folder of a plain name, <temporary folder>/Maps, where a picture's
// files lie as a person's would. One test at a time holds it (a lock file
// beside it, released when the process ends however it ends); it starts
// empty and is removed afterwards.
class NeutralFolder {
public:
    NeutralFolder()
        : m_path((std::filesystem::temp_directory_path() / "Maps").string())
    {
        m_lock = ::open((m_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_lock >= 0)
            flock(m_lock, LOCK_EX);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        std::filesystem::create_directories(m_path, ec);
    }
    ~NeutralFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        if (m_lock >= 0)
            ::close(m_lock);
    }
    NeutralFolder(const NeutralFolder &) = delete;
    NeutralFolder &operator=(const NeutralFolder &) = delete;

    std::string File(const std::string &name) const { return m_path + "/" + name; }
    // A copy of a file under its own name.
    std::string Copy(const std::string &from) const
    {
        const std::string to = File(std::filesystem::path(from).filename().string());
        std::error_code ec;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
        return to;
    }

private:
    std::string m_path;
    int m_lock = -1;
};

// Texts of the window and its children that name a place of the machine
// that built the program.
inline std::vector<std::string> MachinePathsShown(const QWidget *window)
{
    std::vector<QString> marks = {QStringLiteral(ZEL_SOURCE_DIR), QStringLiteral(ZEL_SHARED_DATA),
                                  QStringLiteral(ZEL_TEST_OUTPUT), QStringLiteral("zeltest")};
    std::error_code ec;
    const std::filesystem::path shared = std::filesystem::canonical(ZEL_SHARED_DATA, ec);
    if (!ec)
        marks.push_back(QString::fromStdString(shared.string()));
    std::vector<QString> texts = {window->windowTitle()};
    for (const QLineEdit *e : window->findChildren<QLineEdit *>())
        texts.push_back(e->text());
    // What a label shows: a link's target is not on the screen.
    for (const QLabel *l : window->findChildren<QLabel *>())
        texts.push_back(QString(l->text()).remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>())
        texts.push_back(b->text());
    for (const QComboBox *c : window->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); i++)
            texts.push_back(c->itemText(i));
    for (const QListWidget *list : window->findChildren<QListWidget *>())
        for (int i = 0; i < list->count(); i++)
            texts.push_back(list->item(i)->text());
    for (const QWidget *w : window->findChildren<QWidget *>())
        texts.push_back(w->windowTitle());
    std::vector<std::string> shown;
    for (const QString &text : texts)
        for (const QString &mark : marks)
            if (!mark.isEmpty() && text.contains(mark)) {
                shown.push_back(text.toStdString());
                break;
            }
    return shown;
}

// Keeps the picture of a window in the build folder as name (".png"
// included); a window that shows a path of the build machine fails the test.
inline void KeepPicture(QWidget *window, const std::string &name)
{
    for (const std::string &text : MachinePathsShown(window))
        ADD_FAILURE() << "the picture " << name << " would show a path of this machine: " << text;
    window->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/" + name));
}

#endif
