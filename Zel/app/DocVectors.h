// CDocVectors: the document's vector data: the lines, points and notes on
// visible and hidden layers, the text blocks, the intersection symbols, the
// trained character set, the triangles, the layers and the regions of
// interest (Zel/app/DocVectors.cpp). It keeps what holds across the lists:
// a feature sits in the visible or the hidden list of its kind by its
// layer's visibility, and a deleted layer takes its features along. Reads
// go through the const accessors; the document's Edit... scopes are the
// way to change a list from outside, so that the change is counted.
#ifndef ZEL_APP_DOCVECTORS_H
#define ZEL_APP_DOCVECTORS_H

#include <string>

#include "app/DocEdit.h"
#include "geometry/PositionMap.h"
#include "georef/Triangle.h"
#include "platform/WinTypes.h"
#include "vector/Box.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"
#include "vectorize/CharRecog.h"

class CZelDoc;

class CDocVectors {
public:
    explicit CDocVectors(CZelDoc &doc);
    CDocVectors(const CDocVectors &) = delete;
    CDocVectors &operator=(const CDocVectors &) = delete;

    const CChainList &Lines() const { return m_lines; }             // on visible layers
    const CChainList &HiddenLines() const { return m_hiddenLines; } // on hidden layers
    const CPtList &Points() const { return m_points; }
    const CPtList &HiddenPoints() const { return m_hiddenPoints; }
    const CBoxList &TextBlocks() const { return m_textBlocks; }
    const CBoxList &Symbols() const { return m_symbols; }   // intersection symbols, drawn in 0xFA0000
    const CCharList &Characters() const { return m_chars; } // the trained OCR character set
    const CNoteList &Notes() const { return m_notes; }
    const CNoteList &HiddenNotes() const { return m_hiddenNotes; }
    const CTriangleList &Triangles() const { return m_triangles; }
    const CLayerList &Layers() const { return m_layers; }
    const CChainList &ROI() const { return m_roi; } // region-of-interest polygons

    // The edit scopes of the lists (app/DocEdit.h): the only way to change
    // a list from outside, so that the change is counted as the document's.
    CDocEdit<CChainList> EditLines(DocEditKind how = {}) { return CDocEdit<CChainList>(m_doc, m_lines, how); }
    CDocEdit<CChainList> EditHiddenLines(DocEditKind how = {}) { return CDocEdit<CChainList>(m_doc, m_hiddenLines, how); }
    CDocEdit<CPtList> EditPoints(DocEditKind how = {}) { return CDocEdit<CPtList>(m_doc, m_points, how); }
    CDocEdit<CPtList> EditHiddenPoints(DocEditKind how = {}) { return CDocEdit<CPtList>(m_doc, m_hiddenPoints, how); }
    CDocEdit<CBoxList> EditTextBlocks(DocEditKind how = {}) { return CDocEdit<CBoxList>(m_doc, m_textBlocks, how); }
    CDocEdit<CBoxList> EditSymbols(DocEditKind how = {}) { return CDocEdit<CBoxList>(m_doc, m_symbols, how); }
    CDocEdit<CCharList> EditCharacters(DocEditKind how = {}) { return CDocEdit<CCharList>(m_doc, m_chars, how); }
    CDocEdit<CNoteList> EditNotes(DocEditKind how = {}) { return CDocEdit<CNoteList>(m_doc, m_notes, how); }
    CDocEdit<CNoteList> EditHiddenNotes(DocEditKind how = {}) { return CDocEdit<CNoteList>(m_doc, m_hiddenNotes, how); }
    CDocEdit<CTriangleList> EditTriangles(DocEditKind how = {}) { return CDocEdit<CTriangleList>(m_doc, m_triangles, how); }
    CDocEdit<CLayerList> EditLayers(DocEditKind how = {}) { return CDocEdit<CLayerList>(m_doc, m_layers, how); }
    CDocEdit<CChainList> EditROI(DocEditKind how = {}) { return CDocEdit<CChainList>(m_doc, m_roi, how); }

    // Empties the lines, points and notes, visible and hidden.
    void DeleteFeatures();
    // True when any list the project carries and asks about before closing
    // is modified: lines, points, text blocks, symbols, characters, notes
    // and layers (the hidden lists follow their visible ones).
    bool IsModified() const;
    // After the project was read or written whole: every list it carries
    // is as stored.
    void ClearModified();

    // Features move to the visible or hidden list by their layer's
    // visibility; lines take their layer's style on the way.
    void ApplyLayerVisibility(CLayerList &layers);
    // The layer and every line, point and note on it.
    void DeleteLayer(int id);
    // The current layer's colour; green when there is none.
    COLORREF CurrentLayerColor() const;
    // The layer's name; "Default" for an id no layer has.
    std::string LayerName(int id) const;
    // After a change of the image's geometry: every line, point, note,
    // text block, intersection symbol and region of interest, visible or
    // hidden, where the map puts its positions.
    void FollowImageMap(const CPositionMap &map);

private:
    CZelDoc &m_doc;
    // Until the image's geometry works through the scopes.
    friend class CDocRaster;
    CChainList m_lines;       // lines on visible layers
    CChainList m_hiddenLines; // lines on hidden layers
    CPtList m_points;         // point features on visible layers
    CPtList m_hiddenPoints;   // point features on hidden layers
    CBoxList m_textBlocks;
    CBoxList m_symbols;       // boxes of intersection symbols, drawn in 0xFA0000
    CCharList m_chars;        // the trained OCR character set
    CNoteList m_notes;        // text notes on visible layers
    CNoteList m_hiddenNotes;  // text notes on hidden layers
    CTriangleList m_triangles;
    CLayerList m_layers;
    CChainList m_roi;         // region-of-interest polygons
};

#endif
