/*
 * Opens the first loadable library from a list of candidate names, looks up functions in it, and
 * builds the path of a library next to the running program.
 */
#include "platform/SharedLibrary.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace platform {

CSharedLibrary::CSharedLibrary(std::initializer_list<const char *> names)
{
    std::string why;
    for (const char *name : names) {
        if (!name || !*name)
            continue;
        // Messages name the first usable candidate, even when a later one was loaded.
        if (m_name.empty())
            m_name = name;
        if ((m_handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
            return;
        if (why.empty())
            if (const char *text = dlerror())
                why = text;
    }
    std::fprintf(stderr, "zel: %s cannot be loaded: %s\n", m_name.c_str(),
                 why.empty() ? "no name given" : why.c_str());
}

void *CSharedLibrary::Symbol(const char *name)
{
    // The constructor has already reported the failed load.
    if (!m_handle)
        return nullptr;
    void *p = dlsym(m_handle, name);
    if (!p)
        std::fprintf(stderr, "zel: %s has no function %s\n", m_name.c_str(), name);
    return p;
}

std::string ProgramPath()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return std::string();
    // readlink writes no terminating zero, so the length must come from n.
    return std::string(self, static_cast<size_t>(n));
}

std::string LibraryBesideProgram(const std::string &programPath, const std::string &fileName)
{
    if (programPath.empty() || programPath[0] != '/' || fileName.empty() || fileName.find('/') != std::string::npos)
        return std::string();
    // The leading slash checked above guarantees a match: "/opt/app/zel" with "libx.so" gives
    // "/opt/app/libx.so".
    return programPath.substr(0, programPath.rfind('/') + 1) + fileName;
}

} // namespace platform
