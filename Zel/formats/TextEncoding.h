// Attribute text of other programs' files comes in the file's own code
// page: a shapefile's .cpg file or the language byte of its table, a MIF
// file's Charset clause. The program holds every value as UTF-8; these
// name the file's encoding as the conversion library knows it and convert.
#ifndef ZEL_FORMATS_TEXTENCODING_H
#define ZEL_FORMATS_TEXTENCODING_H

#include <string>

// The encoding a shapefile table declares: shapelib's code page text, the
// .cpg content ("UTF-8", "1252", "88591", "ANSI 1251", "ISO-8859-5") or
// "LDID/n" from the language byte. A table that declares nothing is read as
// ISO-8859-1, as the shapefile programs do.
std::string DbfEncodingName(const char *codePage);

// The encoding of a MIF Charset name ("WindowsLatin1", "WindowsCyrillic",
// "ISO8859_5", "CodePage437", "UTF-8", "Neutral"); "" for Neutral and
// names not known, whose bytes are taken as they stand.
std::string MifEncodingName(const std::string &charset);

// The text as UTF-8. Text that does not convert (an unknown encoding, a
// byte the encoding lacks) keeps its valid UTF-8 as it is and reads its
// other bytes as ISO-8859-1, so that no value is lost.
std::string TextToUtf8(const std::string &text, const std::string &encoding);

// The UTF-8 text in the encoding; false (out untouched) when a character
// has no place in it.
bool Utf8ToText(const std::string &utf8, const std::string &encoding, std::string *out);

bool IsAscii(const std::string &text);

#endif
