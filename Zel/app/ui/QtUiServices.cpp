#include "app/ui/QtUiServices.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include "app/ui/MainFrame.h"
#include "app/ui/Resources.h"
#include "formats/ProjectionFile.h"
#include "res/Resource.h"

namespace {

// A pattern list of a pair filter: "*.tif", "*.prj;*.tif", "*.*".
bool IsPatternList(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    static const QRegularExpression pattern(QStringLiteral("^[^\\s()|]*[*.?][^\\s()|]*$"));
    for (const QString &p : t.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!pattern.match(p.trimmed()).hasMatch())
            return false;
    return true;
}

// Scanners and other programs name their files ".tiff", ".jpeg" or in
// capitals, and the readers take them all; a chooser that lists only "*.tif"
// hides them (the chooser may compare case-sensitively).
QStringList Spellings(const QString &pattern)
{
    static const QRegularExpression simple(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    const QRegularExpressionMatch m = simple.match(pattern);
    if (!m.hasMatch())
        return {pattern};
    const QString ext = m.captured(1).toLower();
    QStringList extensions{ext};
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        extensions = {QStringLiteral("tif"), QStringLiteral("tiff")};
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    QStringList out{pattern};
    for (const QString &e : extensions)
        for (const QString &spelling : {e, e.toUpper()})
            if (!out.contains(QStringLiteral("*.") + spelling))
                out << QStringLiteral("*.") + spelling;
    return out;
}

// "TIFF Files (*.tif) " with "*.tif" becomes "TIFF Files (*.tif)"; the
// chooser reads the patterns from the parentheses at the end.
QString ChooserEntry(QString description, const QString &patterns)
{
    description = description.trimmed();
    static const QRegularExpression trailing(QStringLiteral("\\s*\\([^()]*\\)$"));
    description.remove(trailing);
    QStringList list;
    for (const QString &p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString q = p.trimmed();
        if (q == QLatin1String("*.*"))
            q = QStringLiteral("*"); // every file, also those without a dot
        for (const QString &spelling : Spellings(q))
            if (!list.contains(spelling))
                list << spelling;
    }
    const QString shown = patterns.trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
    if (description.isEmpty())
        description = shown;
    // The chooser applies the patterns in the last parentheses, so those
    // must be the ones of the pattern list.
    return description + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// An entry "JPEG Files (*.jpg)" lists the other spellings too.
QString WithAllSpellings(const QString &entry)
{
    static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)$"));
    const QRegularExpressionMatch m = trailing.match(entry);
    if (!m.hasMatch())
        return entry;
    QString patterns = m.captured(1).trimmed();
    patterns.replace(QLatin1Char(' '), QLatin1Char(';'));
    if (!IsPatternList(patterns))
        return entry;
    return ChooserEntry(entry.left(m.capturedStart()), patterns);
}

QMessageBox::Icon ToQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString &DocumentInQuestion()
{
    static QString document;
    return document;
}

QString Caption(const std::string &caption)
{
    if (!caption.empty())
        return QString::fromStdString(caption);
    const QString app = QString::fromStdString(LoadResString(IDS_APP_TITLE));
    return DocumentInQuestion().isEmpty() ? app : DocumentInQuestion() + QStringLiteral(" - ") + app;
}

// A message box is as wide as its text; a short text under a long title
// leaves the title cut off by the window manager. A strut as wide as the
// title and the frame's buttons across the box's layout widens the box,
// while the box still sizes and wraps its text itself (a minimum width set
// on the text label by a style sheet makes the box lay the label out at
// the width of its first words).
void FitTitle(QMessageBox &box)
{
    QFont font = box.font();
    font.setBold(true);
    const int title = QFontMetrics(font).horizontalAdvance(box.windowTitle());
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(title + 40, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
}

// The columns of the file list share the chooser's width, so that the
// size and the date are not cut off at the right.
void FitFileColumns(QFileDialog &dialog)
{
    dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 480)));
    if (auto *tree = dialog.findChild<QTreeView *>()) {
        QHeaderView *header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

} // namespace

CQuestionCaption::CQuestionCaption(const QString &document) : m_previous(DocumentInQuestion())
{
    DocumentInQuestion() = document;
}

CQuestionCaption::~CQuestionCaption()
{
    DocumentInQuestion() = m_previous;
}

QStringList ConvertFileFilter(const std::string &filter)
{
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.last().trimmed().isEmpty())
        parts.removeLast();
    QStringList out;
    bool pairs = parts.size() >= 2 && parts.size() % 2 == 0;
    for (int i = 1; pairs && i < parts.size(); i += 2)
        pairs = IsPatternList(parts[i]);
    if (pairs) {
        for (int i = 0; i + 1 < parts.size(); i += 2)
            out << ChooserEntry(parts[i], parts[i + 1]);
    } else {
        for (const QString &p : parts)
            if (!p.trimmed().isEmpty())
                out << (IsPatternList(p) ? ChooserEntry(QString(), p) : WithAllSpellings(p.trimmed()));
    }
    return out;
}

