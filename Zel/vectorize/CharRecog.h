// The trainable character recogniser. A character is a coarse square grid
// of cells sampled from the image inside a text block, the text scaled to
// the grid whatever its size; a block is read by comparing its grid with
// every trained grid and answering the code of the most similar one.
//
// CCharList is the training set the document keeps and saves in the project
// file; it can also be loaded from and saved to ".ocr" text files. Every
// character that has cells has the list's grid size.
#ifndef ZEL_VECTORIZE_CHARRECOG_H
#define ZEL_VECTORIZE_CHARRECOG_H

#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/WinTypes.h"

class CThresholdSettings;
struct CRasterImage;

// Grid sizes accepted from callers and files.
constexpr int kMaxCharGrid = 256;

class CChar : public CObject {
    DECLARE_SERIAL(CChar)

public:
    CChar() = default;
    ~CChar() override = default;
    CChar(const CChar &) = delete;
    CChar &operator=(const CChar &) = delete;

    int m_code = -1;  // the character; -1 for none
    int m_width = 0;  // grid columns
    int m_height = 0; // grid rows
    // Row by row, top row first: 0/1 for bilevel and grey images (1 in the
    // foreground), else the low byte of the sample. Empty for a 0 x 0 grid.
    std::vector<BYTE> m_cells;

    bool HasCells() const { return !m_cells.empty(); }
    // A width x height grid of zero cells; FALSE with a 0 x 0 grid when the
    // size is outside 1 .. kMaxCharGrid or memory runs out.
    BOOL SetGrid(int width, int height);

    // Fills an n x n grid (n = width = height, 1 .. kMaxCharGrid) from the
    // image inside rect, covering the square of side max(rect width,
    // height) centred on it, and sets the code. FALSE with the character
    // unchanged for a bad size; FALSE after "Image is needed for OCR
    // training." without an image; FALSE with a 0 x 0 grid when memory runs
    // out. The foreground is the document's tracing range at pixel (0, 0).
    BOOL SampleFromImage(const CRasterImage &image, const CThresholdSettings &thresholds, const RECT &rect, int code,
                         int width, int height);

    // this is the sample: (matches - mismatches) / (matches + mismatches)
    // over the cells where either grid is not 0; -1 when there is no such
    // cell; 0 when either grid is empty or the sizes differ.
    float Similarity(const CChar &other) const;

    // Code as a WORD (low 16 bits), width and height as int32, the cells.
    // A character without cells is written 0 x 0. Loading refuses grids
    // beyond kMaxCharGrid (CArchiveException).
    void Serialize(CArchive &ar) override;
};

class CCharList : public CObject {
    DECLARE_SERIAL(CCharList)

public:
    CCharList() = default;
    ~CCharList() override = default;
    CCharList(const CCharList &) = delete;
    CCharList &operator=(const CCharList &) = delete;

    int m_gridWidth = 32;
    int m_gridHeight = 32;
    std::string m_path;        // the ".ocr" file last read or written
    std::string m_description; // free text shown as the set's notes

    int GetCount() const { return static_cast<int>(m_chars.size()); }
    // Checked: null outside 0 .. count - 1.
    CChar *GetAt(int index) const;

    // Appends an empty character; sets modified; null when memory runs out.
    CChar *NewChar();
    // NewChar, then sampling with the list's grid; a character whose
    // sampling failed stays without cells. The new character, or null.
    CChar *AddTrainingChar(const CRasterImage &image, const CThresholdSettings &thresholds, const RECT &rect, int code);
    // The code of the most similar character (the first of equals, and only
    // above -1); -1 when the sample's grid is not the list's or is empty.
    int Recognize(const CChar &sample) const;
    // Deletes the character at the 0-based index (nothing when there is none); sets modified.
    void DeleteAt(int index);
    // Deletes every character; sets modified when there were any.
    void DeleteAll();

    // "ZEL OCR FILE", the description, "gridW gridH" (1 .. kMaxCharGrid),
    // then per character its code and one cell per line, "END". A file
    // that fails leaves the set as it was: FALSE after "Error reading OCR
    // file.", "Invalid OCR file.", "Out of memory, reading OCR file.", or
    // silently for a bad grid line or a character cut short.
    BOOL ReadOcrFile(const char *path);
    // Characters without cells are left out; the description is written on
    // one line. Clears modified; FALSE after "Error saving OCR file.".
    BOOL WriteOcrFile(const char *path);

    // The characters as an object list (count, class-tagged CChar records),
    // grid width and height as int32, the path and the description.
    // Loading replaces the set; a damaged archive (a grid outside 1 ..
    // kMaxCharGrid, a character of another size) throws CArchiveException
    // and leaves the set as it was. The modified flag is not touched.
    void Serialize(CArchive &ar) override;

private:
    std::vector<std::unique_ptr<CChar>> m_chars;
};

#endif
