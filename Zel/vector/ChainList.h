// CChainList: the owning container of lines, with the properties given to
// new lines (current width and ID, the ID colours), the pick radius of the
// mouse tools, the attribute column names and a modified flag.
//
// Ownership: the list owns its lines (OwningList). A line moves between
// lists by being detached from one (Detach, MoveIf, TakeAll) and added to
// the other. A selection that does not own its lines is a ChainView.
//
// Positions are list iterators; they stay valid while other lines are added
// or removed. end() plays the part of the empty position.
#ifndef ZEL_VECTOR_CHAINLIST_H
#define ZEL_VECTOR_CHAINLIST_H

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Archive.h"
#include "platform/DrawContext.h"
#include "platform/WinTypes.h"
#include "vector/Chain.h"
#include "vector/ColumnFormat.h"
#include "vector/IDColor.h"
#include "platform/OwningList.h"

// Lines that a CChainList owns, picked or selected; it deletes none.
using ChainView = ListView<CChain>;

// Layout marker written after the lines: the newest where polygons were
// built (the lines say which are the layer's edges), else the one before.
constexpr uint16_t kChainListMarkerEdges = 55557;
constexpr uint16_t kChainListMarker = 55556;
constexpr uint16_t kChainListMarkerOld = 55555; // float current ID, no column names

// --- Smoothing, picking and whole-list operations (ChainSmooth.cpp, ChainPick.cpp, ChainListOps.cpp) ---
class CChainPickedList;
class CControlPtList;
class CLayerList;
class CPositionMap;
struct CRasterImage;

// What RemoveChains deletes: lines whose length (mode 0), vertex count
// (mode 1) or, for closed lines, area (any other mode) lies in [low, high],
// among the lines meeting the area (all lines when it is empty).
struct RemoveLinesCriteria {
    int32_t low = 0;
    int32_t high = 0;
    RECT area{0, 0, 0, 0};
    int32_t mode = 0;
};

class CChainList : public CObject, public OwningList<CChain> {
    DECLARE_SERIAL(CChainList)

public:
    CChainList() = default;
    // Deletes the lines still in the list.
    ~CChainList() override = default;
    CChainList(const CChainList &) = delete;
    CChainList &operator=(const CChainList &) = delete;

    // --- Properties ---
    // ID of new lines.
    float CurrentId() const { return m_currentId; }
    void SetCurrentId(float id) { m_currentId = id; }
    std::vector<std::string> m_columnNames; // attribute columns; each line holds one value per column
    std::vector<CColumnFormat> m_columnFormats; // the columns' forms as read (may be fewer than the names)
    CIDColorList m_idColors;    // not archived here: the project stores them as their own block

    // The two values an old archive carries and a new one writes back as read.
    float LegacyValue() const { return m_legacyValue; }
    int LegacyFlag() const { return m_legacyFlag; }
    // Set (1) when polygons were built into the list; a dialog's Cancel
    // puts the recorded value back. Which lines are a polygon layer's is
    // data of the lines (CChain::m_polygonEdge); the flag only records that
    // a layer was built. A list read from an archive of the layout before
    // the lines knew it, with the flag set, marks each line without values
    // an edge, as such a list was exported then.
    int PolygonsBuilt() const { return m_polygonsBuilt; }
    void SetPolygonsBuilt(int built) { m_polygonsBuilt = built; }
    // Whether a line of the list is a polygon layer's edge.
    bool HoldsPolygonLayer() const;
    // Whether a region export of the list writes regions it was given as
    // such: a polygon layer's edges or the rings of polygons read from files.
    bool HoldsPolygons() const;
    // The feature number after every one of the list's lines (1 for none):
    // the first for the rings of a polygon joining the list.
    int NextFeature() const;
    // Half side of the picking square, image pixels.
    int PickRadius() const { return m_pickRadius; }
    void SetPickRadius(int radius) { m_pickRadius = radius; }
    // Width of new lines.
    int CurrentWidth() const { return m_currentWidth; }
    void SetCurrentWidth(int width) { m_currentWidth = width; }
    // The ID labels' font (null until one is chosen) and text colour.
    const FontSpec *IdLabelFont() const { return m_idLabelFont.get(); }
    COLORREF IdLabelColor() const { return m_idLabelColor; }
    void SetIdLabelFont(const FontSpec &font, COLORREF colour);

    // --- The container: OwningList<CChain> (count, positions, add, insert,
    // detach, erase, moving between lists); the modified flag is not archived.

