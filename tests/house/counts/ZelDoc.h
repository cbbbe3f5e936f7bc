// Hand-counted for the house counts: the document CZelDoc and its parts
// (the classes and structs of its data members, here CDocRaster, CDocSettings
// and CDocFigures) have 16 public functions and data members, the free
// functions beside them are 7 (2 in the headers it includes, doc_beside.h
// and the doc_further.h that one includes) and the makers of the operation
// their functions take 2: 25 in all (marked "public n"); and 3 friend
// declarations (marked "friend n"); nothing else here is either.
#ifndef HOUSE_COUNTS_ZELDOC_H
#define HOUSE_COUNTS_ZELDOC_H

#include <string>

#include "doc_beside.h"
#include "platform/WinTypes.h" // not among these files: not followed

// An operation the document's part takes, made by the functions of its
// names: those are the document's makers.
class CImageOperation {
public:
    static CImageOperation Turn(float angle);       // public 17
    static CImageOperation Negate() { return {}; } // public 18
    int Code() const { return m_code; }             // makes no operation
    CImageOperation &Again() { return *this; }      // nor does this
    int m_count = 0;

private:
    static CImageOperation Secret();
    int m_code = 0;
};

// Makers of a type no function of the document takes are not its makers.
struct CUnrelated {
    static CUnrelated Make();
};

template <class Part> class CDocEdit {
public:
    Part *operator->() const { return m_part; } // another class's
    Part *m_part = nullptr;
};

class CDocRaster {
public:
    int Width() const { return m_width; } // public 11
    int Apply(const CImageOperation &op); // public 16
    friend class CZelDoc;                 // friend 1

private:
    int m_width = 0;
};

class CDocSettings {
public:
    std::string m_path; // public 12

private:
    friend class CDocRaster; // friend 2
    void Load();
};

// A struct of plain values is a part too: its fields are surface.
struct CDocFigures {
    int width = 0;  // public 14
    int height = 0; // public 15
};

// Not a part: no member of the document is one.
class CDocHelper {
public:
    void NotAPart();
    int m_alsoNot = 0;
};

class CZelDoc {
public:
    CZelDoc();                                    // public 1
    virtual ~CZelDoc();                           // public 2
    CZelDoc(const CZelDoc &) = delete;            // public 3
    CZelDoc &operator=(const CZelDoc &) = delete; // public 4

    // An overload counts once more.
    int Export(const char *path);            // public 5
    int Export(const char *path, int flags); // public 6
    int Count() const { return m_count; }    // public 7
    template <class Change> int ChangeImage(Change &&change)
    {
        return change(m_count);
    } // public 8

    struct Nested {
        void NotTheDocuments();
    };
    int m_visible = 0; // public 13: a field is surface too

protected:
    void Hidden();

public:
    CDocEdit<int> EditCount(); // public 9
    // A bracket left open in a tag's line must not join it to the next.
    bool Bracketed() const { return m_count == '['; } // public 10

private:
    void AfterRead();
    friend class CDocSettings; // friend 3
    int m_count = 0;
    CDocRaster m_raster;
    CDocSettings m_settings;
    CDocFigures m_figures;
    CDocHelper *m_helper = nullptr;
};

// Defined out of the class: declared above already.
inline CDocEdit<int> CZelDoc::EditCount()
{
    return {};
}

// Free functions beside the parts: each counts once, however often it is
// declared.
int CountDocParts(const CZelDoc &doc);                              // public 19
int CountDocParts(const CZelDoc &doc);                              // the same one
inline bool IsDocPath(const char *path) { return path != nullptr; } // public 20
template <class Part> void MarkPart(Part &part) { part.Mark(); }    // public 21
inline void Each(int n) // public 23
{
    auto twice = [](int k) { return 2 * k; }; // a lambda declares nothing
    twice(n);
}
namespace doc {
int PartsOf(const CZelDoc &doc); // public 22
}

#endif
