// Point features: PtItem, one point with its position in image pixels, its
// ID (a value: shown as its label, written as Z, the key of its attribute
// records), colour, symbol size, layer and attribute values; CPtList, the
// owning list of them with the properties given to new points, the ID
// colours, the label font and the attribute column names.
//
// Ownership: the list owns its points (OwningList). A point moves between
// lists by being detached from one (Detach, MoveIf, MovePointsInRect) and
// added to the other; a selection that does not own them is a PointView.
//
// Positions are list iterators; they stay valid while other points are
// added or removed. end() plays the part of the empty position.
//
// Positions are tested against integer rectangles after rounding
// ((int)(v + 0.5)), the Windows way: left and top inclusive, right and
// bottom exclusive.
#ifndef ZEL_VECTOR_PTLIST_H
#define ZEL_VECTOR_PTLIST_H

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "georef/ControlPt.h"
#include "platform/Archive.h"
#include "platform/DrawContext.h"
#include "platform/TextFile.h"
#include "vector/ColumnFormat.h"
#include "platform/WinTypes.h"
#include "geometry/Geometry.h"
#include "vector/IDColor.h"
#include "vector/Note.h"
#include "platform/OwningList.h"

class CPositionMap;
class CAttribList;
class CLayerList;
class CTriangleList;
struct CRasterImage;

// Layout markers of the point list record. Records older than the second
// marker carry no marker: their first value is the current ID.
constexpr int32_t kPtListMarker = 99999993;    // with attribute values and column names
constexpr int32_t kPtListMarkerOld = 99999992; // float IDs, no attributes

// The default symbol size and colour of a new list.
constexpr int kDefaultPointSymbolSize = 11;
constexpr COLORREF kDefaultPointColor = 0x0000FF;

struct PtItem {
    float x = 0.0f; // image pixel column
    float y = 0.0f; // image pixel row, growing downward
    float id = 0.0f;
    COLORREF color = kDefaultPointColor;
    int symbolSize = kDefaultPointSymbolSize;
    int layer = 0;
    std::vector<std::string> attributes; // by column index; may be shorter than the columns

    // "" for a negative index or one beyond the point's values.
    std::string GetAttribute(int column) const;
    // Grows the values to column + 1 when needed; a negative column does nothing.
    void SetAttribute(int column, const std::string &value);
    // Removes the value at the column when the point has it.
    void RemoveAttribute(int column);

    // A one-pixel cross of length 2 x symbol size + 1 in the point's colour
    // at the rounded client position, and with label the ID ("%.2f" with
    // decimals, else truncated "%d") with its top-left corner at +2, +2 on
    // a transparent background. The caller selects the label font and
    // colour (CPtList::Draw does). TRUE.
    BOOL Draw(DrawContext &dc, const ImageToClientFn &imageToClient, BOOL label, BOOL decimals) const;
    // The cross without label, inverting: drawn twice it leaves no trace.
    // FALSE without a conversion.
    BOOL DrawInverted(DrawContext &dc, const ImageToClientFn &imageToClient) const;
    // As Draw at ((rounded client position - offset) x scale), truncated,
    // with a cross of length 10 x symbol size + 10.
    BOOL DrawForPrint(DrawContext &dc, const ImageToClientFn &imageToClient, float sx, float sy, int ox, int oy,
                      BOOL label, BOOL decimals) const;
};

// A plus sign: strokes from (x - h, y) to (x + h + 1, y) and from
// (x, y - h) to (x, y + h + 1), end pixels excluded, h = length / 2.
void DrawCross(DrawContext &dc, int x, int y, int length);

// Points that a CPtList owns, selected; it deletes none.
using PointView = ListView<PtItem>;

class CPtList : public CObject, public OwningList<PtItem> {
    DECLARE_SERIAL(CPtList)

public:
    // The defaults below; the ID colours hold the one range 0..0 red.
    CPtList();
    // Deletes the points still in the list.
    ~CPtList() override = default;
    CPtList(const CPtList &) = delete;
    CPtList &operator=(const CPtList &) = delete;

