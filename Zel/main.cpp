// Zel: with arguments a windowless batch run on the core alone (no display
// and no Qt library needed), without arguments the desktop application,
// which lives in a library beside the program and is loaded only then.
#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/AllocatorPolicy.h"
#include "platform/SharedLibrary.h"

namespace {

bool HasDisplay()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

int RunDesktop(int argc, char **argv)
{
    if (!HasDisplay()) {
        std::fprintf(stderr, "zel: the desktop application needs a display, and none is set (DISPLAY or "
                             "WAYLAND_DISPLAY).\nTo vectorize without one, run in batch: zel -i scan.tif -o "
                             "lines.gen [-b | -c] [-l run.log]\n");
        return 1;
    }
    // Only the program's own folder: a library from the working folder
    // would run whatever code its writer put there.
    const std::string path = platform::LibraryBesideProgram(platform::ProgramPath(), "libzeldesktop.so");
    if (path.empty()) {
        std::fprintf(stderr, "zel: cannot find the desktop application: the program's own folder is unknown "
                             "(/proc/self/exe cannot be read).\n");
        return 1;
    }
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "zel: the desktop application cannot be loaded: %s\n", dlerror());
        return 1;
    }
    using Entry = int (*)(int, char **);
    const Entry run = reinterpret_cast<Entry>(dlsym(library, "ZelRunDesktop"));
    if (!run) {
        std::fprintf(stderr, "zel: %s is not the desktop application of this program\n", path.c_str());
        return 1;
    }
    return run(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    // A write beyond the file-size limit fails with its error, so the save
    // reports it and removes its temporary file, instead of killing the run.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::KeepFreedMemoryForReuse();
    if (argc > 1)
        return RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    return RunDesktop(argc, argv);
}