QString DefaultSuffixOf(const QString &chooserEntry)
{
    static const QRegularExpression first(QStringLiteral("\\(\\s*\\*\\.([A-Za-z0-9_]+)[\\s)]"));
    const QRegularExpressionMatch m = first.match(chooserEntry);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The dialog chooses a file selected in its list over the name typed, and
// its completion selects the file of the type's extension as soon as the
// typed start names one ("g" selects g.gen). A name typed on with another
// extension ("g.mif") must not leave g.gen chosen, asked about and
// replaced: a selected file stays selected only while the typed name is
// its name, with or without the type's extension.
static void KeepTypedNameChosen(QFileDialog &dialog)
{
    auto *nameEdit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *list = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!nameEdit || !list)
        return;
    // Connected after the dialog's own completion, so this runs after it.
    QObject::connect(nameEdit, &QLineEdit::textChanged, &dialog, [&dialog, list](const QString &text) {
        QItemSelectionModel *selection = list->selectionModel();
        if (!selection)
            return;
        const QString typed = text.trimmed();
        const QString suffix = dialog.defaultSuffix();
        for (const QModelIndex &row : selection->selectedRows()) {
            const QString name = row.data(Qt::DisplayRole).toString();
            const bool named = name == typed || (!typed.contains(QLatin1Char('.')) && !suffix.isEmpty() &&
                                                 name == typed + QLatin1Char('.') + suffix);
            if (!named)
                selection->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    });
}

// A shapefile's or grid's ".prj" holds its coordinate system and shares
// the extension of projects (".PRJ") in another case: an open chooser whose
// type offers projects does not list it, told by its content. Under a type
// that takes every file it is listed.
class NoCoordinateSystems : public QSortFilterProxyModel {
public:
    explicit NoCoordinateSystems(QFileDialog &dialog) : QSortFilterProxyModel(&dialog), m_dialog(dialog) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files || !m_dialog.selectedNameFilter().contains(QStringLiteral("*.prj"), Qt::CaseInsensitive))
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        if (files->isDir(index) || files->fileInfo(index).suffix().compare(QStringLiteral("prj"), Qt::CaseInsensitive))
            return true;
        QFile file(files->filePath(index));
        if (!file.open(QIODevice::ReadOnly))
            return true;
        const QByteArray head = file.read(256);
        return head.isEmpty() || !LooksLikeProjectionText(head.toStdString());
    }

private:
    QFileDialog &m_dialog;
};

// While a long operation runs on the user-interface thread the events
// processed for repainting must not start anything else: the person's
// input goes nowhere except Esc, which asks the operation to stop, and a
// window is not closed under it. Dialogs that the operation itself opens
// (its messages) keep their input. Repeating timers (autosave) skip their
// tick rather than act on a document in the middle of a change.
class QtUiServices::ProgressGuard : public QObject {
public:
    explicit ProgressGuard(QtUiServices *owner) : m_owner(owner) {}

