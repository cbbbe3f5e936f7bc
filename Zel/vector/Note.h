// Text notes: pieces of text placed on the image, each with its rectangle in
// image pixels, its text, its layer and a rotation in degrees. CNoteList owns
// its notes; the document keeps one list for the notes of visible layers
// and one for those of hidden layers.
//
// Ownership: the list owns its notes (OwningList); a selection that does
// not own them is a NoteView.
//
// Positions are list iterators; they stay valid while other notes are added
// or removed. end() plays the part of the empty position.
#ifndef ZEL_VECTOR_NOTE_H
#define ZEL_VECTOR_NOTE_H

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/Archive.h"
#include "platform/DrawContext.h"
#include "platform/TextFile.h"
#include "platform/WinTypes.h"
#include "geometry/Geometry.h"
#include "platform/OwningList.h"

class CPositionMap;
class CLayerList;
class CTriangleList;
struct CExportMapping;
class CBoxList;
class CCharList;
class Scalable;

// The view's conversion of an image rectangle to a client rectangle (each
// edge scaled, shifted and rounded as the view does it).
using ImageToClientRectFn = std::function<RECT(const RECT &)>;

// The 60-byte font description kept with the note list and stored in the
// project file in the platform's layout (five int32, eight bytes, a 32-byte
// face name).
struct LogFontRecord {
    static constexpr size_t kBytes = 60;

    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;  // tenths of a degree
    int32_t orientation = 0; // tenths of a degree
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char faceName[32] = {};

    void ToBytes(uint8_t out[kBytes]) const;
    static LogFontRecord FromBytes(const uint8_t in[kBytes]);
    // The face name up to its terminator (at most 31 characters are kept).
    std::string GetFaceName() const;
    void SetFaceName(const std::string &name);
    // The drawing font: the face, the absolute height, weight, italic and escapement.
    FontSpec ToFontSpec() const;
    // Takes what the drawing font says; the fields it does not know
    // (underline, character set, ...) stay as they were.
    void TakeFontSpec(const FontSpec &spec);
};

class CNote : public CObject {
    DECLARE_SERIAL(CNote)

public:
    CNote() = default;
    ~CNote() override = default;
    CNote(const CNote &) = delete;
    CNote &operator=(const CNote &) = delete;

    RECT m_rect{0, 0, 0, 0}; // image pixels
    std::string m_text;      // one line
    int16_t m_layer = 0;     // layer id
    int16_t m_angle = 0;     // degrees, counter-clockwise on the screen

    // The centre ((left + right) / 2, (top + bottom) / 2), halves truncated.
    POINT GetCentre() const;

    // Four int32 (left, top, right, bottom), the text, and one int32 holding
    // the layer in its low and the angle in its high 16 bits. A record of
    // older files holds only the layer there and loads with angle 0.
    void Serialize(CArchive &ar) override;
};

// Notes that a CNoteList owns, selected; it deletes none.
using NoteView = ListView<CNote>;

class CNoteList : public CObject, public OwningList<CNote> {
    DECLARE_SERIAL(CNoteList)

public:
    CNoteList() = default;
    // Deletes the notes still in the list.
    ~CNoteList() override;
    CNoteList(const CNoteList &) = delete;
    CNoteList &operator=(const CNoteList &) = delete;

    // --- Properties ---
    COLORREF m_color = 0xFF0000; // text colour (blue)
    std::string m_path;          // the last ".nts" file read or written
    // The note font; null until the font command sets one (the notes are
    // drawn with face "Arial", weight 400, meanwhile).
    std::unique_ptr<LogFontRecord> m_font;

    // The font block, created with face "Arial" and weight 400 when missing.
    LogFontRecord &EnsureFont();

    // --- The container: OwningList<CNote> (count, positions, add, detach,
    // erase, moving between lists); the modified flag is not archived.

