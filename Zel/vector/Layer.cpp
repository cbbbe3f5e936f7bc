/*
 * Keeps the table of layers, finds them by name, id or current flag, and loads it from an archive
 * or a text file. The lookups are linear, go through the IndexOf methods and take the first match;
 * names compare without regard to ASCII case. The current layer is a flag on the layer and not an
 * index in the table, so SetCurrentLayer clears it everywhere before setting it. Assignment,
 * archive loading and the text reader build the new layers aside and swap them in, so a failure on
 * the way leaves the old table whole.
 */
#include "vector/Layer.h"

#include <climits>
#include <new>
#include <stdexcept>

#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "geometry/Geometry.h"

IMPLEMENT_SERIAL(CLayer, nullptr, 1)
IMPLEMENT_SERIAL(CLayerList, nullptr, 1)

namespace {

// A COLORREF holds red in its low byte, so the order is green, red, blue, yellow, magenta, cyan.
const COLORREF kPalette[6] = {0x00FF00, 0x0000FF, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};

char UpperAscii(char c)
{
    // Only a to z change, whatever the locale; other bytes are kept as they are.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string s)
{
    for (char &c : s)
        c = UpperAscii(c);
    return s;
}

bool Contains(const std::string &s, const char *part)
{
    return s.find(part) != std::string::npos;
}

} // namespace

COLORREF LayerPaletteColor(int id)
{
    // The remainder takes the sign of id: -1 gives -1, which would index before the palette, and
    // adding 6 makes it 5. Id 8 gives 2.
    int k = id % 6;
    if (k < 0)
        k += 6;
    return kPalette[k];
}

int ColorToName(COLORREF color, std::string &name)
{
    static const char *const kNames[8] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
    static const int kCodes[8] = {1, 2, 3, 5, 4, 6, 7, 8};
    // Channels of 50 or more set bits 1, 2 and 4 for red, green and blue. RGB(200, 100, 0) gives
    // 3, hence "yellow" and code 5. The returned code comes from its own table and is not the
    // index k.
    const int k = (GetRValue(color) >= 50 ? 1 : 0) | (GetGValue(color) >= 50 ? 2 : 0) |
                  (GetBValue(color) >= 50 ? 4 : 0);
    name = kNames[k];
    return kCodes[k];
}

bool LayerNamesEqual(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

// --- CLayer --------------------------------------------------------------------

void CLayer::SetOn(BOOL on)
{
    // Turning a layer off also drops its current flag, so the table may be left with no current
    // layer. Turning it on does not make it current.
    if (on)
        m_flags |= kOn;
    else
        m_flags &= ~(kOn | kCurrent);
}

void CLayer::SetCurrent(BOOL current)
{
    // Changes this layer alone; CLayerList::SetCurrentLayer clears the flag on the others and also
    // turns the layer on.
    if (current)
        m_flags |= kCurrent;
    else
        m_flags &= ~kCurrent;
}

void CLayer::SetLocked(BOOL locked)
{
    if (locked)
        m_flags |= kLocked;
    else
        m_flags &= ~kLocked;
}

BOOL CLayer::IsDefault() const
{
    // The name decides, not the id: a layer with id 0 and another name can be deleted.
    return m_name == "0";
}

// resolution counts pixels per document unit, so the width is first converted to that unit and
// then multiplied. A width of 0.5 inch in a centimetre document at 10 pixels per centimetre gives
// 0.5 / 0.3937 * 10 = 12.7, stored as 13.
void CLayer::SetWidthFromUnits(float resolution, float width, const std::string &widthUnit,
                               const std::string &docUnit)
{
    const float r = resolution <= 0.0f ? 1.0f : resolution;
    // Upper-cased so that the substring tests below accept spellings such as "cm" only when equal,
    // but "Centimeters" and "CENT" alike.
    const std::string u = UpperCase(widthUnit), d = UpperCase(docUnit);
    double pixels;
    if (u == d)
        pixels = width * r;
    else if (Contains(u, "CENT") && Contains(d, "INCH"))
        pixels = width * 0.3937 * r;
    else if (Contains(u, "INCH") && Contains(d, "CENT"))
        pixels = width / 0.3937 * r;
    else if (Contains(u, "MM") && Contains(d, "INCH"))
        pixels = width * 0.03937 * r;
    else if (Contains(u, "MM") && Contains(d, "CENT"))
        pixels = width * 0.1 * r;
    else
        pixels = width; // no common unit: taken as pixels
    const int w = RoundToInt(pixels);
    // A width that rounds to less than one pixel, zero and negative ones included, becomes 1.
    m_width = w < 1 ? 1 : w;
}

float CLayer::GetWidthInUnits(float resolution, const std::string &unitName) const
{
    // The unit name is matched with its case here. 30 pixels at a resolution of 10 give 3; for
    // other units the pixel count is returned as it is.
    if (Contains(unitName, "Cent") || Contains(unitName, "Inch")) {
        const float r = resolution <= 0.0f ? 1.0f : resolution;
        return static_cast<float>(m_width) / r;
    }
    return static_cast<float>(m_width);
}

// The reverse of GetWidthInUnits: 3 units at a resolution of 10 store 30 pixels. Rounding to whole
// pixels means that a value read back can differ slightly from the one entered.
void CLayer::SetWidthFromDisplayUnits(float resolution, float value, const std::string &unitName)
{
    float pixels = value;
    if (Contains(unitName, "Cent") || Contains(unitName, "Inch"))
        pixels = value * (resolution <= 0.0f ? 1.0f : resolution);
    const int w = RoundToInt(pixels);
    m_width = w < 1 ? 1 : w;
}

void CLayer::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        // The order of the fields is the archive format; the loading branch below must read them
        // in the same order.
        ar << static_cast<int32_t>(m_id) << static_cast<int32_t>(m_flags) << static_cast<int32_t>(m_width)
           << static_cast<int32_t>(m_hatch) << static_cast<int32_t>(m_style) << static_cast<int32_t>(m_color);
        ar.WriteString(m_name);
        return;
    }
    int32_t id, flags, width, hatch, style, color;
    // Read into locals first, so that a read that throws leaves this layer unchanged.
    ar >> id >> flags >> width >> hatch >> style >> color;
    std::string name = ar.ReadString();
    m_id = id;
    m_flags = flags;
    m_width = width;
    m_hatch = hatch;
    m_style = style;
    m_color = static_cast<COLORREF>(color);
    m_name.swap(name);
}

