// "OCR Signature ": the trained characters in a list, the set's notes, and
// Delete, Load, Save and Close over a COcrDlgModel. Esc closes without
// taking the notes.
#ifndef ZEL_VECTORIZE_UI_OCRDLG_H
#define ZEL_VECTORIZE_UI_OCRDLG_H

#include <QDialog>

#include "vectorize/OcrDlgModel.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

class COCRDlg : public QDialog {
    Q_OBJECT

public:
    COCRDlg(COcrDlgModel &model, QWidget *parent = nullptr);

    QListWidget *List() const { return m_list; }
    QPlainTextEdit *NotesEdit() const { return m_notes; }
    QPushButton *DeleteButton() const { return m_delete; }
    QPushButton *LoadButton() const { return m_load; }
    QPushButton *SaveButton() const { return m_save; }
    QPushButton *CloseButton() const { return m_close; }

    void OnDelete();
    void OnLoad();
    void OnSave();
    void OnClose();

private:
    void FillList();
    std::string NotesText() const;
    void KeepNotesInLimit();

    COcrDlgModel &m_model;
    QListWidget *m_list;
    QPlainTextEdit *m_notes;
    QPushButton *m_delete;
    QPushButton *m_load;
    QPushButton *m_save;
    QPushButton *m_close;
};

// Makes Edit > OCR Signatures show COCRDlg (unless other dialogs are installed).
void InstallOcrDialogs();

#endif
