/*
 * Hands out one shared measure through a pointer that is kept but not owned, so an installed
 * measure must outlive its use.
 */
#include "draw/TextMeasure.h"

#include <cstdint>
#include <climits>

namespace {

const CTextMeasure *g_installed = nullptr;

} // namespace

TextSize CFixedTextMeasure::TextExtent(const std::string &text) const
{
    // The product is taken in 64 bits and capped, so a huge text cannot overflow int.
    const int64_t width = static_cast<int64_t>(text.size()) * m_cellWidth;
    TextSize size;
    size.width = static_cast<int>(width > INT_MAX ? INT_MAX : width);
    size.height = m_cellHeight;
    return size;
}

const CTextMeasure &TextMeasure()
{
    static const CFixedTextMeasure fixed;
    return g_installed ? *g_installed : fixed;
}

const CTextMeasure *SetTextMeasure(const CTextMeasure *measure)
{
    const CTextMeasure *previous = g_installed;
    g_installed = measure;
    return previous;
}