// --- CLayerList ------------------------------------------------------------------

void CLayerList::AddDefaultLayer(std::vector<std::unique_ptr<CLayer>> &layers)
{
    // What AddNewLayer gives an empty table, named "0" and made current.
    auto layer = std::make_unique<CLayer>();
    layer->m_id = 0;
    layer->m_color = LayerPaletteColor(0);
    layer->m_name = "0";
    layer->SetCurrent(TRUE);
    layers.push_back(std::move(layer));
}

CLayerList::CLayerList()
{
    // A new table already holds the current layer "0"; layers added later come after it.
    AddDefaultLayer(m_layers);
}

CLayerList::CLayerList(const CLayerList &other) : CObject()
{
    *this = other;
}

CLayerList &CLayerList::operator=(const CLayerList &other)
{
    if (&other == this)
        return *this;
    std::vector<std::unique_ptr<CLayer>> copy;
    copy.reserve(other.m_layers.size());
    for (const auto &l : other.m_layers)
        copy.push_back(std::make_unique<CLayer>(*l));
    // The old layers are destroyed on return, so pointers obtained from this table before the
    // assignment must not be used again.
    m_layers.swap(copy);
    return *this;
}

CLayer &CLayerList::GetAt(int index)
{
    if (index < 0 || index >= GetCount())
        throw std::out_of_range("layer index out of range");
    return *m_layers[static_cast<size_t>(index)];
}

const CLayer &CLayerList::GetAt(int index) const
{
    return const_cast<CLayerList *>(this)->GetAt(index);
}

