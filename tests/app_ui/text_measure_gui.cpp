// The desktop's text measure: the application font's metrics, installed in
// place of the fixed cell that windowless runs use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "draw/ui/QtTextMeasure.h"

TEST(QtTextMeasure, MeasuresWithTheApplicationFontOnceInstalled)
{
    const CQtTextMeasure measure;
    const QFontMetrics metrics(QApplication::font());
    const TextSize size = measure.TextExtent("Import");
    EXPECT_EQ(size.width, metrics.horizontalAdvance("Import"));
    EXPECT_EQ(size.height, metrics.height());
    EXPECT_GT(measure.TextExtent("Import Vector").width, size.width);

    const CTextMeasure *before = SetTextMeasure(nullptr);
    InstallQtTextMeasure();
    EXPECT_EQ(TextMeasure().TextExtent("Import").width, size.width);
    SetTextMeasure(before);
}
