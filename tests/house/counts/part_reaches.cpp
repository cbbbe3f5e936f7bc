// Hand-counted for the house counts: 6 reaches into a part of the document
// (ZelDoc.h here: m_raster and m_settings) from outside the document's own
// class (marked "reach n"); the others name no part or no document.
void Reaches(CZelDoc &doc, CZelDoc *pDoc)
{
    Use(m_doc.m_raster.m_image);              // reach 1
    Use(doc.m_settings.m_path);               // reach 2
    Use(pDoc->m_raster.Width());              // reach 3
    Use(GetDocument()->m_settings);           // reach 4
    Both(doc.m_raster, m_doc . m_settings);   // reaches 5 and 6
    Use(doc.m_count, doc.m_rasterCopy);       // not parts
    Use(m_raster.m_image, raster.m_settings); // the class's own, or no document
}
