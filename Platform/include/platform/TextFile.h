// Text helpers: the program's text files are written with CR LF line ends
// and numbers in the C locale whatever the user's locale; readers accept LF
// and CR LF.
#ifndef PLATFORM_TEXTFILE_H
#define PLATFORM_TEXTFILE_H

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <cstdint>
#include <string>

#include "platform/SafeFile.h"

// printf-style formatting in the C locale.
std::string FormatC(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCv(const char *fmt, va_list ap);
// Appends value as "%.*f" of the C locale writes it, character for
// character, without the locale switch and the format parse: for writers
// of millions of coordinates.
void AppendFixed(std::string &out, double value, int decimals);

// Number parsing in the C locale. The whole text (surrounding blanks aside)
// must be a number; false otherwise and *out is left alone.
bool ParseDouble(const std::string &text, double *out);
bool ParseInt(const std::string &text, long *out);
// The integer a text begins with, as "%d" scans it: blanks skipped, an
// optional sign, digits, anything after them ignored. False (and *out left
// alone) for no digits or a number outside the 32-bit range.
bool ParseLeadingInt32(const std::string &text, int32_t *out);
// strtod in the C locale: parses a prefix, *end set past it.
double StrToDoubleC(const char *s, char **end);
// sscanf in the C locale.
int ScanC(const char *s, const char *fmt, ...) __attribute__((format(scanf, 2, 3)));

// Writes a text file line by line with CR LF ends, through a temporary file
// renamed into place on Close. A failure anywhere makes Close return false.
class TextFileWriter {
public:
    explicit TextFileWriter(const std::string &path);
    // Writes into a member of a file set; the set commits it, Close only
    // reports whether every write so far went through.
    explicit TextFileWriter(SafeFileWriter &member);
    bool IsOpen() const { return m_file->IsOpen(); }
    // Writes text and ends the line with CR LF.
    void WriteLine(const std::string &line);
    // printf-style, C locale; "\n" in the text is written as CR LF.
    void Printf(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    // Writes text as given, every "\n" becoming CR LF.
    void Write(const std::string &text);
    // The same, in two halves: MakeReady puts the line ends of a text in
    // shape on the caller's thread (several threads may each ready their
    // own), and WriteReady writes a readied text as it stands.
    static void MakeReady(std::string &text);
    void WriteReady(const std::string &text);
    bool Close();

private:
    std::unique_ptr<SafeFileWriter> m_own;
    SafeFileWriter *m_file;
    size_t m_sinceWriteback = 0; // bytes written since the last StartWriteback
};

// Reads lines from a text file, with or without CR before the LF; a UTF-8
// byte-order mark before the first line is no part of it.
class TextLineReader {
public:
    explicit TextLineReader(const std::string &path);
    ~TextLineReader();
    TextLineReader(const TextLineReader &) = delete;
    TextLineReader &operator=(const TextLineReader &) = delete;

    bool IsOpen() const { return m_fp != nullptr; }
    // The next line without its line end; false at the end of the file.
    bool ReadLine(std::string &line);
    long LineNumber() const { return m_lineNumber; }
    // Whether the line read last ended with a line break: a file cut inside
    // its last line ends without one.
    bool LineEnded() const { return m_lineEnded; }

private:
    FILE *m_fp = nullptr;
    long m_lineNumber = 0;
    bool m_lineEnded = false;
};

// Removes a trailing "\r\n" or "\n".
void StripLineEnd(std::string &line);

#endif
