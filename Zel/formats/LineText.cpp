#include "formats/LineText.h"

#include <algorithm>
#include <vector>

#include "platform/NumberText.h"
#include "platform/Workers.h"

namespace {

// Vertices per piece: enough to make a thread worth its start, few enough
// that a window of pieces stays a few megabytes of text.
const size_t kPieceVertices = 1 << 14;
// Pieces formatted at once, per thread.
const size_t kPiecesPerThread = 2;

struct Piece {
    size_t first = 0, end = 0; // lines [first, end)
    std::string text;
    bool ok = true;
};

} // namespace

bool WriteLinesText(const CChainList &list, TextFileWriter &file, const LineTextFormat &format,
                    const std::function<void(size_t)> &progress)
{
    std::vector<const CChain *> lines;
    lines.reserve(static_cast<size_t>(std::max(list.GetCount(), 0)));
    for (const CChain *c : list)
        lines.push_back(c);

    // Pieces of consecutive lines of about kPieceVertices vertices.
    std::vector<Piece> pieces;
    for (size_t i = 0; i < lines.size();) {
        Piece p;
        p.first = i;
        size_t vertices = 0;
        while (i < lines.size() && (i == p.first || vertices < kPieceVertices))
            vertices += lines[i++]->Points().size() + 1;
        p.end = i;
        pieces.push_back(std::move(p));
    }

    const int threads = UsableCores();
    const size_t window = std::max<size_t>(kPiecesPerThread * static_cast<size_t>(threads), 1);
    for (size_t w = 0; w < pieces.size(); w += window) {
        const size_t n = std::min(window, pieces.size() - w);
        if (progress)
            for (size_t i = pieces[w].first; i < pieces[w + n - 1].end; i++)
                progress(i);
        auto formatPiece = [&](int64_t k) {
            Piece &p = pieces[w + static_cast<size_t>(k)];
            for (size_t i = p.first; i < p.end && p.ok; i++)
                p.ok = format(*lines[i], i, p.text);
        };
        if (n == 1)
            formatPiece(0);
        else
            ForEachPiece(static_cast<int64_t>(n), threads, formatPiece);
        for (size_t k = w; k < w + n; k++) {
            Piece &p = pieces[k];
            if (!p.ok)
                return false;
            file.Write(p.text);
            std::string().swap(p.text);
        }
    }
    return true;
}

void AppendVertexLine(std::string &out, double x, double y)
{
    char text[2 * kFixedChars + 3];
    char *end = FormatFixed(text, x, 6);
    *end++ = ',';
    end = FormatFixed(end, y, 6);
    *end++ = '\r';
    *end++ = '\n';
    out.append(text, end);
}

void AppendIntLine(std::string &out, int value)
{
    char text[14];
    char *end = FormatInt(text, value);
    *end++ = '\r';
    *end++ = '\n';
    out.append(text, end);
}
