// Hand-counted for the house counts: 12 marking decisions, a kind of edit
// that marks its part, a call that takes a mark back, or a call that tells
// a part it is saved or not or that the image changed (marked "decision
// n"); the other lines only count changes, read the parts, declare or name
// like words, or say them in a comment or a text.
void Marks(CZelDoc &doc, CLineDlgModel &dlg)
{
    auto lines = doc.Vectors().EditLines(kToolChange);                    // decision 1
    auto notes = doc.Vectors().EditNotes(DocEditCount::Change);           // decision 2
    auto points = doc.Vectors().EditPoints(DocEditCount::ChangeNotCounted); // decision 3
    lines.LeftUnchanged();                                                // decision 4
    notes.GivenBack ();                                                   // decision 5
    LinesGivenBack();                                                     // decision 6
    if (dlg.LinesOutcome() == CLineDlgModel::LinesLeft::GivenBack)        // decision 7
        return;
    doc.Vectors().Lines().NoteSaved();                                    // decision 8
    doc.Georef().EditWorldFile(DocEditCount::NotCounted)->ForgetSaved (); // decision 9
    doc.ImagePixelsChanged();                                             // decision 10
    if (lines.Empty()) NoteSaved(); else ForgetSaved();                   // decisions 11 and 12
    // The raster part calls ImagePixelsChanged() itself, and NoteSaved()
    /* after writing; ForgetSaved() when
       ImagePixelsChanged() ... */
    OnImagePixelsChanged();
    const char *said = "NoteSaved() was called";
    auto read = doc.Vectors().EditLines(kToolUndoEdit);
    auto counted = doc.Vectors().EditLines(DocEditCount::Counted);
    auto quiet = doc.Vectors().EditLines(DocEditCount::NotCounted);
    const bool unsaved = doc.Vectors().Lines().HasUnsavedChanges();
    const char *text = "The change was given back"; // GivenBack in words only
    kToolChangeCount++;
}

struct CView {
    void NoteSaved();
    void ImagePixelsChanged() const;
};