    // --- Notes ---
    // A note with the rectangle and text on layer 0 at angle 0, appended;
    // sets modified; null when memory runs out.
    CNote *AddNote(const RECT &rect, const std::string &text);
    // A copy of rectangle, text, layer and angle, appended; sets modified;
    // null when memory runs out.
    CNote *AddNoteCopy(const CNote &note);
    // Delete every note; modified 0. The two are the same operation.
    void DeleteAll();
    void RemoveAll() { DeleteAll(); }
    // Deletes the note at pos and returns its rectangle (all zero for end());
    // sets modified.
    RECT DeleteAt(Position pos);
    // Deletes the notes whose rectangles meet rect; sets modified.
    void DeleteInRect(const RECT &rect);
    void DeleteNotesOfLayer(int layer);
    // The notes meeting rect (every note for an empty rect) get the layer;
    // sets modified. An empty list is left alone.
    void SetLayerInRect(int layer, const RECT &rect);
    // With copy every note of the source layer gets a copy on the target
    // layer (AddNoteCopy); without it the notes change their layer and the
    // modified flag stays.
    void CopyLayerNotes(int fromLayer, int toLayer, BOOL copy);

    // The note whose centre is nearest p (squared distance strictly below
    // 99999999; the first of equals wins); end() or null when none.
    Position FindNearestPosition(const CPointf &p);
    CNote *FindNearestNote(const CPointf &p, Position *pos);

    // --- Geometry (layers, angles and texts stay; corners reordered after) ---
    // x' = R.left + R.right - x; sets modified.
    void FlipHorizontal(const RECT &r);
    // y' = R.top + R.bottom - y; sets modified.
    void FlipVertical(const RECT &r);
    // (left, top, right, bottom) becomes (top, left, bottom, right); sets modified.
    void SwapXY();
    // Each rectangle's corners where the map puts them (a change of the
    // image's geometry: geometry/PositionMap.h), rounded to whole
    // positions; sets modified unless the list is empty.
    void FollowImageMap(const CPositionMap &map);
    // x' = (x - dx) sx, y' = (y - dy) sy, truncated; modified stays.
    void OffsetAndScale(float dx, float dy, float sx, float sy);

    // --- Drawing ---
    // The view's overlay: the notes meeting clip (image pixels), their
    // rotated frames with frames, their texts at the rotated top-left
    // corner in the list's colour and, when the list has one, its font
    // turned by the note's angle. TRUE.
    BOOL Draw(DrawContext &dc, const ImageToClientRectFn &toClient, const RECT &clip, BOOL frames);
    // The same through the view's ImageToClientRect.
    BOOL Draw(DrawContext &dc, const Scalable &view, const RECT &clip, BOOL frames);
    // For saving the vectors as an image: each text at the top of the
    // rectangle ((left - ox) sx, (top - oy) sy, ...) in the context's own
    // font, unrotated. TRUE.
    BOOL DrawScaled(DrawContext &dc, float sx, float sy, int ox, int oy) const;
    // For printing: the rectangle first mapped by the view, then scaled as above. TRUE.
    BOOL DrawForPrint(DrawContext &dc, const ImageToClientRectFn &toClient, float sx, float sy, int ox,
                      int oy) const;
    BOOL DrawForPrint(DrawContext &dc, const Scalable &view, float sx, float sy, int ox, int oy) const;

    // --- ".nts" files ---
    // The pixel form: "ZEL NOTES FILE", per note "%d %d %d %d" and the text,
    // then "END". Appends; TRUE also when the reading ends early at an
    // irregular line. FALSE after "Error reading notes file." or "Invalid
    // notes file.".
    BOOL ReadNtsFile(const char *path);
    // The map form "%f %f %f %f" (X1 Y1 X2 Y2), each corner mapped back to
    // pixels by the bilinear records and truncated.
    BOOL ReadNtsFileMapped(const char *path, const double *xCoef, const double *yCoef);
    // FALSE after "Error saving notes file.". The modified flag stays.
    BOOL WriteNtsFile(const char *path);
    // Map form through records of type 3 or 4: X1, Y1 of (left, top) and X2,
    // Y2 of (right, bottom); other types write the pixel values as floats.
    BOOL WriteNtsFileMapped(const char *path, const double *xCoef, const double *yCoef, int type);

