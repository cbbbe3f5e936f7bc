/*
 * Backs the field dialogs: a constructor registers members as fields, and the base class moves
 * their values out to texts and back. Each field keeps an untyped pointer, so its kind alone
 * decides how the member is read and written. TakeTexts parses and checks all texts in a first
 * pass and stores them in a second, and the button functions run a dialog's own hook only once
 * that has succeeded. The backup class is separate: it holds a second line list that must be
 * filled by Take before either restore has an effect.
 */
#include "vector/LineParamDlgModels.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/UiServices.h"
#include "vector/ChainList.h"

namespace {

// Lets spaces and tabs follow a number but nothing else: "12 " is read as 12, while "12 m" is
// refused.
bool OnlyBlanks(const char *end)
{
    while (*end == ' ' || *end == '\t')
        end++;
    return *end == 0;
}

bool ParseLong(const std::string &text, long long *value)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // An empty text leaves end at begin, since no digit was consumed.
    if (end == begin || errno == ERANGE || !OnlyBlanks(end))
        return false;
    *value = v;
    return true;
}

// Overflow in strtod comes back as an infinity, so the finite test refuses "1e999" as well as a
// typed "inf" or "nan". The limit then keeps the value inside the type it will be stored in.
bool ParseReal(const std::string &text, double *value, double limit)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v) || std::fabs(v) > limit || !OnlyBlanks(end))
        return false;
    *value = v;
    return true;
}

// The range prompt as the dialogs have always worded it.
std::string RangePrompt(const DlgField &f)
{
    // Nine significant digits keep the ends short: 1e-9 and 1000 print as "1e-09" and "1000".
    char text[128];
    if (f.kind == DlgFieldKind::Float || f.kind == DlgFieldKind::Double)
        std::snprintf(text, sizeof text, "Please enter a number between %.*g and %.*g.", 9, f.low, 9, f.high);
    else
        std::snprintf(text, sizeof text, "Please enter an integer between %lld and %lld.",
                      static_cast<long long>(f.low), static_cast<long long>(f.high));
    return text;
}

// The digits are significant ones, not decimals. FieldText asks for 7 on a float, so 0.1f shows as
// "0.1" and not as "0.100000001".
std::string FormatReal(double v, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

// One parsed text, ready to be stored.
struct ReadValue {
    // Wide enough for both int and unsigned, so range tests happen before any narrowing.
    long long integer = 0;
    double real = 0.0;
};

} // namespace

// --- The field list --------------------------------------------------------------------

DlgField &CLineDlgModel::Add(DlgFieldKind kind, int control, std::string label, void *value)
{
    // Nothing checks the pointer against the kind: it must point to the member type that FieldText
    // and TakeTexts cast to, and stay valid as long as the model. The returned reference lasts
    // only until the next Add, because the vector may then move its fields, so callers use it at
    // once.
    DlgField f;
    f.kind = kind;
    f.control = control;
    f.label = std::move(label);
    f.value = value;
    m_fields.push_back(std::move(f));
    return m_fields.back();
}

// Both ends are allowed values; TakeTexts refuses only what lies outside them.
DlgField &CLineDlgModel::AddRanged(DlgFieldKind kind, int control, std::string label, void *value, double low,
                                   double high)
{
    DlgField &f = Add(kind, control, std::move(label), value);
    f.ranged = true;
    f.low = low;
    f.high = high;
    return f;
}

DlgField &CLineDlgModel::AddRadio(int control, std::vector<std::string> choices, int *value)
{
    DlgField &f = Add(DlgFieldKind::Radio, control, "", value);
    f.choices = std::move(choices);
    return f;
}

// The first field with that number wins; -1 means no field has it.
int CLineDlgModel::IndexOfControl(int control) const
{
    for (size_t i = 0; i < m_fields.size(); i++)
        if (m_fields[i].control == control)
            return static_cast<int>(i);
    return -1;
}

// An index past the last field gives an empty text. The casts rely on the kind that was passed to
// Add.
std::string CLineDlgModel::FieldText(size_t index) const
{
    if (index >= m_fields.size())
        return {};
    const DlgField &f = m_fields[index];
    switch (f.kind) {
    case DlgFieldKind::Int:
    case DlgFieldKind::Radio:
        return std::to_string(*static_cast<const int *>(f.value));
    case DlgFieldKind::UInt:
        return std::to_string(*static_cast<const unsigned *>(f.value));
    case DlgFieldKind::Float:
        return FormatReal(*static_cast<const float *>(f.value), 7);
    case DlgFieldKind::Double:
        return FormatReal(*static_cast<const double *>(f.value), 15);
    case DlgFieldKind::Check:
        return *static_cast<const BOOL *>(f.value) ? "1" : "0";
    case DlgFieldKind::Static:
    case DlgFieldKind::Text:
        return *static_cast<const std::string *>(f.value);
    }
    return {};
}

std::vector<std::string> CLineDlgModel::Texts() const
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < m_fields.size(); i++)
        texts.push_back(FieldText(i));
    return texts;
}

