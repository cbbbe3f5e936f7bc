// The text of many lines formatted on every core the process may use, in
// pieces of consecutive lines, and written in the list's order: the file
// gets the same bytes as formatting the lines one after another gives.
#ifndef ZEL_FORMATS_LINETEXT_H
#define ZEL_FORMATS_LINETEXT_H

#include <cstddef>
#include <functional>
#include <string>

#include "platform/TextFile.h"
#include "vector/ChainList.h"

// format(line, index, out) appends the text of the list's line number index
// to out, with CR LF line ends; it runs on several threads at once, so it
// may only read shared data. When it returns false nothing more is written
// and the call returns false. progress(index), when given, is called on the
// calling thread for every line, in order, before its text is written.
// threads caps the threads used (0: every core the process may use); the
// bytes written are the same for any number.
using LineTextFormat = std::function<bool(const CChain &line, size_t index, std::string &out)>;
bool WriteLinesText(const CChainList &list, TextFileWriter &file, const LineTextFormat &format,
                    const std::function<void(size_t)> &progress = nullptr, int threads = 0);

// Appends "x,y" of a vertex with decimals decimals ("%.*f"), then CR LF.
void AppendVertexLine(std::string &out, double x, double y, int decimals);
// Appends "%d" of value, then CR LF.
void AppendIntLine(std::string &out, int value);

#endif
