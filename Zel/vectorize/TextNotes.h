// Text blocks read into notes: every string of blocks becomes one note of
// the characters the trained set recognises in it, a wide gap between two
// of its blocks a space; then the lines of the characters and the blocks
// leave the document. What they took out is handed back to the caller, so
// that the conversion can be taken back as one step.
#ifndef ZEL_VECTORIZE_TEXTNOTES_H
#define ZEL_VECTORIZE_TEXTNOTES_H

#include <cstddef>
#include <vector>

#include "vector/Box.h"
#include "vector/ChainList.h"
#include "vector/Note.h"

class CCharList;
class CThresholdSettings;
struct CRasterImage;

// What one conversion made and took out of the document.
struct CTextNotesTaken {
    NoteView notes;                  // the notes it made, in the note list
    CChainList lines;                // the lines of the characters, taken out
    std::vector<size_t> lineIndexes; // where each was in the line list (CChainList::PutBackAt)
    CBoxList blocks;                 // every text block, its links kept
    int linesKept = 0;               // lines inside blocks that stayed on their locked layer
};

// Where the lines of the characters may go.
struct CTextNotesLines {
    CChainList &lines;                    // the document's lines (visible layers)
    RECT workspace;                       // only blocks meeting it give up their lines
    const std::vector<int> &lockedLayers; // lines on these layers stay
};

// Reads every string of text blocks with the character set into a note on
// the given layer, then takes the lines wholly inside the blocks (within
// the workspace; those on locked layers stay) and every block out of the
// document into taken. A string whose first block is not recognised gives
// no note, its blocks and lines go all the same. Without an image nothing
// changes ("Image is needed for OCR training."). The number of notes in
// the list.
int RecognizeTextBlocks(const CRasterImage &image, const CThresholdSettings &thresholds, const CCharList &chars,
                        int layer, CBoxList &blocks, CNoteList &notes, const CTextNotesLines &lines,
                        CTextNotesTaken &taken);

// Takes a conversion back: the notes it made leave the list, its lines go
// back to their places in the line list, its blocks come back with their
// links; taken is left empty. The caller knows the notes are still those it
// made.
void PutBackTextNotes(CTextNotesTaken &taken, CNoteList &notes, CChainList &lines, CBoxList &blocks);

// For each block of a string (left to right), whether a word space comes
// before it: the gap from the block before is at least a third of the
// string's height and twice its usual gap between letters. The first is
// never.
std::vector<bool> WordSpacesBefore(const std::vector<const CBox *> &string);

#endif