// Expects one text per field in field order, static ones included, although theirs are ignored. A
// wrong number of texts returns false without a message and with no refused field.
bool CLineDlgModel::TakeTexts(const std::vector<std::string> &texts)
{
    m_refused = -1;
    if (texts.size() != m_fields.size())
        return false;
    std::vector<ReadValue> values(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); i++) {
        const DlgField &f = m_fields[i];
        ReadValue &v = values[i];
        std::string prompt;
        bool ok = true;
        switch (f.kind) {
        case DlgFieldKind::Int:
            // The test runs on the wide value: "3000000000" is refused here, yet accepted for an
            // unsigned field, which goes up to 4294967295.
            if (!ParseLong(texts[i], &v.integer) || v.integer < INT_MIN || v.integer > INT_MAX) {
                prompt = "Please enter an integer.";
                ok = false;
            }
            break;
        case DlgFieldKind::UInt:
            if (!ParseLong(texts[i], &v.integer) || v.integer < 0 || v.integer > UINT_MAX) {
                prompt = "Please enter a positive integer.";
                ok = false;
            }
            break;
        case DlgFieldKind::Float:
        case DlgFieldKind::Double:
            // 3.4e38 lies just under the largest float, so the later cast cannot overflow.
            if (!ParseReal(texts[i], &v.real, f.kind == DlgFieldKind::Float ? 3.4e38 : 1.7e308)) {
                prompt = "Please enter a number.";
                ok = false;
            }
            break;
        case DlgFieldKind::Check:
        case DlgFieldKind::Radio:
            // An unreadable tick or choice is not refused; it counts as unticked or as no choice.
            if (!ParseLong(texts[i], &v.integer))
                v.integer = f.kind == DlgFieldKind::Radio ? -1 : 0;
            break;
        case DlgFieldKind::Static:
        case DlgFieldKind::Text:
            break;
        }
        // A text that failed to parse keeps its own prompt and skips the range test.
        if (ok && f.ranged) {
            const bool real = f.kind == DlgFieldKind::Float || f.kind == DlgFieldKind::Double;
            // A float member holds the value as a float: the range is
            // tested on what would be stored.
            const double x = f.kind == DlgFieldKind::Float ? static_cast<float>(v.real)
                             : real                         ? v.real
                                                            : static_cast<double>(v.integer);
            // The ends are rounded to float as well. With a low end of 1e-9, typing "1e-9" stores
            // a float slightly below the double 1e-9, and a comparison with the unrounded end
            // would refuse it.
            if (x < (f.kind == DlgFieldKind::Float ? static_cast<float>(f.low) : f.low) ||
                x > (f.kind == DlgFieldKind::Float ? static_cast<float>(f.high) : f.high)) {
                prompt = RangePrompt(f);
                ok = false;
            }
        }
        if (!ok) {
            // Reading stops at the first refused field, so a single message appears.
            m_refused = static_cast<int>(i);
            Ui().Message(prompt, MsgIcon::Warning);
            return false;
        }
    }
    // From here on nothing can be refused, so the members change together.
    for (size_t i = 0; i < m_fields.size(); i++) {
        const DlgField &f = m_fields[i];
        const ReadValue &v = values[i];
        switch (f.kind) {
        case DlgFieldKind::Int:
        case DlgFieldKind::Radio:
            *static_cast<int *>(f.value) = static_cast<int>(v.integer);
            break;
        case DlgFieldKind::UInt:
            *static_cast<unsigned *>(f.value) = static_cast<unsigned>(v.integer);
            break;
        case DlgFieldKind::Float:
            *static_cast<float *>(f.value) = static_cast<float>(v.real);
            break;
        case DlgFieldKind::Double:
            *static_cast<double *>(f.value) = v.real;
            break;
        case DlgFieldKind::Check:
            // A disabled box reads as it stands; the models keep those off.
            *static_cast<BOOL *>(f.value) = v.integer != 0 ? TRUE : FALSE;
            break;
        case DlgFieldKind::Text:
            *static_cast<std::string *>(f.value) = texts[i];
            break;
        case DlgFieldKind::Static:
            break;
        }
    }
    // Runs with all members stored and before Apply or Ok, so a dialog can adjust its values as a
    // set.
    AfterRead();
    return true;
}

// A dialog without Apply ignores the press and does not read the texts.
void CLineDlgModel::PressApply(const std::vector<std::string> &texts)
{
    if (m_hasApply && TakeTexts(texts))
        Apply();
}

// Ok is not called when reading fails; either false keeps the dialog open.
bool CLineDlgModel::PressOk(const std::vector<std::string> &texts)
{
    return TakeTexts(texts) && Ok();
}

// --- The backup of the lines -----------------------------------------------------------

CLinesBackup::CLinesBackup(CChainList &lines) : m_lines(lines), m_copy(new CChainList) {}

CLinesBackup::~CLinesBackup()
{
    delete m_copy;
}