    // --- Properties ---
    // ID of the next point of AddPointWithCurrentId.
    float CurrentId() const { return m_currentId; }
    void SetCurrentId(float id) { m_currentId = id; }
    COLORREF m_color = kDefaultPointColor;      // given to new points
    std::unique_ptr<LogFontRecord> m_labelFont; // null until a font is chosen
    std::vector<std::string> m_columnNames;
    std::vector<CColumnFormat> m_columnFormats; // the columns' forms as read (may be fewer than the names)
    CIDColorList m_idColors; // not archived here: the project stores them as their own block

    // Added to the current ID first when auto-increment is on (not 0).
    float IdStep() const { return m_idStep; }
    void SetIdStep(float step) { m_idStep = step; }
    int AutoIncrement() const { return m_autoIncrement; }
    void SetAutoIncrement(int on) { m_autoIncrement = on; }
    // Given to new points.
    int SymbolSize() const { return m_symbolSize; }
    void SetSymbolSize(int size) { m_symbolSize = size; }
    COLORREF LabelColor() const { return m_labelColor; }
    void SetLabelColor(COLORREF colour) { m_labelColor = colour; }

    // --- The container: OwningList<PtItem> (count, positions, add, detach,
    // erase, moving between lists); the modified flag is not archived.

    // --- Adding ---
    // A point on layer 0 without attribute values; sets modified; null when
    // memory runs out (the list unchanged).
    PtItem *AddPoint(float x, float y, float id, int symbolSize, COLORREF color);
    // With auto-increment the current ID grows by the step first; then a
    // point with the current ID, the list's symbol size and colour.
    PtItem *AddPointWithCurrentId(float x, float y);
    // Position, ID, colour and symbol size of pt; layer 0, no attribute values.
    PtItem *AddPointCopy(const PtItem &pt);
    // (0, 0), ID 0, colour 0x0000FA, the list's symbol size, layer 0.
    PtItem *AddEmptyPoint();

    // --- Removing ---
    // Deletes every point; modified flag 0.
    void DeleteAll();
    void DeletePointsOfLayer(int layer);
    // Deletes the nearest point and returns its position truncated toward
    // zero; an empty list does nothing and gives (0, 0).
    POINT DeleteNearestPoint(const CPointf &p);
    // Points whose rounded position lies in rect leave this list, in order,
    // for the tail of other; sets this list's modified flag.
    void MovePointsInRect(const RECT &rect, CPtList &other);

    // --- Lookups ---
    // Smallest squared distance, the first of equals; end() when empty.
    Position FindNearestPosition(const CPointf &p);
    PtItem *FindNearestPoint(const CPointf &p);
    // All 0 when empty; else ((int)min x - 1, (int)min y - 1, (int)max x + 1,
    // (int)max y + 1).
    RECT GetBoundingRect() const;
    // All 0 when empty; else (min x, min y, max x, max y).
    CRectf GetBoundingRectF() const;
    COLORREF GetIdColor(int id) const { return m_idColors.GetColor(id); }