    // --- Export records (texts on one line; SVG texts XML-escaped) ---
    // DXF TEXT entities at (left sx + ox, top sy + oy) in single precision,
    // group 50 (angle) before group 40 (height). TRUE.
    BOOL WriteDxfNotes(TextFileWriter &file, float sx, float sy, float ox, float oy,
                       const CLayerList *layers) const;
    // Through records of type 3 or 4 (other types: pixels), group 40 before
    // 50, positions and height with decimals decimals. TRUE.
    BOOL WriteDxfNotesMapped(TextFileWriter &file, const double *xCoef, const double *yCoef, int type,
                             const CLayerList *layers, int decimals = 6) const;
    // Through the triangulation; FALSE (nothing written for that note) when
    // a corner cannot be mapped or there is no triangulation.
    BOOL WriteDxfNotesTriangulated(TextFileWriter &file, const CTriangleList *triangles,
                                   const CLayerList *layers, int decimals = 6) const;
    // The TEXT entities through an export's mapping: the scaled writer for
    // image and scaled mappings, the mapped one for transform records, the
    // triangulated one for the triangulation (map coordinates with decimals
    // decimals).
    BOOL WriteDxfNotesThrough(TextFileWriter &file, const CExportMapping &mapping, int decimals,
                              const CLayerList *layers) const;
    // SDL single-point records: the top-left corner mapped when both records
    // are given and type is not 0 (decimals decimals), else in whole pixels.
    // TRUE.
    BOOL WriteSdlNotes(TextFileWriter &file, const double *xCoef, const double *yCoef, int type,
                       int decimals = 6) const;
    BOOL WriteSdlNotesTriangulated(TextFileWriter &file, const CTriangleList *triangles, int decimals = 6) const;
    // Through an export's mapping: whole pixels for the image mapping and
    // for scaled ones (the vertical flip: the scaled corner truncated), the
    // mapped form for transform records and the triangulation.
    BOOL WriteSdlNotesThrough(TextFileWriter &file, const CExportMapping &mapping, int decimals) const;
    // MIF TEXT objects: the text on one line with its quotes doubled, then
    // the corners: whole pixels for the image mapping and for scaled ones
    // (the vertical flip: the note's rectangle flipped and ordered), else
    // the smaller and larger mapped X and Y of (left, top) and (right,
    // bottom). FALSE (nothing written for that note) when a corner cannot be
    // mapped. Map coordinates have decimals decimals.
    BOOL WriteMifNotesThrough(TextFileWriter &file, const CExportMapping &mapping, int decimals) const;
    // SVG text elements in image pixels; FALSE when the file is not open.
    BOOL WriteSvgNotes(TextFileWriter &file) const;
    // The same placed by `place`, which gives a note's x and y attribute
    // values (false: it cannot be placed, and nothing more is written), in
    // the font size given. FALSE when the file is not open or a note could
    // not be placed.
    using SvgPlaceFn = std::function<bool(const CNote &note, std::string *x, std::string *y)>;
    BOOL WriteSvgNotes(TextFileWriter &file, const SvgPlaceFn &place, const std::string &fontSize) const;

    // A count and the class-tagged notes, the colour, the path, and the
    // font block (WORD 60 and its bytes, or WORD 0). Loading appends; a
    // damaged archive throws CArchiveException and leaves the list as it
    // was. The modified flag is not touched.
    void Serialize(CArchive &ar) override;
};

// The outline of the client rectangle turned about its centre by minus the
// angle (0.0175 radians per degree), drawn in the current pen.
void DrawRotatedRect(DrawContext &dc, const RECT &r, int angle);
// The (left, top) corner turned the same way.
POINT GetRotatedTopLeft(const RECT &r, int angle);

#endif