// The earlier copy is dropped first, so a failed Take leaves no backup at all, not the previous
// one.
bool CLinesBackup::Take()
{
    m_copy->DeleteAll();
    m_taken = false;
    // Kept beside the copy so that RestoreFlags can write it back once the lines are in place.
    m_polygonsBuilt = m_lines.PolygonsBuilt();
    bool ok;
    try {
        ok = m_copy->CopyFrom(m_lines) != FALSE;
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    // A copy that missed lines would give back fewer than were there.
    if (!ok || m_copy->GetCount() != m_lines.GetCount()) {
        m_copy->DeleteAll();
        return false;
    }
    m_taken = true;
    return true;
}

void CLinesBackup::RestoreFlags()
{
    m_lines.SetPolygonsBuilt(m_polygonsBuilt);
}

void CLinesBackup::RestoreByMoving()
{
    // Without this test an untaken backup would empty the document.
    if (!m_taken)
        return;
    m_lines.DeleteAll();
    m_lines.TakeAll(*m_copy);
    m_copy->DeleteAll();
    m_taken = false;
    RestoreFlags();
}

// The backup stays taken, so this can be repeated. A failed copy returns before the flag is
// written back.
bool CLinesBackup::RestoreByCopying()
{
    if (!m_taken)
        return false;
    // CopyFrom leaves the target alone when the source is empty.
    if (m_copy->IsEmpty())
        m_lines.DeleteAll();
    else if (!m_lines.CopyFrom(*m_copy))
        return false;
    RestoreFlags();
    return true;
}

void CLinesBackup::Discard()
{
    m_copy->DeleteAll();
    m_taken = false;
}

// --- The dialogs that collect values ---------------------------------------------------

CIDRangeDlg::CIDRangeDlg() : CLineDlgModel(155, "ID Range Dialog")
{
    Add(DlgFieldKind::Int, 138, "Starting ID:", &m_start);
    Add(DlgFieldKind::Int, 139, "Increment Value:", &m_increment);
    Add(DlgFieldKind::Check, 239, "Assign IDs to unlabeled items only", &m_unlabeledOnly);
}

CConvertIDDlg::CConvertIDDlg() : CLineDlgModel(218, "Convert Line and Point IDs")
{
    Add(DlgFieldKind::Float, 388, "Scale:", &m_scale).group = "New ID = Old ID * Scale + Offset";
    Add(DlgFieldKind::Float, 389, "Offset:", &m_offset);
    Add(DlgFieldKind::Check, 200, "Lines", &m_lines);
    Add(DlgFieldKind::Check, 201, "Points", &m_points);
}

CDelChainsDlg::CDelChainsDlg() : CLineDlgModel(123, "Delete Lines In ID Range")
{
    m_corner = true;
    Add(DlgFieldKind::Int, 129, "From", &m_from).group = "ID Range";
    Add(DlgFieldKind::Int, 130, "To", &m_to);
}

CContourDlg::CContourDlg(long lineCount) : CLineDlgModel(126, "Enter Contour Values")
{
    m_corner = true;
    // A negative count leaves the static text empty.
    if (lineCount >= 0)
        m_count = std::to_string(lineCount);
    Add(DlgFieldKind::Static, 137, "Total # of selected lines:", &m_count);
    Add(DlgFieldKind::Float, 138, "Starting Value:", &m_start);
    Add(DlgFieldKind::Float, 139, "Increment Value:", &m_increment);
}

CLineType::CLineType(bool paperMode) : CLineDlgModel(179, "Define Line Types")
{
    if (paperMode)
        m_unit = "Centimeter";
    AddRadio(318, {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"}, &m_style).group = "Line Style";
    // The low end excludes zero, so the member's default of 0 is refused until a thickness is
    // given.
    AddRanged(DlgFieldKind::Float, 345, "", &m_thickness, 1e-9, 1000).group = "Line Thickness";
    Add(DlgFieldKind::Static, 363, "Unit:", &m_unit);
}

CFillHatch::CFillHatch() : CLineDlgModel(180, "Fill Hatch")
{
    AddRadio(321, {"Horizontal", "Vertical", "Forward Diagonal", "Back Diagonal", "Cross", "DiagCross", "Solid"},
             &m_hatch);
}

CRegoupDlg::CRegoupDlg(float linkDistance) : CLineDlgModel(224, "Regroup Text Blocks "), m_distance(linkDistance)
{
    // The member already holds the caller's distance, so the first Texts call shows it.
    AddRanged(DlgFieldKind::Float, 167, "Maximum Distance Between Text Blocks To Be Grouped:", &m_distance, 0, 1e9);
    Add(DlgFieldKind::Check, 412, "Regroup Single Blocks Only", &m_singleOnly);
}

CTraceSmoothDlg::CTraceSmoothDlg(double threshold) : CLineDlgModel(188, "Auto Tracing Parameters"),
                                                     m_threshold(threshold)
{
    AddRanged(DlgFieldKind::Double, 347, "", &m_threshold, 0, 1000).group = "Smoothing Threshold (in pixels)";
}
