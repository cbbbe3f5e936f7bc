// Hand-counted for the house counts: 4 writes to another object's
// m_modified (marked "write n"); the other lines only read it or write the
// class's own.
void Writes(CChainList &lines, CChainList *hidden, CDoc &doc)
{
    lines.m_modified = TRUE;                         // write 1
    hidden->m_modified = FALSE;                      // write 2
    doc.EditLines()->m_modified |= 1;                // write 3
    doc.m_points . m_modified=lines.m_modified;      // write 4 (the read on the right is not one)
    if (lines.m_modified == TRUE || hidden->m_modified != 0)
        return;
    m_modified = TRUE; // the class's own flag
    const BOOL was = lines.m_modified;
}
