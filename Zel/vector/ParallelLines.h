// Work on each line of a list shared between the cores the process may use.
#ifndef ZEL_VECTOR_PARALLELLINES_H
#define ZEL_VECTOR_PARALLELLINES_H

#include <functional>

#include "vector/ChainList.h"

// Calls work(line) once for every line of the list, on several threads at
// once: each call may change only its own line and read shared data, so the
// result does not depend on the number of threads.
void ForEachLine(CChainList &list, const std::function<void(CChain &)> &work);

#endif