    void Arm()
    {
        m_modalAtStart = QApplication::activeModalWidget();
        qApp->installEventFilter(this);
    }
    void Disarm() { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            if (ForNewDialog(watched) || StopsOperations(watched) || ForStopControl(watched, event))
                return false;
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_owner->m_cancelled = true;
            return true;
        case QEvent::Close:
            if (!ForNewDialog(watched) && watched->isWidgetType()) {
                event->ignore();
                return true;
            }
            return false;
        case QEvent::Timer:
            if (auto *timer = qobject_cast<QTimer *>(watched))
                return !timer->isSingleShot();
            return false;
        default: return false;
        }
    }

private:
    // A control that asks a long run to stop (the batch dialog's Cancel).
    static bool StopsOperations(QObject *watched)
    {
        return watched->isWidgetType() && watched->property(kStopsOperations).toBool();
    }

    // A click from the window system reaches the window first, and the
    // window hands it to the widget under the pointer: the window's part of
    // a click on a stop control must pass, or the control never sees it.
    static bool ForStopControl(QObject *watched, QEvent *event)
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window)
            return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() != window)
                continue;
            for (QWidget *w = top->childAt(at); w && w != top; w = w->parentWidget())
                if (StopsOperations(w))
                    return true;
            return false;
        }
        return false;
    }

    // A modal dialog that opened after the progress began (a message of the
    // operation) and the widgets inside it.
    bool ForNewDialog(QObject *watched) const
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_modalAtStart)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget) // events of the window behind a widget
            return true;
        return widget == modal || modal->isAncestorOf(widget);
    }

    QtUiServices *m_owner;
    QPointer<QWidget> m_modalAtStart;
};

QtUiServices::QtUiServices(CMainFrame *frame) : m_frame(frame), m_guard(std::make_unique<ProgressGuard>(this))
{
}

QtUiServices::~QtUiServices()
{
    if (m_progressActive && qApp)
        m_guard->Disarm();
}

void QtUiServices::SetFrame(CMainFrame *frame)
{
    m_frame = frame;
}

QWidget *QtUiServices::Parent() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return m_frame.data();
}

void QtUiServices::Message(const std::string &text, MsgIcon icon, const std::string &caption)
{
    QMessageBox box(ToQtIcon(icon), Caption(caption), QString::fromStdString(text), QMessageBox::Ok, Parent());
    FitTitle(box);
    box.exec();
}

Answer QtUiServices::AskYesNo(const std::string &text, Answer)
{
    QMessageBox box(QMessageBox::Question, Caption(std::string()), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, Parent());
    FitTitle(box);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtUiServices::AskYesNoCancel(const std::string &text, Answer)
{
    QMessageBox box(QMessageBox::Question, Caption(std::string()), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent());
    FitTitle(box);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

bool QtUiServices::OnWindowThread() const
{
    return qApp && QThread::currentThread() == qApp->thread();
}

void QtUiServices::ProgressBegin(int lower, int upper)
{
    m_progressLower = lower;
    m_progressUpper = upper;
    m_progressPos = lower;
    if (!OnWindowThread())
        return;
    StartGuard();
    KeepResponsive();
}

void QtUiServices::StartGuard()
{
    if (m_progressActive)
        return;
    if (!m_watchingIdle) {
        // The loop waits for the person only between operations: a stop
        // asked for during one is forgotten there.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_guard.get(), [this] {
                if (!m_progressActive)
                    m_cancelled = false;
            });
            m_watchingIdle = true;
        }
    }
    m_progressActive = true;
    m_guard->Arm();
}

void QtUiServices::ProgressSetPos(int pos)
{
    m_progressPos = pos;
    if (!OnWindowThread())
        return;
    // An inner bar that ended before its outer one leaves the outer one
    // going on.
    StartGuard();
    KeepResponsive();
}

bool QtUiServices::ProgressCancelled()
{
    if (m_progressActive && OnWindowThread())
        KeepResponsive();
    return m_cancelled;
}

void QtUiServices::KeepResponsive()
{
    if (!m_progressActive || !qApp)
        return;
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kRepaintInterval)
        return;
    // The bar takes the latest range and position, and the window is drawn
    // with them while its events are handled.
    if (m_frame)
        m_frame->ShowProgress(m_progressLower, m_progressUpper, m_progressPos);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_sinceEvents.start();
}

