// How wide and high a text comes out in the main window's font. Readers
// that place text notes at a file's insertion point size the notes by it.
// The desktop application installs one over the window's font metrics; a
// run without a window (batch, tests) measures with a fixed cell, so the
// same file always gives the same rectangles there.
#ifndef ZEL_DRAW_TEXTMEASURE_H
#define ZEL_DRAW_TEXTMEASURE_H

#include <string>

struct TextSize {
    int width = 0;
    int height = 0;
};

class CTextMeasure {
public:
    virtual ~CTextMeasure() = default;
    // Width and height in pixels of the text on one line.
    virtual TextSize TextExtent(const std::string &text) const = 0;
};

// Every character a cell of the given size (8 x 16 by default).
class CFixedTextMeasure : public CTextMeasure {
public:
    explicit CFixedTextMeasure(int cellWidth = 8, int cellHeight = 16) : m_cellWidth(cellWidth), m_cellHeight(cellHeight) {}
    TextSize TextExtent(const std::string &text) const override;

private:
    int m_cellWidth;
    int m_cellHeight;
};

// The installed measure; the fixed cell until one is installed.
const CTextMeasure &TextMeasure();
// Not owned; null returns to the fixed cell. Returns the previous one.
const CTextMeasure *SetTextMeasure(const CTextMeasure *measure);

#endif
