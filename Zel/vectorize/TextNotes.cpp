#include "vectorize/TextNotes.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "platform/UiServices.h"
#include "raster/RasterImage.h"
#include "vectorize/CharRecog.h"

namespace {

// The gap that makes a word space, as shares of the string's tallest block
// and of its usual (lower median) gap between letters. Measured on type
// rendered at 20 to 64 points in eleven faces, sans and serif, regular and
// bold, and traced as the vectorizer traces it: letter gaps reach 0.47 of
// the height beside a narrow glyph and twice the usual gap, word gaps lie
// at 0.33 to 0.69 of the height; these values read four word spaces in
// five and no letter gap as one.
constexpr double kSpaceOfHeight = 0.35;
constexpr double kSpaceOfLetterGap = 2.0;
// A narrow glyph (a "1", an "I") stands in a cell about as wide as the
// others: of what its block lacks of the string's median width, this share
// on each side is cell, not gap.
constexpr double kNarrowCellShare = 0.25;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

std::vector<bool> WordSpacesBefore(const std::vector<const CBox *> &string)
{
    std::vector<bool> spaces(string.size(), false);
    if (string.size() < 2)
        return spaces;
    std::vector<double> widths;
    double height = 0;
    for (const CBox *b : string) {
        widths.push_back(static_cast<double>(b->m_rect.right - b->m_rect.left));
        height = std::max(height, static_cast<double>(b->m_rect.bottom - b->m_rect.top));
    }
    const double cell = Median(widths);
    const auto narrowness = [&](size_t i) { return std::max(0.0, cell - widths[i]) * kNarrowCellShare; };
    std::vector<double> gaps;
    for (size_t i = 1; i < string.size(); i++)
        gaps.push_back(static_cast<double>(string[i]->m_rect.left - string[i - 1]->m_rect.right) - narrowness(i - 1) -
                       narrowness(i));
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double letterGap = std::max(1.0, sorted[(sorted.size() - 1) / 2]);
    for (size_t i = 1; i < string.size(); i++) {
        const double gap = gaps[i - 1];
        spaces[i] = gap >= kSpaceOfHeight * height && gap >= kSpaceOfLetterGap * letterGap;
    }
    return spaces;
}

int RecognizeTextBlocks(const CRasterImage &image, const CThresholdSettings &thresholds, const CCharList &chars,
                        int layer, CBoxList &blocks, CNoteList &notes, const CTextNotesLines &lines,
                        CTextNotesTaken &taken)
{
    if (!image.pixels || image.width < 1 || image.height < 1) {
        // Nothing can be read: the blocks and their lines stay for a later try.
        Ui().Message("Image is needed for OCR training.", MsgIcon::Error);
        return notes.GetCount();
    }
    const auto read = [&](const CBox *b) {
        CChar sample;
        if (!sample.SampleFromImage(image, thresholds, b->m_rect, -1, chars.m_gridWidth, chars.m_gridHeight))
            return -1;
        return chars.Recognize(sample);
    };

    // Strings from their first blocks; the records never run in a ring.
    const std::vector<CBoxList::Record> records = blocks.GetRecords();
    std::vector<const CBox *> string;
    bool noMemory = false;
    for (size_t r = 0; r < records.size() && !noMemory; r++) {
        string.push_back(records[r].box);
        if (records[r].continued && r + 1 < records.size())
            continue;
        const std::vector<bool> spaces = WordSpacesBefore(string);
        CNote *note = nullptr;
        bool spaceDue = false;
        for (size_t i = 0; i < string.size(); i++) {
            spaceDue = spaceDue || spaces[i];
            const int code = read(string[i]);
            if (code == -1) {
                if (i == 0)
                    break; // a string that does not start with a known character gives no note
                continue;
            }
            if (!note) {
                note = notes.AddNote(string[i]->m_rect, std::string());
                if (!note) {
                    noMemory = true; // no further string is read
                    break;
                }
                note->m_layer = static_cast<int16_t>(layer);
                taken.notes.Add(note);
            } else {
                if (spaceDue)
                    note->m_text += ' ';
                UnionRect(&note->m_rect, &note->m_rect, &string[i]->m_rect);
            }
            note->m_text += static_cast<char>(code);
            spaceDue = false;
        }
        string.clear();
    }

    // The lines of the characters go with their blocks, but for those on
    // locked layers.
    CChainList::TextBlockTake how;
    how.keepLayers = &lines.lockedLayers;
    how.takenFrom = &taken.lineIndexes;
    lines.lines.MoveChainsInTextBlocks(lines.workspace, taken.lines, blocks, FALSE, &how);
    taken.linesKept += how.kept;
    taken.blocks.TakeAll(blocks);
    return notes.GetCount();
}

void PutBackTextNotes(CTextNotesTaken &taken, CNoteList &notes, CChainList &lines, CBoxList &blocks)
{
    if (!taken.notes.IsEmpty()) {
        const std::unordered_set<const CNote *> made(taken.notes.begin(), taken.notes.end());
        notes.EraseIf([&made](const CNote *note) { return made.count(note) != 0; });
        taken.notes.Clear();
    }
    if (!taken.lines.IsEmpty())
        lines.PutBackAt(taken.lines, taken.lineIndexes);
    taken.lineIndexes.clear();
    if (!taken.blocks.IsEmpty())
        blocks.TakeAll(taken.blocks);
    taken.linesKept = 0;
}