int CLayerList::IndexOfName(const std::string &name) const
{
    for (size_t i = 0; i < m_layers.size(); i++)
        if (LayerNamesEqual(m_layers[i]->m_name, name))
            return static_cast<int>(i);
    return -1;
}

int CLayerList::IndexOfId(int id) const
{
    for (size_t i = 0; i < m_layers.size(); i++)
        if (m_layers[i]->m_id == id)
            return static_cast<int>(i);
    return -1;
}

int CLayerList::IndexOfCurrent() const
{
    for (size_t i = 0; i < m_layers.size(); i++)
        if (m_layers[i]->IsCurrent())
            return static_cast<int>(i);
    return -1;
}

void CLayerList::RemoveAll()
{
    m_layers.clear();
}

// The search starts at the number of layers, so gaps below it are not filled: ids 0, 1 and 3 give
// 4, not 2.
int CLayerList::GetNextFreeId() const
{
    // At most GetCount() ids are taken, so the search ends within
    // GetCount() + 1 candidates.
    for (int64_t i = static_cast<int64_t>(m_layers.size()); i < INT_MAX; i++) {
        bool used = false;
        for (const auto &l : m_layers)
            if (l->m_id == i) {
                used = true;
                break;
            }
        if (!used)
            return static_cast<int>(i);
    }
    return INT_MAX;
}

