// Hand-counted for the house counts: the document CZelDoc and its parts
// (the classes and structs of its data members, here CDocRaster, CDocSettings
// and CDocFigures) have 15 public functions and data members (marked
// "public n") and 3 friend
// declarations (marked "friend n"); nothing else here is either.
#ifndef HOUSE_COUNTS_ZELDOC_H
#define HOUSE_COUNTS_ZELDOC_H

#include <string>

template <class Part> class CDocEdit {
public:
    Part *operator->() const { return m_part; } // another class's
    Part *m_part = nullptr;
};

class CDocRaster {
public:
    int Width() const { return m_width; } // public 11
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

#endif
