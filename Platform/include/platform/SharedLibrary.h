// A shared library opened the first time the program needs it, so that a
// run which never needs it never maps it: a batch run that reads a PNG and
// writes a GEN file loads neither the TIFF codecs nor the shapefile library.
#ifndef PLATFORM_SHAREDLIBRARY_H
#define PLATFORM_SHAREDLIBRARY_H

#include <initializer_list>
#include <string>

namespace platform {

class CSharedLibrary {
public:
    // Tries the names in turn. A library that cannot be opened is
    // reported once on stderr (a missing package, not a bad file).
    explicit CSharedLibrary(std::initializer_list<const char *> names);
    // The library stays mapped for the rest of the process: its functions
    // may be held anywhere, and libraries such as libtiff keep registries.
    ~CSharedLibrary() = default;
    CSharedLibrary(const CSharedLibrary &) = delete;
    CSharedLibrary &operator=(const CSharedLibrary &) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // The first name tried.
    const std::string &Name() const { return m_name; }

    // Points fn at the library's function of that name; false (and fn
    // null, with a message on stderr) when the library is not open or
    // lacks it.
    template <class Fn> bool Take(Fn &fn, const char *name)
    {
        fn = reinterpret_cast<Fn>(Symbol(name));
        return fn != nullptr;
    }

private:
    void *Symbol(const char *name);

    void *m_handle = nullptr;
    std::string m_name;
};

// The program's own file, absolute; "" when the system does not say.
std::string ProgramPath();
// A library of the program's own is found beside the program and nowhere
// else: never in the working folder, whose contents anyone who can write
// there chooses. "" when the program's folder is unknown (programPath not
// absolute).
std::string LibraryBesideProgram(const std::string &programPath, const std::string &fileName);

} // namespace platform

// A library's function table: LIST(X) names each function once, and
//   struct CApi { LIST(ZEL_LIBRARY_POINTER) };
// holds a pointer per function, typed by the library's own header.
#define ZEL_LIBRARY_POINTER(f) decltype(&::f) f = nullptr;

// Fills such a table from a CSharedLibrary opened with the given names; the
// table comes back all null unless every function was found.
#define ZEL_LIBRARY_TAKE(f) zelLibraryOk = zelLibrary.Take(zelApi.f, #f) && zelLibraryOk;
#define ZEL_LOAD_LIBRARY(Api, LIST, ...)                                                                       \
    [] {                                                                                                       \
        static platform::CSharedLibrary zelLibrary{__VA_ARGS__};                                               \
        Api zelApi;                                                                                            \
        bool zelLibraryOk = zelLibrary.IsOpen();                                                               \
        if (zelLibraryOk) {                                                                                    \
            LIST(ZEL_LIBRARY_TAKE)                                                                             \
        }                                                                                                      \
        return zelLibraryOk ? zelApi : Api{};                                                                  \
    }()

// Defines the table Api of LIST and const Api &Accessor(), which opens the
// library (soname) at its first call.
#define ZEL_SHARED_LIBRARY(Api, Accessor, LIST, soname)                                                        \
    struct Api {                                                                                               \
        LIST(ZEL_LIBRARY_POINTER)                                                                              \
    };                                                                                                         \
    const Api &Accessor()                                                                                      \
    {                                                                                                          \
        static const Api library = ZEL_LOAD_LIBRARY(Api, LIST, soname);                                        \
        return library;                                                                                        \
    }

#endif