CLayer *CLayerList::AddNewLayer()
{
    try {
        auto layer = std::make_unique<CLayer>();
        // The id comes first because colour and name follow from it. Next to a lone layer 0 the
        // new one gets id 1, the second palette colour and the name "Layer1".
        layer->m_id = GetNextFreeId();
        layer->m_color = LayerPaletteColor(layer->m_id);
        layer->m_name = FormatC("Layer%d", layer->m_id);
        m_layers.push_back(std::move(layer));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    // The table keeps ownership. Adding more layers does not move this one, so the pointer holds
    // until the layer is deleted or the table replaced.
    return m_layers.back().get();
}

int CLayerList::GetOrAddLayerId(const std::string &name)
{
    const int i = IndexOfName(name);
    if (i >= 0)
        return m_layers[static_cast<size_t>(i)]->m_id;
    // The new layer's generated name is replaced by the requested one below, while its id and
    // colour stay.
    CLayer *layer = AddNewLayer();
    if (!layer)
        return 0;
    layer->m_name = name;
    return layer->m_id;
}

BOOL CLayerList::HasLayerName(const std::string &name) const
{
    return IndexOfName(name) >= 0;
}

int CLayerList::GetLayerIdByName(const std::string &name) const
{
    const int i = IndexOfName(name);
    // An unknown name gives 0, which is also a possible id; HasLayerName tells the two apart.
    return i >= 0 ? m_layers[static_cast<size_t>(i)]->m_id : 0;
}

CLayer *CLayerList::FindLayerByName(const std::string &name)
{
    const int i = IndexOfName(name);
    return i >= 0 ? m_layers[static_cast<size_t>(i)].get() : nullptr;
}

CLayer *CLayerList::FindLayerById(int id)
{
    if (m_layers.empty())
        return nullptr;
    const int i = IndexOfId(id);
    // An unknown id falls back to the first layer, so null means an empty table. FindLayerByName
    // has no such fallback.
    return m_layers[i >= 0 ? static_cast<size_t>(i) : 0].get();
}

COLORREF CLayerList::GetLayerColor(int id) const
{
    const int i = IndexOfId(id);
    return i >= 0 ? m_layers[static_cast<size_t>(i)]->m_color : 0x00FF00;
}

void CLayerList::GetLayerName(std::string &name, int id) const
{
    const int i = IndexOfId(id);
    // "Default" is only a text for an unknown id; no layer of that name need exist.
    name = i >= 0 ? m_layers[static_cast<size_t>(i)]->m_name : std::string("Default");
}

CLayer *CLayerList::GetCurrentLayer()
{
    // None is current after the current layer was turned off or SetCurrentLayer got an unknown
    // name; the result is then null.
    const int i = IndexOfCurrent();
    return i >= 0 ? m_layers[static_cast<size_t>(i)].get() : nullptr;
}

int CLayerList::GetCurrentLayerId() const
{
    const int i = IndexOfCurrent();
    return i >= 0 ? m_layers[static_cast<size_t>(i)]->m_id : 0;
}

BOOL CLayerList::GetCurrentLayerName(std::string &name) const
{
    const int i = IndexOfCurrent();
    if (i < 0)
        return FALSE;
    name = m_layers[static_cast<size_t>(i)]->m_name;
    return TRUE;
}

int CLayerList::GetLockedLayerIds(std::vector<int> &ids) const
{
    int n = 0;
    for (const auto &l : m_layers)
        if (l->IsLocked()) {
            // Appended to what ids already holds; the returned count covers only the ids added
            // here.
            ids.push_back(l->m_id);
            n++;
        }
    return n;
}

void CLayerList::SetCurrentLayer(const std::string &name)
{
    // Every current flag goes, so that exactly one layer (or none) is
    // current afterwards even in a table with repeated names.
    for (auto &l : m_layers)
        l->SetCurrent(FALSE);
    // An unknown name ends here with no current layer, since the flags are already cleared.
    const int i = IndexOfName(name);
    if (i >= 0) {
        CLayer &l = *m_layers[static_cast<size_t>(i)];
        l.SetCurrent(TRUE);
        // A current layer is kept on, to match SetOn, which drops the current flag when a layer
        // goes off.
        l.SetOn(TRUE);
    }
}

BOOL CLayerList::DeleteLayerByName(const std::string &name)
{
    for (size_t i = 0; i < m_layers.size(); i++) {
        const CLayer &l = *m_layers[i];
        // A protected match is passed over and the search goes on, so with repeated names a later
        // layer that is neither default nor current can still be deleted.
        if (LayerNamesEqual(l.m_name, name) && !l.IsDefault() && !l.IsCurrent()) {
            m_layers.erase(m_layers.begin() + static_cast<std::ptrdiff_t>(i));
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CLayerList::DeleteLayerById(int id)
{
    for (size_t i = 0; i < m_layers.size(); i++) {
        const CLayer &l = *m_layers[i];
        // The same protection as by name: layer "0" and the current layer stay, and FALSE is
        // returned when nothing else has this id.
        if (l.m_id == id && !l.IsDefault() && !l.IsCurrent()) {
            m_layers.erase(m_layers.begin() + static_cast<std::ptrdiff_t>(i));
            return TRUE;
        }
    }
    return FALSE;
}

void CLayerList::MakeIdsUnique()
{
    // The earliest layer with an id keeps it and later ones are renumbered: ids 0, 1, 1 become 0,
    // 1, 3.
    for (size_t i = 1; i < m_layers.size(); i++) {
        for (size_t j = 0; j < i; j++) {
            if (m_layers[j]->m_id == m_layers[i]->m_id) {
                // The new id is unused in the whole table, so one replacement is enough and the
                // inner loop can stop. The colour and name stay as they were.
                m_layers[i]->m_id = GetNextFreeId();
                break;
            }
        }
    }
}

void CLayerList::SetLayerColor(CLayer &layer, COLORREF color)
{
    layer.m_color = color;
}

void CLayerList::ReplaceWhiteColors()
{
    for (auto &l : m_layers) {
        const COLORREF c = l->m_color;
        // Near-white counts as white: all three channels must be 251 or more. A white layer with
        // id 7 gets palette entry 1.
        if (GetRValue(c) > 250 && GetGValue(c) > 250 && GetBValue(c) > 250)
            l->m_color = LayerPaletteColor(l->m_id);
    }
}

void CLayerList::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_layers.size());
        for (const auto &l : m_layers)
            l->Serialize(ar);
        return;
    }
    int32_t count;
    ar >> count;
    // Six int32 and at least the length byte of the name per layer.
    if (count > 0)
        ar.Require(static_cast<uint64_t>(count) * 25u);
    std::vector<std::unique_ptr<CLayer>> layers;
    for (int32_t i = 0; i < count; i++) {
        auto layer = std::make_unique<CLayer>();
        layer->Serialize(ar);
        layers.push_back(std::move(layer));
    }
    // A count of zero or less still yields a usable table, with layer "0" as the current one.
    if (layers.empty())
        AddDefaultLayer(layers);
    m_layers.swap(layers);
}

namespace {

bool IsSpaceC(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One whitespace-delimited word (as "%s" reads it) of at most maxLen
// characters, starting at *pos; false when there is none or it is longer.
bool ScanWord(const std::string &line, int *pos, size_t maxLen, std::string *word)
{
    size_t i = static_cast<size_t>(*pos);
    while (i < line.size() && IsSpaceC(line[i]))
        i++;
    const size_t start = i;
    while (i < line.size() && !IsSpaceC(line[i]) && line[i] != '\0')
        i++;
    // A word that is too long is refused, not cut, and *pos stays where it was.
    if (i == start || i - start > maxLen)
        return false;
    word->assign(line, start, i - start);
    *pos = static_cast<int>(i);
    return true;
}

// A "%d" field, parsed in 64 bits and refused when it does not fit.
bool ScanInt32(const std::string &line, int *pos, int *out)
{
    long v;
    int used = 0;
    // "%n" stores how many characters were read but does not count as a field, so success is 1.
    // *pos advances by that number only when the value fits.
    if (ScanC(line.c_str() + *pos, "%ld%n", &v, &used) != 1 || v < INT_MIN || v > INT_MAX)
        return false;
    *out = static_cast<int>(v);
    *pos += used;
    return true;
}

} // namespace

// Expects a header such as "Layers 2", then one line per layer: name, red, green, blue, width,
// unit. "roads 255 0 0 0.5 Inch" at a resolution of 10 in an "Inch" document gives a red layer 5
// pixels wide.
BOOL CLayerList::ReadLayerTextFile(const std::string &path, float resolution, const std::string &docUnit)
{
    TextLineReader in(path);
    if (!in.IsOpen()) {
        Ui().Message("Can not open file.");
        return FALSE;
    }
    std::string header;
    if (!in.ReadLine(header))
        return FALSE;
    header = UpperCase(header);
    if (!Contains(header, "LAYERS"))
        return FALSE;
    std::string word;
    int pos = 0, count = 0;
    // The first word is read only to step over it; the number after it limits the lines read
    // below.
    if (!ScanWord(header, &pos, 31, &word) || !ScanInt32(header, &pos, &count))
        return FALSE;

    // The new table is built aside and swapped in at the end.
    CLayerList table;
    std::string line;
    // A malformed line is skipped but still uses up one of the count: a header count of 3 with one
    // bad line adds two layers.
    for (int i = 0; i < count && in.ReadLine(line); i++) {
        std::string name, unit;
        int red, green, blue;
        float width;
        int p = 0;
        if (!ScanWord(line, &p, 63, &name) || !ScanInt32(line, &p, &red) || !ScanInt32(line, &p, &green) ||
            !ScanInt32(line, &p, &blue))
            continue;
        int used = 0;
        if (ScanC(line.c_str() + p, "%f%n", &width, &used) != 1)
            continue;
        p += used;
        if (!ScanWord(line, &p, 31, &unit))
            continue;
        // Supplies a free id; the generated name and colour are then overwritten from the line.
        CLayer *layer = table.AddNewLayer();
        if (!layer)
            break;
        layer->m_name = name;
        // Only the low byte of a channel counts: 256 becomes 0 and -1 becomes 255.
        layer->m_color = RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
        // On, but neither current nor locked; the current layer is the "0" that the new table
        // started with.
        layer->m_flags = CLayer::kOn;
        layer->m_hatch = 0;
        layer->m_style = 0;
        layer->SetWidthFromUnits(resolution, width, unit, docUnit);
    }
    // The old layers now belong to the local table and are destroyed with it on return.
    m_layers.swap(table.m_layers);
    return TRUE;
}
