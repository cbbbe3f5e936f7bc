// Layers: every line, point and note carries a layer id; the document's
// layer table says which layers are shown, which one is current (new data
// goes there), which are locked, and lends them width, style, hatch and
// colour. The table is stored in the project archive and in layer files.
//
// Layer names are compared without regard to letter case (ASCII).
#ifndef ZEL_VECTOR_LAYER_H
#define ZEL_VECTOR_LAYER_H

#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/WinTypes.h"

class CLayer : public CObject {
    DECLARE_SERIAL(CLayer)

public:
    enum Flags { kOn = 1, kCurrent = 2, kLocked = 4 };

    CLayer() = default;
    CLayer(const CLayer &) = default;
    CLayer &operator=(const CLayer &) = default;
    ~CLayer() override = default;

    int m_id = 0;
    int m_flags = kOn;
    int m_width = 1;  // line width in image pixels
    int m_hatch = 0;  // 0-5 the platform's hatch styles, 6 or more solid fill
    int m_style = 0;  // pen style of the layer's lines (0 solid)
    COLORREF m_color = 0x00FA00;
    std::string m_name = "No Title";

    int IsOn() const { return m_flags & kOn; }
    int IsCurrent() const { return m_flags & kCurrent; }
    int IsLocked() const { return m_flags & kLocked; }
    // FALSE clears the current bit too: a hidden layer is never current.
    void SetOn(BOOL on);
    void SetCurrent(BOOL current);
    void SetLocked(BOOL locked);
    // Named "0".
    BOOL IsDefault() const;

    // Width in pixels from a width in a physical unit (the text layer file):
    // resolution in pixels per document unit; unit names as "INCH", "CENT",
    // "MM" substrings, compared upper-cased.
    void SetWidthFromUnits(float resolution, float width, const std::string &widthUnit, const std::string &docUnit);
    // Width shown in the layer dialog: in document units for "Cent"/"Inch"
    // units, else in pixels.
    float GetWidthInUnits(float resolution, const std::string &unitName) const;
    void SetWidthFromDisplayUnits(float resolution, float value, const std::string &unitName);

    // Six int32 (id, flags, width, hatch, style, colour) and the name; no class tag.
    void Serialize(CArchive &ar) override;
};

// The colour a new layer with this id gets: green, red, blue, yellow,
// magenta, cyan by id modulo 6 (non-negative remainder).
COLORREF LayerPaletteColor(int id);

// Names a colour by the channels that are 50 or more: "black" 1, "red" 2,
// "green" 3, "blue" 4, "yellow" 5, "magenta" 6, "cyan" 7, "white" 8.
int ColorToName(COLORREF color, std::string &name);

// ASCII case-insensitive equality, as every layer name comparison uses.
bool LayerNamesEqual(const std::string &a, const std::string &b);

class CLayerList : public CObject {
    DECLARE_SERIAL(CLayerList)

public:
    // Holds only the default layer "0" (id 0, on and current, green).
    CLayerList();
    CLayerList(const CLayerList &other);
    CLayerList &operator=(const CLayerList &other);
    ~CLayerList() override = default;

    int GetCount() const { return static_cast<int>(m_layers.size()); }
    // Checked: std::out_of_range. Layer addresses stay valid until that
    // layer is removed or the table is reloaded.
    CLayer &GetAt(int index);
    const CLayer &GetAt(int index) const;

    // Empties the table (no default layer is added).
    void RemoveAll();
    // The smallest id that is at least the number of layers and unused.
    int GetNextFreeId() const;
    // Appends a layer with the next free id, its palette colour and the name
    // "Layer<id>"; sets the modified flag; null when memory runs out.
    CLayer *AddNewLayer();
    int GetOrAddLayerId(const std::string &name);
    BOOL HasLayerName(const std::string &name) const;
    // Id of the first layer with the name; 0 when none.
    int GetLayerIdByName(const std::string &name) const;
    // The first layer with the name; null when none has it (callers add it).
    CLayer *FindLayerByName(const std::string &name);
    // The first layer with the id; the first layer of the table when none
    // has it; null only for an empty table.
    CLayer *FindLayerById(int id);
    const CLayer *FindLayerById(int id) const { return const_cast<CLayerList *>(this)->FindLayerById(id); }
    // 0x00FF00 when no layer has the id.
    COLORREF GetLayerColor(int id) const;
    // "Default" when no layer has the id.
    void GetLayerName(std::string &name, int id) const;
    CLayer *GetCurrentLayer();
    int GetCurrentLayerId() const;
    BOOL GetCurrentLayerName(std::string &name) const;
    // Appends the ids of the locked layers in table order; returns how many.
    int GetLockedLayerIds(std::vector<int> &ids) const;
    // The layer bearing the current layer's name loses the current flag,
    // then the first layer with the name becomes current and visible.
    void SetCurrentLayer(const std::string &name);
    // Never removes the layer named "0" or the current layer.
    BOOL DeleteLayerByName(const std::string &name);
    BOOL DeleteLayerById(int id);
    // A layer repeating an earlier layer's id gets the next free id.
    void MakeIdsUnique();
    // Layers whose red, green and blue all exceed 250 get their palette colour.
    void ReplaceWhiteColors();
    // One of the table's layers takes the colour; sets modified.
    void SetLayerColor(CLayer &layer, COLORREF color);

    // int32 count, then the layer records. Loading replaces the table only
    // when the whole record was read; an empty record leaves the default
    // layer "0". The modified flag is 0 afterwards.
    void Serialize(CArchive &ar) override;
    // The text layer file: a first line with "LAYERS" and a count, then per
    // layer "name red green blue width unit". FALSE (table untouched) when
    // the file is not of this form; "Can not open file." when it cannot be
    // opened.
    BOOL ReadLayerTextFile(const std::string &path, float resolution, const std::string &docUnit);

private:
    int IndexOfName(const std::string &name) const;
    int IndexOfId(int id) const;
    int IndexOfCurrent() const;
    static void AddDefaultLayer(std::vector<std::unique_ptr<CLayer>> &layers);

    std::vector<std::unique_ptr<CLayer>> m_layers;
};

#endif
