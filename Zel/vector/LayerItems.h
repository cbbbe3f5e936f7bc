// The per-layer and ID operations of the feature lists (lines, points,
// notes), written once over OwningList: numbering IDs, deleting or moving a layer's items, giving
// items a layer or a layer's colour, and keeping the items of hidden layers
// in a list of their own (the document holds a visible and a hidden list of
// each kind).
#ifndef ZEL_VECTOR_LAYERITEMS_H
#define ZEL_VECTOR_LAYERITEMS_H

#include <cstdint>

#include "platform/WinTypes.h"
#include "vector/Chain.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "platform/OwningList.h"
#include "vector/PtList.h"

// --- How each kind names its layer and colour ---
inline int LayerOf(const CChain &c) { return c.m_layer; }
inline int LayerOf(const PtItem &p) { return p.layer; }
inline int LayerOf(const CNote &n) { return n.m_layer; }
inline void SetLayerOf(CChain &c, int layer) { c.m_layer = layer; }
inline void SetLayerOf(PtItem &p, int layer) { p.layer = layer; }
inline void SetLayerOf(CNote &n, int layer) { n.m_layer = static_cast<int16_t>(layer); }
inline void SetColorOf(CChain &c, COLORREF color) { c.m_color = color; }
inline void SetColorOf(PtItem &p, COLORREF color) { p.color = color; }
inline float &IdOf(CChain &c) { return c.m_id; }
inline float &IdOf(PtItem &p) { return p.id; }

inline int ClampToIntRange(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}

// Gives the items (with onlyUnnumbered only those with ID 0) the IDs start,
// start + step, ... in list order, then numbered(item, id); the count. The
// run is counted in 64 bits so that it cannot overflow; IDs stop at the int
// range. Sets modified.
template <class T, class Numbered>
int RenumberItems(OwningList<T> &list, int start, int step, BOOL onlyUnnumbered, Numbered numbered)
{
    int64_t next = start;
    int count = 0;
    for (T *item : list) {
        if (onlyUnnumbered && IdOf(*item) != 0.0f)
            continue;
        const int id = ClampToIntRange(next);
        IdOf(*item) = static_cast<float>(id);
        numbered(*item, id);
        next += step;
        count++;
    }
    return count;
}

// ID = ID x scale + offset for every item; sets modified.
template <class T> void ConvertItemIds(OwningList<T> &list, float scale, float offset)
{
    for (T *item : list)
        IdOf(*item) = IdOf(*item) * scale + offset;
}

// The layer whose on flag and style an item follows. A line or point whose
// layer the table lacks follows the first layer (the table's fallback); a
// note then follows none and stays where it is.
inline const CLayer *GoverningLayer(CLayerList &layers, const CChain &c) { return layers.FindLayerById(c.m_layer); }
inline const CLayer *GoverningLayer(CLayerList &layers, const PtItem &p) { return layers.FindLayerById(p.layer); }
inline const CLayer *GoverningLayer(CLayerList &layers, const CNote &n)
{
    const CLayer *layer = layers.FindLayerById(n.m_layer);
    return layer && layer->m_id == n.m_layer ? layer : nullptr;
}

// Deletes the items on the layer; the number deleted. The modified flag is
// the caller's.
template <class T> int EraseLayerItems(OwningList<T> &list, int layer)
{
    return list.EraseIf([layer](const T *item) { return LayerOf(*item) == layer; });
}

// Deletes the items on the layer and sets the modified flag.
template <class T> void DeleteLayerItems(OwningList<T> &list, int layer)
{
    EraseLayerItems(list, layer);
}

// Moves the items on the layer, in order, to the tail of out.
template <class T> int MoveLayerItems(OwningList<T> &list, int layer, OwningList<T> &out)
{
    return list.MoveIf(out, [layer](const T *item) { return LayerOf(*item) == layer; });
}

// The items on the layer take the colour; sets modified.
template <class T> void SetLayerColorOf(OwningList<T> &list, int layer, COLORREF color)
{
    for (T *item : list)
        if (LayerOf(*item) == layer)
            SetColorOf(*item, color);
}

// Each item takes its layer's colour; without all, items of the current
// layer keep theirs. Sets modified.
template <class T> void ApplyLayerColorsTo(OwningList<T> &list, const CLayerList &layers, BOOL all)
{
    const int current = layers.GetCurrentLayerId();
    for (T *item : list) {
        if (!all && LayerOf(*item) == current)
            continue;
        SetColorOf(*item, layers.GetLayerColor(LayerOf(*item)));
    }
}

// The items for which inRect(item) holds, all of them for an empty rect,
// get assign(item); sets modified. Nothing on an empty list.
template <class T, class InRect, class Assign>
void SetLayerInRectOf(OwningList<T> &list, const RECT &rect, InRect inRect, Assign assign)
{
    if (list.IsEmpty())
        return;
    const bool all = IsRectEmpty(&rect) != FALSE;
    for (T *item : list)
        if (all || inRect(*item))
            assign(*item);
}

// The items of fromLayer get assign(item) (their new layer and colour);
// with copy they stay and copies made by makeCopy(item) (null when memory
// runs out, which ends the run) get it instead. Only the items present at
// the start are visited, so the copies at the tail are never copied again.
template <class T, class MakeCopy, class Assign>
void CopyLayerItems(OwningList<T> &list, int fromLayer, BOOL copy, MakeCopy makeCopy, Assign assign)
{
    if (!copy) {
        for (T *item : list)
            if (LayerOf(*item) == fromLayer)
                assign(*item);
        return;
    }
    const int count = list.GetCount();
    auto it = list.begin();
    for (int i = 0; i < count; i++, ++it) {
        if (LayerOf(**it) != fromLayer)
            continue;
        T *dup = makeCopy(**it);
        if (!dup)
            return;
        assign(*dup);
    }
}

// Items whose governing layer is off leave shown for the tail of hidden,
// then items of hidden whose layer is on go back to the tail of shown;
// restyle(item, layer) is called for every item with a governing layer on
// the way. Neither list's modified flag changes: hiding is no edit.
template <class T, class Restyle>
void ApplyLayerVisibilityTo(OwningList<T> &shown, OwningList<T> &hidden, CLayerList &layers, Restyle restyle)
{
    const auto pass = [&layers, &restyle](OwningList<T> &from, OwningList<T> &to, bool wantOn) {
        from.MoveIf(to, [&](T *item) {
            const CLayer *layer = GoverningLayer(layers, *item);
            if (!layer)
                return false;
            restyle(*item, *layer);
            return (layer->IsOn() != 0) == wantOn;
        });
    };
    pass(shown, hidden, false);
    pass(hidden, shown, true);
}

template <class T> void ApplyLayerVisibilityTo(OwningList<T> &shown, OwningList<T> &hidden, CLayerList &layers)
{
    ApplyLayerVisibilityTo(shown, hidden, layers, [](T &, const CLayer &) {});
}

#endif
