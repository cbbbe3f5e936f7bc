#include "draw/ui/QtTextMeasure.h"

#include <QApplication>
#include <QFontMetrics>
#include <QString>

TextSize CQtTextMeasure::TextExtent(const std::string &text) const
{
    // The application's font is the one the main window and its views
    // inherit; without an application object the fixed cell measures.
    if (!QApplication::instance())
        return CFixedTextMeasure().TextExtent(text);
    const QFontMetrics metrics(QApplication::font());
    TextSize size;
    size.width = metrics.horizontalAdvance(QString::fromStdString(text));
    size.height = metrics.height();
    return size;
}

void InstallQtTextMeasure()
{
    static const CQtTextMeasure measure;
    SetTextMeasure(&measure);
}
