// Zel: with arguments a windowless batch run on the core alone (no display
// and no Qt library needed), without arguments the desktop application,
// which lives in a library beside the program and is loaded only then.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// The desktop library sits in the program's own folder.
std::string DesktopLibraryPath()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = ".";
    if (n > 0) {
        self[n] = '\0';
        const std::string exe(self);
        const size_t slash = exe.rfind('/');
        if (slash != std::string::npos)
            dir = exe.substr(0, slash);
    }
    return dir + "/libzeldesktop.so";
}

int RunDesktop(int argc, char **argv)
{
    const std::string path = DesktopLibraryPath();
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
    if (argc > 1)
        return RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    return RunDesktop(argc, argv);
}
