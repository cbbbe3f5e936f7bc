// "OCR Signature ": the document's training set as the dialog shows it (one
// list entry per trained character, the set's notes) and what its buttons
// do to the set. Deleting and loading change the set at once; the notes
// reach the set on Save and Close only, so Cancel leaves them as they were.
//
// The Qt window (vectorize/ui/OcrDlg) binds its controls to this model; the
// view's Edit > OCR Signatures runs it through COcrDialogs, which tests
// answer by script.
#ifndef ZEL_VECTORIZE_OCRDLGMODEL_H
#define ZEL_VECTORIZE_OCRDLGMODEL_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Prompts.h"

class CCharList;

class COcrDlgModel {
public:
    // The notes edit holds at most this many characters; Save takes one less.
    static constexpr size_t kNotesLimit = 255;
    static constexpr const char *kFilter = "OCR Files (*.ocr) |*.ocr||";

    // The entries and the notes from the set (not owned).
    explicit COcrDlgModel(CCharList &set);

    CCharList &Set() const { return m_set; }
    // One entry per character in set order.
    const std::vector<std::string> &Entries() const { return m_entries; }
    // The notes edit's text.
    const std::string &Notes() const { return m_notes; }

    // A code shown as the one character of its low byte, whatever its range.
    static std::string EntryText(int code);

    // Delete: the character at the selected entry (-1 for none) leaves the
    // set and the list. Without a selection, or past the set's end, "Please
    // select one character to delete." and nothing changes. True when one
    // was deleted.
    bool Delete(int selected);
    // Load: the open chooser on the set's path; a chosen file is read
    // ("Can not load OCR file." when that fails). Whatever happened, the
    // notes and the list are taken again from the set. True when a file was
    // read.
    bool Load();
    // Save: the save chooser on the set's path; for a chosen file the notes
    // text (up to kNotesLimit - 1 characters) becomes the set's description
    // and the set is written ("Can not save OCR file." when that fails).
    // True when written.
    bool Save(const std::string &notes);
    // Close: the notes text (up to kNotesLimit characters) becomes the
    // set's description.
    void Close(const std::string &notes);

private:
    void Refill();

    CCharList &m_set;
    std::vector<std::string> m_entries;
    std::string m_notes;
};

// How the view shows the dialog: the desktop installs its Qt window, tests
// a scripted one. Without one installed the command does nothing.
class COcrDialogs {
public:
    virtual ~COcrDialogs() = default;
    // Modal; the model's buttons have done their work when it returns.
    virtual void RunOcrDlg(COcrDlgModel &model) = 0;
};

#endif
