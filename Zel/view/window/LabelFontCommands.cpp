#include "view/window/LabelFontCommands.h"

#include <cstdlib>
#include <functional>
#include <memory>

#include <QFont>

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

CLabelFontChooser *g_chooser = nullptr;

// The stored font record takes what the drawing font says; the fields it
// does not know (underline, character set, ...) stay as they were, so a
// record from an older project keeps them.
void StoreFont(std::unique_ptr<LogFontRecord> &record, const FontSpec &spec)
{
    if (!record)
        record = std::make_unique<LogFontRecord>();
    record->TakeFontSpec(spec);
}

// Where one font command finds its list's font and colour, keeps the
// choice, and which overlay shows the result.
struct LabelFontTarget {
    std::function<bool(const CZelDoc &)> exists;
    std::function<CLabelFontChoice(CZelDoc &, const CZelView &)> current;
    std::function<void(CZelDoc &, const CLabelFontChoice &)> keep;
    std::function<bool(const DisplayOptions &)> shown;
};

void RegisterLabelFontCommand(CZelView &view, int id, LabelFontTarget target)
{
    CZelView *v = &view;
    view.Commands().On(
        id,
        [v, target]() {
            CZelDoc *doc = v->GetDocument();
            CLabelFontChooser *chooser = GetLabelFontChooser();
            if (!doc || !chooser)
                return;
            CLabelFontChoice choice = target.current(*doc, *v);
            if (!chooser->ChooseLabelFont(choice))
                return;
            target.keep(*doc, choice);
            if (target.shown(v->Options()))
                v->Invalidate();
        },
        [v, target](CCmdUI &ui) { ui.Enable(v->GetDocument() && target.exists(*v->GetDocument())); });
}

} // namespace

CLabelFontChooser *GetLabelFontChooser()
{
    return g_chooser;
}

CLabelFontChooser *SetLabelFontChooser(CLabelFontChooser *chooser)
{
    CLabelFontChooser *previous = g_chooser;
    g_chooser = chooser;
    return previous;
}

QFont QFontOfSpec(const FontSpec &spec)
{
    QFont font(QString::fromStdString(spec.face));
    // In points, as font choosers show sizes.
    font.setPointSizeF((spec.height > 0 ? spec.height : 12) * 72.0 / 96.0);
    font.setWeight(static_cast<QFont::Weight>(spec.weight > 0 && spec.weight <= 1000 ? spec.weight : 400));
    font.setItalic(spec.italic);
    return font;
}

FontSpec FontSpecOfQFont(const QFont &font)
{
    FontSpec spec;
    if (!font.family().isEmpty())
        spec.face = font.family().toStdString();
    if (font.pixelSize() > 0)
        spec.height = font.pixelSize();
    else if (font.pointSizeF() > 0)
        spec.height = qRound(font.pointSizeF() * 96.0 / 72.0);
    spec.weight = font.weight();
    spec.italic = font.italic();
    return spec;
}

void RegisterLabelFontCommands(CZelView &view)
{
    RegisterLabelFontCommand(
        view, ID_VIEW_FONT_LINE_IDS,
        {[](const CZelDoc &doc) { return !doc.Vectors().Lines().IsEmpty(); },
         [](CZelDoc &doc, const CZelView &) {
             const CChainList &lines = doc.Vectors().Lines();
             return CLabelFontChoice{lines.IdLabelFont() ? *lines.IdLabelFont() : FontSpec(), lines.IdLabelColor()};
         },
         [](CZelDoc &doc, const CLabelFontChoice &choice) {
             doc.Vectors().EditLines(DocEditCount::NotCounted)->SetIdLabelFont(choice.font, choice.colour);
         },
         [](const DisplayOptions &o) { return o.lineIds != 0; }});
    // The point and note fonts are saved with the project: a new choice
    // marks the list changed so that closing offers to keep it.
    RegisterLabelFontCommand(
        view, ID_VIEW_FONT_POINT_IDS,
        {[](const CZelDoc &doc) { return !doc.Vectors().Points().IsEmpty(); },
         [](CZelDoc &doc, const CZelView &) {
             return CLabelFontChoice{doc.Vectors().Points().GetLabelFontSpec(), doc.Vectors().Points().LabelColor()};
         },
         [](CZelDoc &doc, const CLabelFontChoice &choice) {
             const auto points = doc.Vectors().EditPoints(DocEditCount::NotCounted);
             StoreFont(points->m_labelFont, choice.font);
             points->SetLabelColor(choice.colour);
         },
         [](const DisplayOptions &o) { return o.pointIds != 0; }});
    RegisterLabelFontCommand(
        view, ID_VIEW_FONT_NOTES,
        {[](const CZelDoc &doc) { return !doc.Vectors().Notes().IsEmpty(); },
         [](CZelDoc &doc, const CZelView &v) {
             const auto notes = doc.Vectors().EditNotes(DocEditCount::NotCounted);
             // The chooser always opens on a font: without one yet, the
             // view's own.
             if (!notes->m_font)
                 StoreFont(notes->m_font, FontSpecOfQFont(v.font()));
             return CLabelFontChoice{notes->m_font->ToFontSpec(), notes->m_color};
         },
         [](CZelDoc &doc, const CLabelFontChoice &choice) {
             const auto notes = doc.Vectors().EditNotes(DocEditCount::NotCounted);
             StoreFont(notes->m_font, choice.font);
             notes->m_color = choice.colour;
         },
         [](const DisplayOptions &o) { return o.notes != 0; }});
}
