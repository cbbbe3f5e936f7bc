// Case changes of the ASCII letters only. Keywords, extensions and file
// signatures are compared this way, so that the result does not depend on
// the user's locale.
#ifndef PLATFORM_ASCIITEXT_H
#define PLATFORM_ASCIITEXT_H

#include <string>

inline std::string AsciiUpper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A null text is empty.
inline std::string AsciiUpper(const char *text)
{
    return AsciiUpper(std::string(text ? text : ""));
}

inline std::string AsciiLower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

#endif
