#include "formats/LineText.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/NumberText.h"
#include "platform/Workers.h"

namespace {

// Vertices per piece: enough to make a thread worth its start, few enough
// that a window of pieces stays a few megabytes of text.
const size_t kPieceVertices = 1 << 14;
// Pieces formatted at once, per thread.
const size_t kPiecesPerThread = 4;

struct Piece {
    size_t first = 0, end = 0; // lines [first, end)
    std::string text;
    bool ok = true;
    bool done = false; // formatted, under the window's lock
};

// Pieces [first, end) formatted on up to threads threads; each piece's text
// is written as soon as it and every piece before it are done, by whichever
// thread finished the last of them, so writing goes on while later pieces
// are formatted. False when a line could not be formatted: nothing after
// it is written.
bool FormatAndWrite(std::vector<Piece> &pieces, size_t first, size_t end, const std::vector<const CChain *> &lines,
                    const LineTextFormat &format, TextFileWriter &file, int threads)
{
    std::mutex lock;
    size_t nextToWrite = first;
    bool writing = false, failed = false;
    std::atomic<bool> stop{false};
    auto formatPiece = [&](int64_t k) {
        Piece &p = pieces[first + static_cast<size_t>(k)];
        if (!stop.load(std::memory_order_relaxed))
            for (size_t i = p.first; i < p.end && p.ok; i++)
                p.ok = format(*lines[i], i, p.text);
        std::unique_lock<std::mutex> held(lock);
        p.done = true;
        if (writing)
            return; // the thread writing now takes this piece in its turn
        writing = true;
        while (!failed && nextToWrite < end && pieces[nextToWrite].done) {
            Piece &q = pieces[nextToWrite];
            held.unlock();
            if (q.ok)
                file.Write(q.text);
            std::string().swap(q.text);
            held.lock();
            if (!q.ok) {
                failed = true;
                stop.store(true, std::memory_order_relaxed);
            }
            nextToWrite++;
        }
        writing = false;
    };
    const size_t n = end - first;
    if (n == 1 || threads == 1) {
        for (size_t k = 0; k < n; k++)
            formatPiece(static_cast<int64_t>(k));
    } else {
        ForEachPiece(static_cast<int64_t>(n), threads, formatPiece);
    }
    return !failed;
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
        pieces.push_back(std::move(p));
    }

    if (threads <= 0)
        threads = UsableCores();
    const size_t window = std::max<size_t>(kPiecesPerThread * static_cast<size_t>(threads), 1);
    for (size_t w = 0; w < pieces.size(); w += window) {
        const size_t n = std::min(window, pieces.size() - w);
        if (progress)
            for (size_t i = pieces[w].first; i < pieces[w + n - 1].end; i++)
                progress(i);
        if (!FormatAndWrite(pieces, w, w + n, lines, format, file, threads))
            return false;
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
