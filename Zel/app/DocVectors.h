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

// Which of a kind's two lists: the features on visible layers or those on
// hidden ones (a feature sits in one by its layer's visibility).
enum class OnLayers { Visible, Hidden };

// The colour of the region-of-interest polygons.
inline constexpr COLORREF kROIColour = RGB(255, 50, 50);

class CZelDoc;
struct CTextNotesTaken;

class CDocVectors : private CDocPart {
public:
    explicit CDocVectors(CZelDoc &doc);

    // The lines, points and notes on visible layers, or (OnLayers::Hidden)
    // those on hidden layers.
    const CChainList &Lines(OnLayers on = OnLayers::Visible) const
    {
        return on == OnLayers::Hidden ? m_hiddenLines : m_lines;
    }
    const CPtList &Points(OnLayers on = OnLayers::Visible) const
    {
        return on == OnLayers::Hidden ? m_hiddenPoints : m_points;
    }
    const CNoteList &Notes(OnLayers on = OnLayers::Visible) const
    {
        return on == OnLayers::Hidden ? m_hiddenNotes : m_notes;
    }
    const CBoxList &TextBlocks() const { return m_textBlocks; }
    const CBoxList &Symbols() const { return m_symbols; }   // intersection symbols, drawn in 0xFA0000
    const CCharList &Characters() const { return m_chars; } // the trained OCR character set
    const CTriangleList &Triangles() const { return m_triangles; }
    const CLayerList &Layers() const { return m_layers; }
    const CChainList &ROI() const { return m_roi; } // region-of-interest polygons

    // The edit scopes of the lists (app/DocEdit.h): the only way to change
    // a list from outside, so that the change is counted as the document's.
    CDocEdit<CChainList> EditLines(DocEditKind how = {}, OnLayers on = OnLayers::Visible)
    {
        return CDocEdit<CChainList>(m_doc, on == OnLayers::Hidden ? m_hiddenLines : m_lines, how);
    }
    CDocEdit<CPtList> EditPoints(DocEditKind how = {}, OnLayers on = OnLayers::Visible)
    {
        return CDocEdit<CPtList>(m_doc, on == OnLayers::Hidden ? m_hiddenPoints : m_points, how);
    }
    CDocEdit<CNoteList> EditNotes(DocEditKind how = {}, OnLayers on = OnLayers::Visible)
    {
        return CDocEdit<CNoteList>(m_doc, on == OnLayers::Hidden ? m_hiddenNotes : m_notes, how);
    }
    CDocEdit<CBoxList> EditTextBlocks(DocEditKind how = {}) { return CDocEdit<CBoxList>(m_doc, m_textBlocks, how); }
    CDocEdit<CBoxList> EditSymbols(DocEditKind how = {}) { return CDocEdit<CBoxList>(m_doc, m_symbols, how); }
    CDocEdit<CCharList> EditCharacters(DocEditKind how = {}) { return CDocEdit<CCharList>(m_doc, m_chars, how); }
    CDocEdit<CTriangleList> EditTriangles(DocEditKind how = {}) { return CDocEdit<CTriangleList>(m_doc, m_triangles, how); }
    CDocEdit<CLayerList> EditLayers(DocEditKind how = {}) { return CDocEdit<CLayerList>(m_doc, m_layers, how); }
    CDocEdit<CChainList> EditROI(DocEditKind how = {}) { return CDocEdit<CChainList>(m_doc, m_roi, how); }

    // Empties the lines, points and notes, visible and hidden.
    void DeleteFeatures();

    // --- Layers across the lists ---
    // Features move to the visible or hidden list by their layer's
    // visibility (layers: the layer list to follow, null for none); lines
    // take their layer's style on the way. Counted as the document's change.
    void ApplyLayerVisibility(CLayerList *layers);
    // The layer and every line, point and note on it; counted.
    void DeleteLayer(int id);
    // The layer of that name becomes the current one.
    void SetCurrentLayer(const std::string &name);
    // The current layer's colour; green when there is none.
    COLORREF CurrentLayerColor() const;
    // The layer's name; "Default" for an id no layer has.
    std::string LayerName(int id) const;
    // After a change of the image's geometry: every line, point, note,
    // text block, intersection symbol and region of interest, visible or
    // hidden, where the map puts its positions.
    void FollowImageMap(const CPositionMap &map);

    // --- The vector commands (Zel/app/DocVectorCommands.cpp) ---
    // Polygons, intersection symbols, text blocks, smoothing, IDs, snapping
    // and removal of lines, and the vector report. Every one works on the
    // lines of the visible layers, and every command that replaces or
    // deletes features counts the document's change.
    // Closed polygons from the current layer's lines (gap tolerance, keep
    // short pieces); when any were built they replace the line list.
    void CreatePolygons(int gap, BOOL keepShort);
    // The intersection symbols rebuilt from line groups of size (width,
    // height); 0 and the old symbols kept without lines. The number found.
    int DetectIntersectionSymbols(const int size[2]);
    // Text blocks of character size (width, height) appended, after asking
    // whether to remove the existing ones (never in batch runs, which keep
    // them). TRUE when blocks were found.
    BOOL DetectTextBlocks(const int size[2]);
    // Lines in the intersection symbols (those meeting area; null or empty:
    // all) shrunk to the symbols' centres; the number of symbols.
    int ShrinkIntersectionSymbols(const RECT *area);
    // Douglas-Peucker simplification of the lines meeting area (empty: all).
    void SmoothChains(RECT area, float tolerance);
    // Every text block read into a note by the trained characters; the
    // lines inside the blocks, but for those on locked layers, and the
    // blocks leave the document, into taken when it is given (to take the
    // conversion back), else deleted. The number of notes; 0 after a
    // message when there are no characters or no blocks.
    int ConvertTextBlocksToNotes(struct CTextNotesTaken *taken = nullptr);
    // New ID = old ID x scale + offset, of the lines and/or the points.
    void ConvertIds(float scale, float offset, BOOL lines, BOOL points);
    // The lines inside text blocks go to a new layer; their number (a line
    // inside two blocks counts twice). 0 and no layer without blocks or lines.
    int SeparateTextLines();
    void SnapChains(int distance);
    void RemoveChains(RemoveLinesCriteria criteria);

private:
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
