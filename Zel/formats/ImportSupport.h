// What the readers of the text formats share: positions read from a file
// (doubles) put into the image through the import's mapping, and the
// progress bar that follows the reading through the file.
#ifndef ZEL_FORMATS_IMPORTSUPPORT_H
#define ZEL_FORMATS_IMPORTSUPPORT_H

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "formats/NumberText.h"
#include "georef/ExportMapping.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

// A file position in image pixels. Records and triangles map in double
// precision from the values as read (map coordinates such as eastings lose
// whole metres in single precision); the stored result is float. False
// when the triangulation has no triangle for the position.
bool MapImportPoint(const CExportMapping &mapping, double x, double y, float *outX, float *outY);

// The largest move that holding read positions in single precision made
// (the distance between a vertex as read and as stored), in the import's
// pixels, while a meter is alive on this thread: the
// readers that store positions note each one as they round it.
class CImportRounding {
public:
    CImportRounding();
    ~CImportRounding();
    CImportRounding(const CImportRounding &) = delete;
    CImportRounding &operator=(const CImportRounding &) = delete;
    // Whether any position was noted; the largest move then.
    bool Measured() const { return m_measured; }
    double Largest() const { return m_largest; }
    static void Note(double x, double y, float storedX, float storedY);

private:
    CImportRounding *m_outer;
    bool m_measured = false;
    double m_largest = 0.0;
};

// A float from a read value; values beyond the float range become
// infinities instead of undefined conversions.
float ImportFloat(double v);

// A number as "%lf" scans it (blanks first), *s moved past it; what the
// field held (formats/NumberText.h): infinities, NaN and numbers beyond
// single precision are refused, with their line, by every text reader.
NumberRead ScanImportNumber(const char **s, double *out);
// Numbers separated by commas ("a,b,c": blanks allowed before each number,
// not before a comma) or, without commas, by blanks: n of them into out.
// Number when all n were read; the first refused kind, or None.
NumberRead ScanImportNumbers(const char **s, bool commas, int n, double *out);
// Two numbers, "x,y" or "x y".
NumberRead ScanImportPair(const std::string &line, bool commas, double *x, double *y);
// Only blanks from s on.
bool RestIsBlank(const char *s);

// Whether the last line of a text file, which lacks its line end, is whole
// rather than cut inside, judged by the lines before it (Line() each one):
// it has as many fields (separated by blanks, tabs or commas outside
// double quotes, or the separators given) as the line before it, its
// quotes are closed, each of its numbers has the decimals and exponent
// digits of the number in its place before it where the two lines before
// agree on them (files written with fixed decimals), and where every line
// before had one length, it has it too. A cut a file ends with may still
// pass (a whole number or word cut to a shorter one): the readers that can
// tell more say so themselves.
class CLastLineCheck {
public:
    // The characters that separate fields outside quotes (a MID file's
    // delimiter alone, whose values hold blanks).
    explicit CLastLineCheck(std::string separators = " \t,") : m_separators(std::move(separators)) {}
    void Line(const std::string &line);
    bool Whole(const std::string &last) const;

private:
    std::string m_separators;
    std::string m_previous, m_beforePrevious;
    int64_t m_lines = 0;
    size_t m_length = 0;
    bool m_oneLength = true;
};

// What a reader left unread, kind by kind: "3 DIMENSION entities not
// read, 1 LEADER entity not read" for the noun "entity"/"entities"; "" when
// nothing was left.
std::string NotReadText(const std::map<std::string, long> &notRead, const char *one, const char *many);

// What one vector file may make the program build, charged as it is
// built: vertices one unit each, every line, point, note or placed block
// entity kFeatureUnits, and work that costs far more than the points it
// makes by what it costs (a span of a spline in a placed block). A drawing can describe far more than its bytes
// (an array of block references, circles of any size), so the readers
// that build more than they read stop once it is spent, with Reason(). The
// limit grows with the file, so that a large file of plain vertices, which
// pays for each one in bytes, is never refused.
class CImportBudget {
public:
    static constexpr int64_t kBaseUnits = 16000000;
    static constexpr int64_t kFeatureUnits = 32;
    // No vertex of a text file takes fewer bytes than this.
    static constexpr int64_t kBytesPerUnit = 4;

    explicit CImportBudget(uint64_t fileBytes = 0);
    // Charges the units; false, now and at every later charge, once the
    // budget is spent or the person (or the run's time budget) stopped
    // the reading.
    bool Charge(int64_t units);
    bool Feature() { return Charge(kFeatureUnits); }
    // Whether that many units more would still fit, charging nothing: for
    // a reader that builds a temporary it charges later as it keeps it.
    // False, and stopped, when they would not.
    bool Allows(int64_t units);
    // For a reader building a long temporary (a curve of many thousand
    // spans), now and then as it grows: whether the units it holds would
    // still fit, and the person (or the run's time budget) has not stopped
    // the reading, which it asks once in a while. False, and stopped, when
    // either is not so.
    bool Continues(int64_t units);
    bool Stopped() const { return m_stop != Stop::None; }
    int64_t Limit() const { return m_limit; }
    // Why the reading stopped, after "name: ".
    std::string Reason() const;

private:
    enum class Stop { None, Spent, Cancelled };
    int64_t m_limit;
    int64_t m_used = 0;
    int64_t m_nextCheck = 0;
    unsigned m_polls = 0;
    Stop m_stop = Stop::None;
};

// The length of a file in bytes; 0 when it cannot be told.
uint64_t ImportFileBytes(const std::string &path);

// A reader's message about a file: "LoadVector name: text", the name
// without its folder.
void ReportImport(const std::string &path, const std::string &text, MsgIcon icon = MsgIcon::Warning);
// A file no reader of this program takes for its own: "LoadVector name:
// this is not a vector file this program reads: " + why.
void ReportNotVectorFile(const std::string &path, const std::string &why);
// A file that exists but holds no byte is reported ("the file is empty.");
// true then: no format reads anything from it, and an import of nothing
// must not pass for a success.
bool ReportEmptyImport(const std::string &path);

// Range 0 to the file's length / 20; the readers report how far they got.
class CFileProgress {
public:
    explicit CFileProgress(const std::string &path);
    void Advance(uint64_t bytes);

private:
    CZelProgress m_bar;
    uint64_t m_done = 0;
    uint64_t m_divisor = 20;
};

// What a reader's list made for a feature: the lists give null only when
// memory runs out, and then the read ends as out of memory (the command
// that runs it reports so and keeps what the document had) rather than
// passing the feature over and reporting the file read.
template <class T> T *Made(T *item)
{
    if (!item)
        throw std::bad_alloc();
    return item;
}

#endif