void QtUiServices::ProgressStep(int by)
{
    ProgressSetPos(m_progressPos + by);
}

void QtUiServices::ProgressEnd()
{
    if (!OnWindowThread())
        return;
    if (m_frame)
        m_frame->EndProgress();
    if (m_progressActive) {
        m_progressActive = false;
        m_guard->Disarm();
    }
}

void QtUiServices::BeginBusy()
{
    if (m_busy++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::EndBusy()
{
    if (m_busy > 0 && --m_busy == 0)
        QApplication::restoreOverrideCursor();
}

void QtUiServices::SetStatusText(const std::string &text)
{
    if (m_frame)
        m_frame->SetMessageText(QString::fromStdString(text));
}

std::string QtUiServices::ChooseFile(bool save, const std::string &title, const std::string &filter,
                                     const std::string &initial)
{
    const std::vector<std::string> files = ChooseFiles(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile,
                                                       title, filter, initial);
    return files.empty() ? std::string() : files.front();
}

std::vector<std::string> QtUiServices::ChooseOpenFiles(const std::string &title, const std::string &filter,
                                                       const std::string &initial)
{
    return ChooseFiles(QFileDialog::ExistingFiles, title.empty() ? "Open" : title, filter, initial);
}

std::vector<std::string> QtUiServices::ChooseFiles(int mode, const std::string &title, const std::string &filter,
                                                   const std::string &initial)
{
    const bool save = mode == QFileDialog::AnyFile;
    QFileDialog dialog(Parent(), QString::fromStdString(title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(static_cast<QFileDialog::FileMode>(mode));
    if (!save) {
        auto *listed = new NoCoordinateSystems(dialog);
        dialog.setProxyModel(listed);
        QObject::connect(&dialog, &QFileDialog::filterSelected, listed, &QSortFilterProxyModel::invalidate);
    }
    const QStringList entries = ConvertFileFilter(filter);
    if (!entries.isEmpty())
        dialog.setNameFilters(entries);
    FitFileColumns(dialog);
    // The proposal may be a path, a bare name or a pattern such as "*.tif".
    const QString proposal = QString::fromStdString(initial);
    if (!proposal.isEmpty()) {
        const QFileInfo info(proposal);
        if (info.isDir()) {
            dialog.setDirectory(info.absoluteFilePath());
        } else {
            if (info.dir().exists() && proposal.contains(QLatin1Char('/')))
                dialog.setDirectory(info.absolutePath());
            if (!info.fileName().contains(QLatin1Char('*')))
                dialog.selectFile(info.fileName());
        }
    }
    const auto suffix = [&dialog](const QString &entry) { dialog.setDefaultSuffix(DefaultSuffixOf(entry)); };
    if (!entries.isEmpty())
        suffix(entries.first());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffix);
    if (save)
        KeepTypedNameChosen(dialog);
    std::vector<std::string> files;
    if (dialog.exec() != QDialog::Accepted)
        return files;
    for (const QString &f : dialog.selectedFiles())
        files.push_back(f.toStdString());
    return files;
}

std::string QtUiServices::ChooseOpenFile(const std::string &title, const std::string &filter,
                                         const std::string &initial)
{
    return ChooseFile(false, title.empty() ? "Open" : title, filter, initial);
}

std::string QtUiServices::ChooseSaveFile(const std::string &title, const std::string &filter,
                                         const std::string &initial)
{
    return ChooseFile(true, title.empty() ? "Save As" : title, filter, initial);
}

bool QtUiServices::ChooseColour(COLORREF *colour)
{
    if (!colour)
        return false;
    const QColor start(GetRValue(*colour), GetGValue(*colour), GetBValue(*colour));
    const QColor chosen = QColorDialog::getColor(start, Parent());
    if (!chosen.isValid())
        return false;
    *colour = RGB(chosen.red(), chosen.green(), chosen.blue());
    return true;
}
