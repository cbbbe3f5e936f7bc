// The files a run reads as its data are no target of its outputs.
#ifndef PLATFORM_RUNINPUTS_H
#define PLATFORM_RUNINPUTS_H

#include <memory>
#include <string>
#include <vector>

#include "platform/SafeFile.h"

// The files a run reads as its data (a script's LoadVector file) are no
// target of its outputs: while a ScopedRunInputs lives on this thread,
// GuardRunInput guards the file as "an input file" (ScopedWriteProtection)
// until the outermost one (the whole run: a batch run's image with its
// export, not only its script) ends. Without one it does nothing.
class ScopedRunInputs {
public:
    ScopedRunInputs();
    ~ScopedRunInputs();
    ScopedRunInputs(const ScopedRunInputs &) = delete;
    ScopedRunInputs &operator=(const ScopedRunInputs &) = delete;

private:
    friend void GuardRunInput(const std::string &path);
    ScopedRunInputs *m_outer;
    std::vector<std::unique_ptr<ScopedWriteProtection>> m_guards;
};
void GuardRunInput(const std::string &path);

#endif