    // --- IDs, layers and colours (each sets modified unless it says otherwise) ---
    // In list order every point (only those whose ID is 0.0 with
    // onlyUnnumbered) gets start, start + step, ...; the count numbered.
    int RenumberIds(int start, int step, BOOL onlyUnnumbered);
    // ID = ID x scale + offset.
    void ConvertIds(float scale, float offset);
    // Points in rect get the ID and its colour; the count.
    int SetIdInRect(float id, const RECT &rect);
    // Every point takes the colour of its truncated ID.
    void ApplyIdColors();
    // New colour ranges of the IDs (modified), applied to the points.
    void SetIdColors(const CIDColorList &ranges);
    // Nothing for an empty list. An empty rect gives every point the layer,
    // a non-empty one the points in it; colours stay.
    void SetLayerInRect(int layer, const RECT &rect);
    void SetLayerColor(int layer, COLORREF color);
    // Each point takes its layer's colour (green for a layer the table
    // lacks); without all, points of the current layer keep theirs.
    void ApplyLayerColors(const CLayerList &layers, BOOL all);
    // copy: a copy of every point of fromLayer (attribute values not copied)
    // is appended with toLayer and the colour; else those points move to
    // toLayer with the colour.
    void CopyLayerPoints(int fromLayer, int toLayer, COLORREF color, BOOL copy);
    // IDs from the text notes: the note holding the point's rounded
    // position whose text scans as an integer, else the integer of the note
    // whose centre is nearest; else the ID stays.
    void ApplyNotes(const CNoteList &notes);

    // --- Geometry (each sets modified unless it says otherwise) ---
    void FlipHorizontal(const RECT &rect); // x = left + right - x
    void FlipVertical(const RECT &rect);   // y = top + bottom - y
    void SwapXY();
    // x = (x - dx) sx, y = (y - dy) sy; the modified flag is not touched.
    void OffsetAndScale(float dx, float dy, float sx, float sy);
    // Every point where the map puts its position (a change of the image's
    // geometry: geometry/PositionMap.h); sets modified unless the list is
    // empty.
    void FollowImageMap(const CPositionMap &map);

    // --- Attribute columns (each sets modified) ---
    // Appends the name and sizes every point's values to the column count.
    void AddAttributeColumn(const std::string &name, const CColumnFormat &format = CColumnFormat{});
    CColumnFormat ColumnFormat(int column) const { return ColumnFormatAt(m_columnFormats, column); }
    // Removes the name and every point's value at the column; nothing for
    // a column outside the names.
    void RemoveAttributeColumn(int column);
    // Sizes every point's values to count (a negative count to 0).
    void ResizeAttributes(int count);
    // Nothing for a column outside the names.
    void RenameAttributeColumn(int column, const std::string &name);
    // The ID or an attribute value of one of the list's points.
    void SetPointId(PtItem &point, float id);
    void SetPointAttribute(PtItem &point, int column, const std::string &value);

    // --- Label font ---
    // The label font for drawing (LogFontRecord::ToFontSpec); the default
    // font when none is chosen.
    FontSpec GetLabelFontSpec() const;
    // Stores the font description of spec (a face name cut to 31 characters).
    void SetLabelFont(const FontSpec &spec);

    // --- Drawing ---
    // Every point with PtItem::Draw, the labels in the label font and colour.
    void Draw(DrawContext &dc, const ImageToClientFn &imageToClient, BOOL labels, BOOL decimals) const;
    // For the vectors-as-image bitmap: each point as a cross of the list's
    // colour at ((x - left) sx, (y - top) sy) truncated, each arm reaching
    // symbol size + 1 pixels from the centre.
    void DrawScaled(DrawContext &dc, float sx, float sy, int left, int top) const;

    // --- Archive ---
    // Marker 99999993, current ID, step, auto-increment (WORD), symbol size
    // (WORD), colour, font length (WORD 60 or 0) and font, label colour,
    // point count (int32), per point symbol size (WORD), ID, colour, layer,
    // x, y and its attribute values; then the column names. Loading also
    // reads the 99999992 form (no attribute values or names) and the oldest
    // form (integer current ID, step and point IDs), appends the points
    // (each with its own stored symbol size) and leaves the modified flag
    // set when it read a point. A damaged archive throws CArchiveException
    // and leaves the list as it was. Storing leaves the modified flag alone.
    void Serialize(CArchive &ar) override;

private:
    float m_currentId = 0.0f;
    float m_idStep = 0.0f;
    int m_autoIncrement = 0;
    int m_symbolSize = kDefaultPointSymbolSize;
    COLORREF m_labelColor = 0;
};

#endif