    // --- Line management ---
    // A new line with the current width, the current ID and that ID's
    // colour, appended at the tail; sets modified; null without memory.
    CChain *NewChain();
    // A new line with the properties of tmpl and no points (NewChain for a
    // null template); sets modified; null without memory.
    CChain *NewChainLike(const CChain *tmpl);
    // Replaces the lines by copies of other's (pen styles included) and
    // takes its column names; nothing when other is empty. FALSE when memory
    // runs out (the lines copied so far stay).
    BOOL CopyFrom(const CChainList &other);
    // Deletes every line; polygons-built and modified flags 0.
    void DeleteAll();
    void DeleteChain(CChain *chain);
    // Deletes the line at pos and returns its bounds (empty for end()).
    RECT DeleteAt(Position pos);

    // --- Whole-list queries ---
    void RecalcRects();
    RECT GetBoundingRect() const;
    CRectf GetBoundingRectF() const;
    // Number of lines; *average the mean vertex count (integer division),
    // untouched for an empty list.
    int GetAverageNodeCount(int *average) const;
    // 50, or max(width, height) / 200 for images of 10200 pixels or more.
    void SetPickRadiusForImage(int width, int height);
    BOOL IsLayerEmpty(int layer) const;
    void GetLayerIds(std::vector<int> &ids) const;
    // Nothing unless the array has one entry per line.
    void SetLayerIds(const std::vector<int> &ids);
    // Attribute columns and values; each sets modified.
    void AddAttributeColumn(const std::string &name, const CColumnFormat &format = CColumnFormat{});
    void RemoveAttributeColumn(int column);
    // Nothing for a column outside the names.
    void RenameAttributeColumn(int column, const std::string &name);
    CColumnFormat ColumnFormat(int column) const { return ColumnFormatAt(m_columnFormats, column); }
    // The ID or an attribute value of one of the list's lines.
    void SetLineId(CChain &line, float id);
    void SetLineAttribute(CChain &line, int column, const std::string &value);

    // The lines (class-tagged objects), WORD 55557 (polygons built) or 55556, the legacy value and
    // flag, the current ID, polygons-built flag, pick radius, current width
    // and the column names. Loading appends the lines; a damaged archive
    // throws CArchiveException and leaves the list as it was.
    void Serialize(CArchive &ar) override;

    // --- Smoothing, picking and whole-list operations (ChainSmooth.cpp, ChainPick.cpp, ChainListOps.cpp) ---
    // A line "meets" a RECT when their intersection is not empty and lies
    // "inside" it when its bounds lie wholly within it. Lines that are
    // "unlinked" leave this list undeleted and go to the given list, which
    // then owns them; lines "appended" stay here and are only named in the
    // given view.

    // Smoothing and generalisation.
    // BSplineSmooth on every line with a progress bar; FALSE at the first
    // line that fails, and FALSE with nothing changed when the smoothed
    // lines would not fit in memory (BSplineFits).
    BOOL BSplineSmoothAll(int step, int nodes);
    // Whether every line smoothed with these values stays within a line's
    // vertex count and all of them together within half the machine's
    // memory.
    bool BSplineFits(int step, int nodes) const;
    // Generalize on the lines meeting rect (all lines for an empty rect); sets modified.
    void GeneralizeAll(float tolerance, const RECT &rect);
    // Douglas-Peucker simplification of the lines meeting rect (all lines
    // for an empty rect); sets modified.

    // Picking near a point: candidates are the lines whose bounds meet the
    // square of half side m_pickRadius around p (corners truncated); the
    // nearest wins, the first of equals; an empty line never wins. end() or
    // null when none.
    Position FindNearestPosition(const CPointf &p);
    CChain *FindNearestChain(const CPointf &p);
    // Skips excluded and, with sameLayer, lines on another layer than it.
    CChain *FindNearestOtherChain(const CPointf &p, const CChain *excluded, BOOL sameLayer);
    // Skip lines whose layer is listed (locked layers); a null list skips none.
    Position FindNearestPositionSkippingLayers(const CPointf &p, const std::vector<int> *layers);
    CChain *FindNearestChainSkippingLayers(const CPointf &p, const std::vector<int> *layers);
    CChain *FindNearestChainAndPositionSkippingLayers(const CPointf &p, const std::vector<int> *layers,
                                                      Position *pos);
    // The same measured to the nearest vertex.
    Position FindNearestVertexPositionSkippingLayers(const CPointf &p, const std::vector<int> *layers);
    CChain *FindNearestVertexChainSkippingLayers(const CPointf &p, const std::vector<int> *layers);
    // Every line is a candidate; it must be strictly nearer than 999999
    // (squared end distance for the end searches, vertex distance for the
    // vertex search). excluded may be null.
    CChain *FindNearestEndChain(const CPointf &p, const CChain *excluded);
    CChain *FindNearestEndChainOnLayer(const CPointf &p, int layer, const CChain *excluded, Position *pos);
    CChain *FindNearestVertexChain(const CPointf &p, const CChain *excluded);

