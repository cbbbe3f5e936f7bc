// Hand-counted for the house counts: 7 marking decisions, a kind of edit
// that marks its part or a call that takes a mark back (marked "decision
// n"); the other lines only count changes, read the parts or name like
// words.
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
    auto read = doc.Vectors().EditLines(kToolUndoEdit);
    auto counted = doc.Vectors().EditLines(DocEditCount::Counted);
    auto quiet = doc.Vectors().EditLines(DocEditCount::NotCounted);
    const bool unsaved = doc.Vectors().Lines().HasUnsavedChanges();
    const char *text = "The change was given back"; // GivenBack in words only
    kToolChangeCount++;
}
