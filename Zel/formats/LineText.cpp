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
const size_t kPiecesPerThread = 4;
// Bytes a vertex's text is expected to take at most, for a first guess of a
// piece's size (a longer text only grows its buffer).
const size_t kVertexBytes = 32;

struct Piece {
    size_t first = 0, end = 0; // lines [first, end)
    size_t vertices = 0;
    bool ok = true;
};

// Pieces [first, end) formatted side by side and written in order, each
// as soon as it and every piece before it are done, so writing goes on
// while later pieces are formatted. Piece first + k is formatted into
// texts[k % texts.size()]: at most texts.size() pieces of text are held at
// once, and the buffers keep their memory from piece to piece, so the
// pages of the text are not given back and taken again by every thread.
// False when a line could not be formatted: nothing after it is written.
bool FormatAndWrite(std::vector<Piece> &pieces, size_t first, size_t end, const std::vector<const CChain *> &lines,
                    const LineTextFormat &format, TextFileWriter &file, int threads, std::vector<std::string> &texts)
{
    const size_t window = texts.size();
    return RunInOrder(
        static_cast<int64_t>(end - first), threads, static_cast<int64_t>(window),
        [&](int64_t k) {
            Piece &p = pieces[first + static_cast<size_t>(k)];
            std::string &text = texts[static_cast<size_t>(k) % window];
            text.reserve(p.vertices * kVertexBytes);
            for (size_t i = p.first; i < p.end && p.ok; i++)
                p.ok = format(*lines[i], i, text);
            // Its line ends are looked at here, beside the other pieces,
            // not by the one thread that writes.
            TextFileWriter::MakeReady(text);
        },
        [&](int64_t k) {
            const Piece &p = pieces[first + static_cast<size_t>(k)];
            std::string &text = texts[static_cast<size_t>(k) % window];
            if (p.ok)
                file.WriteReady(text);
            text.clear();
            return p.ok;
        });
}

} // namespace

bool WriteLinesText(const CChainList &list, TextFileWriter &file, const LineTextFormat &format,
                    const std::function<void(size_t)> &progress, int threads)
{
    std::vector<const CChain *> lines;
    lines.reserve(static_cast<size_t>(std::max(list.GetCount(), 0)));
    for (const CChain *c : list)
        lines.push_back(c);

    // Pieces of consecutive lines of about kPieceVertices vertices: where
    // they end depends on the lines only, never on the threads.
    std::vector<Piece> pieces;
    for (size_t i = 0; i < lines.size();) {
        Piece p;
        p.first = i;
        size_t vertices = 0;
        while (i < lines.size() && (i == p.first || vertices < kPieceVertices))
            vertices += lines[i++]->Points().size() + 1;
        p.end = i;
        p.vertices = vertices;
        pieces.push_back(p);
    }

    threads = ThreadsFor(static_cast<int64_t>(pieces.size()), threads);
    const size_t window = std::max<size_t>(kPiecesPerThread * static_cast<size_t>(threads), 1);
    std::vector<std::string> texts(std::min(window, pieces.size()));
    if (!progress)
        return FormatAndWrite(pieces, 0, pieces.size(), lines, format, file, threads, texts);
    // The progress bar steps on this thread: a window of pieces at a time.
    for (size_t w = 0; w < pieces.size(); w += window) {
        const size_t n = std::min(window, pieces.size() - w);
        for (size_t i = pieces[w].first; i < pieces[w + n - 1].end; i++)
            progress(i);
        if (!FormatAndWrite(pieces, w, w + n, lines, format, file, threads, texts))
            return false;
    }
    return true;
}

void AppendVertexLine(std::string &out, double x, double y, int decimals)
{
    char text[2 * kFixedChars + 3];
    char *end = FormatFixed(text, x, decimals);
    *end++ = ',';
    end = FormatFixed(end, y, decimals);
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