    // Selections by rectangle.
    // Appends the lines inside rect; their count.
    int GetChainsInsideRect(const RECT &rect, ChainView &out);
    // Lines of 2 or more vertices inside rect and not on a listed layer are
    // unlinked into out, or appended to the view. Nothing for an empty rect.
    void PickChainsInsideRect(CChainList &out, const RECT &rect, const std::vector<int> *layers);
    void PickChainsInsideRect(ChainView &out, const RECT &rect, const std::vector<int> *layers);
    // Deletes the lines meeting rect; sets modified.
    void DeleteChainsInRect(const RECT &rect);
    // Over the lines meeting rect (all for an empty rect) deletes the closed
    // ones (closedLines) and the open ones (openLines); sets modified; the count.
    int DeleteChainsByClosure(const RECT &rect, BOOL openLines, BOOL closedLines);
    // Unlinks the lines inside rect (inside) or crossing it; 0 for an empty
    // rect; sets modified; the count.
    int MoveChainsInRect(const RECT &rect, CChainList &out, BOOL inside);
    // For every line meeting rect: a copy into copies, the line appended to
    // changed, its vertices in rect deleted, and unlinked into removed when
    // fewer than 2 remain. Nothing (0) unless all three lists are given.
    // The count of lines met.
    int DeleteNodesInRect(const RECT &rect, CChainList *copies, ChainView *changed, CChainList *removed);
    // Lines meeting rect: those inside are deleted, the others get the
    // rect's centre inserted. TRUE.
    BOOL ShrinkChainsToRectCentre(const RECT &rect);
    // The same, keeping an undo record: inside lines are unlinked into
    // removed, the others copied into copies and appended to changed first.
    BOOL ShrinkChainsToRectCentreUndoable(const RECT &rect, CChainList *copies, ChainView *changed,
                                          CChainList *removed);
    // ((right + left + 0.5) x 0.5, (bottom + top + 0.5) x 0.5).
    static CPointf RectCentre(const RECT &rect);

    // Selections by layer and ID.
    void DeleteChainsOfLayer(int layer);
    // Deletes the lines with low <= ID <= high, compared as floats.
    void DeleteChainsByIdRange(int low, int high);
    void MoveLayerChains(int layer, CChainList &out);
    void GetLayerChains(int layer, ChainView &out);
    // Copies (copy) or moves the lines of one layer to another with the colour.
    void CopyLayerChains(int fromLayer, int toLayer, COLORREF color, BOOL copy);

    // Adds every line crossing p1-p2 to picked, keyed by the squared
    // distance of its first crossing from p1.
    void FindChainsCrossingSegment(CChainPickedList &picked, const CPointf &p1, const CPointf &p2);

    // IDs, colours and layers.
    int RenumberIds(int start, int step, BOOL onlyUnnumbered);
    void ConvertIds(float scale, float offset);
    void ApplyIdColorsOnLayer(int layer);
    void ApplyIdColorsOnLayerWith(int layer, const CIDColorList &colors);
    void SetLayerColor(int layer, COLORREF color);
    // Each line takes its layer's colour; without all, lines of the current
    // layer keep theirs.
    void ApplyLayerColors(const CLayerList &layers, BOOL all);
    void SetLayerInRect(int layer, COLORREF color, int penStyle, const RECT &rect);
    int SetLayerByMeasuredWidth(float minimum, float maximum, int layer, COLORREF color);

    // Clean-up and deletion.
    int CloseChains(float tolerance);
    int DeleteChainsByStraightness(BOOL deleteCurved, double threshold);
    int DeleteDuplicates();
    void DeleteNegativeAreaChains();
    int RemoveShortChains(int minimumLength, CChainList *out);
    void RemoveChains(const RemoveLinesCriteria &criteria);

    // Transforms of all lines (each line's bounds recomputed).
    void Offset(float dx, float dy);
    void OffsetAndScale(float dx, float dy, float sx, float sy);
    void FlipHorizontal(const RECT &rect);
    void FlipVertical(const RECT &rect);
    void SwapXY();
    // Every vertex where the map puts its position (a change of the
    // image's geometry: geometry/PositionMap.h); sets modified unless the
    // list is empty.
    void FollowImageMap(const CPositionMap &map);

