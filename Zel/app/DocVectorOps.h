// CDocVectorOps: the commands over the document's vector data
// (Zel/app/DocVectorCommands.cpp): polygons, intersection symbols, text
// blocks, smoothing, IDs, snapping and removal of lines, and the vector
// report. Every one works on the lines of the visible layers; the lists
// are the document's, edited through its edit scopes, and every command
// that replaces or deletes features counts the document's change.
#ifndef ZEL_APP_DOCVECTOROPS_H
#define ZEL_APP_DOCVECTOROPS_H

#include "platform/WinTypes.h"
#include "vector/ChainList.h"

class CZelDoc;
class CVectorReport;

class CDocVectorOps {
public:
    explicit CDocVectorOps(CZelDoc &doc) : m_doc(doc) {}
    CDocVectorOps(const CDocVectorOps &) = delete;
    CDocVectorOps &operator=(const CDocVectorOps &) = delete;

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
    // One report row per line, with map values when the control points (3
    // or more) fit or, with fewer, a world file is loaded.
    void FillVectorReport(CVectorReport &report);

private:
    CZelDoc &m_doc;
};

#endif
