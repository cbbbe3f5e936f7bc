// Hand-counted for the house counts: 6 references or pointers to the part
// of an edit kept past its statement (marked "kept n") and 2 edits that
// are statements of their own (marked "empty n"); the others keep the edit,
// copy the part or use it within the statement.
void EditRefs(CZelDoc *doc, CZelView *view)
{
    Frequency24to8(&*doc->EditImage());                                             // kept 1
    CChainList *lines = &*view->GetDocument()->EditLines(DocEditCount::NotCounted); // kept 2
    Compare(&*m_doc->EditPoints(), &*m_doc->EditNotes());                           // kept 3 and 4
    CChainList &list = *doc()->EditLines(DocEditCount::NotCounted);                 // kept 5
    auto &notes = * view.GetDocument()->EditNotes();                                // kept 6
    CDocEdit<CRasterImage> image = doc->EditImage();                                // the edit kept: none
    Use(&*image);                                                                   // no Edit call: none
    CChainList copy = *doc->EditLines();                                            // a copy: none
    Count(*doc->EditLines());                                                       // within the statement
    doc->EditLines();                                                               // empty 1
    m_doc.EditTextBlocks(DocEditCount::Counted);                                    // empty 2
    doc->EditLines()->Clear();                                                      // edits: not empty
    CChainList &part = *doc->Vectors().EditLines();                                 // kept 7, through a part
    doc->Vectors().EditLines();                                                     // empty 3, through a part
    m_doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Clear();                // edits: not empty
    RegisterEditFileCommands(*this);                                                // no edit
}
