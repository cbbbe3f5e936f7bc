// Hand-counted for the house counts: 4 raw pointers taken from an edit
// (marked "pointer n"); the others keep the edit or take none.
void Pointers(CZelDoc *doc, CZelView *view)
{
    Frequency24to8(&*doc->EditImage());                                             // pointer 1
    CChainList *lines = &*view->GetDocument()->EditLines(DocEditCount::NotCounted); // pointer 2
    Compare(&*m_doc->EditPoints(), &*m_doc->EditNotes());                           // pointers 3 and 4
    CDocEdit<CRasterImage> image = doc->EditImage();                                // the edit kept: none
    Use(&*image);                                                                   // no Edit call: none
}
