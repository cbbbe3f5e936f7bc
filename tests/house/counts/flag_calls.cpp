// Hand-counted for the house counts: 9 calls of a "modified" flag's setter
// or writes to another object's flag (marked "call n", "write n"); the
// other lines only read a flag, ask the question or write the class's own.
void Flags(CChainList &lines, CChainList *hidden, CZelDoc *doc)
{
    lines.MarkModified();                                        // call 1
    doc->SetModifiedFlag(TRUE);                                  // call 2
    doc->SetImageModified(TRUE), doc->SetVectorModified(FALSE);  // calls 3 and 4
    doc->EditLines()->SetModified (FALSE);                       // call 5
    doc->Georef().ClearModified();                               // call 6
    lines.m_modified = TRUE;                                     // write 7
    hidden->m_imageModified |= 1;                                // write 8
    doc->m_points . m_modified=lines.m_modified;                 // write 9 (the read on the right is not one)
    if (lines.IsModified() || doc->IsImageModified() || hidden->m_modified == 0)
        return;
    doc->SaveModified();
    m_modified = TRUE; // the class's own flag
    const BOOL was = lines.m_modified;
}
