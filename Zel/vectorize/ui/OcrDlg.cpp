/*
 * Runs a modal dialog whose widgets show copies of what a COcrDlgModel holds. Construction and
 * OnLoad copy entries and notes from the model into the widgets; the notes travel back when Save
 * or Close is pressed. List rows and model entries are matched by index, so a deletion goes to the
 * model first and the row follows only if the model agrees. InstallOcrDialogs registers the object
 * that builds the dialog for a caller.
 */
#include "vectorize/ui/OcrDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"

COCRDlg::COCRDlg(COcrDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("OCR Signature "));

    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *listLabel = new QLabel(QStringLiteral("Characters"), this);
    listLabel->setBuddy(m_list);
    m_notes = new QPlainTextEdit(this);
    m_notes->setPlainText(QString::fromStdString(model.Notes()));
    auto *notesLabel = new QLabel(QStringLiteral("Notes"), this);
    notesLabel->setBuddy(m_notes);

    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_load = new QPushButton(QStringLiteral("Load"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setDefault(true);
    // Buttons in a QDialog are auto-default unless told otherwise, so a focused one would take
    // Enter away from Close.
    for (QPushButton *b : {m_delete, m_load, m_save})
        b->setAutoDefault(false);
    connect(m_delete, &QPushButton::clicked, this, &COCRDlg::OnDelete);
    connect(m_load, &QPushButton::clicked, this, &COCRDlg::OnLoad);
    connect(m_save, &QPushButton::clicked, this, &COCRDlg::OnSave);
    connect(m_close, &QPushButton::clicked, this, &COCRDlg::OnClose);
    // Connected after the first setPlainText, so the handler runs for later edits and loads but
    // not for the initial fill.
    connect(m_notes, &QPlainTextEdit::textChanged, this, &COCRDlg::KeepNotesInLimit);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addWidget(m_load);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QGridLayout(this);
    layout->addWidget(listLabel, 0, 0);
    layout->addWidget(notesLabel, 0, 1);
    layout->addWidget(m_list, 1, 0);
    layout->addWidget(m_notes, 1, 1);
    layout->addLayout(buttons, 1, 2);
    layout->setColumnStretch(1, 1);

    FillList();
    PlaceDialog(this);
    m_list->setFocus();
}

void COCRDlg::FillList()
{
    m_list->clear();
    // The explicit size keeps bytes after an embedded null, and Latin-1 turns each byte into one
    // character.
    for (const std::string &entry : m_model.Entries())
        m_list->addItem(QString::fromLatin1(entry.data(), static_cast<int>(entry.size())));
}

std::string COCRDlg::NotesText() const
{
    return m_notes->toPlainText().toStdString();
}

void COCRDlg::KeepNotesInLimit()
{
    const QString text = m_notes->toPlainText();
    if (text.size() <= static_cast<qsizetype>(COcrDlgModel::kNotesLimit))
        return;
    // setPlainText emits textChanged again and re-enters this method; the second pass finds the
    // text at the limit and returns. It also sends the cursor to the start, hence the move to the
    // end.
    m_notes->setPlainText(text.left(static_cast<qsizetype>(COcrDlgModel::kNotesLimit)));
    m_notes->moveCursor(QTextCursor::End);
}

void COCRDlg::OnDelete()
{
    // Qt keeps the current item apart from the selection, so a current but unselected row counts
    // as no choice and is passed as -1.
    const int row = m_list->currentItem() && m_list->currentItem()->isSelected() ? m_list->currentRow() : -1;
    // takeItem hands ownership of the item to the caller, so it is deleted here.
    if (m_model.Delete(row))
        delete m_list->takeItem(row);
}

void COCRDlg::OnLoad()
{
    // Notes typed but not saved are replaced by what the model holds after this call.
    m_model.Load();
    m_notes->setPlainText(QString::fromStdString(m_model.Notes()));
    FillList();
}

void COCRDlg::OnSave()
{
    m_model.Save(NotesText());
}

void COCRDlg::OnClose()
{
    m_model.Close(NotesText());
    accept();
}

namespace {

class QtOcrDialogs : public COcrDialogs {
public:
    void RunOcrDlg(COcrDlgModel &model) override
    {
        COCRDlg dialog(model, ActiveDialogParent());
        dialog.exec();
    }
};

} // namespace

void InstallOcrDialogs()
{
    // Set is given a bare address, so the object is static and outlives this call.
    static QtOcrDialogs dialogs;
    if (!Prompts<COcrDialogs>::Get())
        Prompts<COcrDialogs>::Set(&dialogs);
}