    // --- IDs from notes and points (LineIds.cpp) ---
    // Each line takes the number of the first note, in list order, whose
    // rectangle meets its bounds and whose text begins with a number
    // ("%f"); notes without a number are passed over. Sets modified; TRUE.
    BOOL ApplyNotes(const class CNoteList &notes);
    // A closed line (tolerance 0) takes the ID of the first point, in list
    // order, inside it; without closedOnly an open line takes the ID of the
    // nearest point (the first of equals). A closed line without a point
    // inside keeps its ID. FALSE without points or lines; sets modified.
    BOOL LabelPolygonsWithPoints(const class CPtList &points, BOOL closedOnly);
    // --- end of IDs from notes and points ---

    // --- Lines in text blocks (ChainTextBlocks.cpp) ---
    // What a taking of the lines in text blocks leaves alone and tells.
    struct TextBlockTake {
        const std::vector<int> *keepLayers = nullptr; // lines of these layers stay (locked layers)
        int kept = 0;                                  // lines that stayed for their layer
        // Without crossing: receives, in out's order, the index each taken
        // line had in this list (for PutBackAt).
        std::vector<size_t> *takenFrom = nullptr;
    };
    // For every block meeting rect (every block for an empty rect):
    // MoveChainsInRect with the block's rectangle, taking the lines wholly
    // inside it, or with crossing the lines crossing it; with how, lines of
    // its keepLayers stay. Sets modified; the number of lines taken.
    int MoveChainsInTextBlocks(const RECT &rect, CChainList &out, const class CBoxList &blocks, BOOL crossing,
                               TextBlockTake *how = nullptr);
    // Every line of taken back into this list at the index it had when it
    // was taken (takenFrom as MoveChainsInTextBlocks filled it, one index a
    // line in taken's order), so that the list is as it was when nothing
    // else came or went meanwhile; beyond the end they go at the end. Sets
    // modified.
    void PutBackAt(CChainList &taken, const std::vector<size_t> &takenFrom);
    // ShrinkChainsToRectCentre for every block meeting rect (every block for
    // an empty rect); the number of blocks, modified set when it is not 0.
    int ShrinkChainsInBoxes(const RECT &rect, const class CBoxList &blocks);
    // --- end of lines in text blocks ---

    // --- End snapping and polygons (EndSnap.cpp, PolyganList.cpp) ---
    // Links every line end to the nearest foreign end (same ID, of an open
    // line) in the square window of side 2 x tolerance + 1 around it and
    // rebuilds the lines of layer (every line for kEveryLayer); lines of
    // other layers stay. FALSE with "Out of memory. Snap line failed." (the
    // list unchanged) when the table or the window cannot be had.
    BOOL SnapLineEnds(int tolerance, const RECT &workspace, int layer);
    // Joins an open line to the open line of the same ID and layer with an
    // end near one of its ends whose nearest end pair lies nearest within
    // tolerance, of those where the line turns by at most angleLimit degrees. Lines on
    // layers for which locked answers true are left as they are.
    void SnapLineEndsByDirection(int tolerance, float angleLimit, const std::function<bool(int)> &locked = {});
    // Moves the ends of other lines near a line's end onto that end.
    void MoveEndsToNeighbours(float tolerance);
    // Snaps the vertices of each closed line onto the later closed lines. TRUE.
    BOOL SnapPolygons(int distance);
    // One closed line in out from the lines of the list (which stays as it
    // is) when they snap together into one line with the tolerance.
    BOOL FormPolygon(int tolerance, CChain &out);
    // Called on the output list: the lines of source on the layer become
    // closed polygons here (CPolyganList); on success the rest of source
    // follows them and source is left empty. The gap tolerance must lie in
    // kMinGapTolerance .. kMaxGapTolerance. A failure (0) leaves both lists
    // as they were.
    int BuildPolygons(CChainList &source, int gapTolerance, BOOL keepShort, int layer);

    // --- Drawing (Zel/vector/ChainDraw.cpp) ---
    // Every line with CChain::Draw, IDs as decimals. TRUE.
    BOOL Draw(DrawContext &dc, DrawingView &view, BOOL ends, BOOL nodes, BOOL label) const;

private:
    float m_currentId = 0.0f;
    float m_legacyValue = 0.0f; // kept only for the archive
    int m_legacyFlag = 0;       // kept only for the archive
    int m_polygonsBuilt = 0;
    int m_pickRadius = 50;
    int m_currentWidth = 1;
    std::unique_ptr<FontSpec> m_idLabelFont;
    COLORREF m_idLabelColor = 0;
};

#endif
