// Hand-counted for the house counts: 5 public data members of the classes
// CChainList and CPtList (marked "public n"); nothing else here is one.
#ifndef HOUSE_COUNTS_LISTS_H
#define HOUSE_COUNTS_LISTS_H

#include <vector>

class CChainList : public CObject, public OwningList<CChain> {
public:
    float m_currentId = 0.0f;           // public 1
    std::vector<int> m_columnNames;     // public 2
    int CurrentWidth() const { return m_width; } // a method
    static int m_instances;             // public 3

    struct Nested {
        int m_notTheLists = 0;          // another class's
    };

private:
    int m_width = 1;

public:
    int m_visible = 1;                  // public 4

protected:
    int m_guarded = 0;
};

class CPtList : public CObject, public OwningList<PtItem> {
    int m_byDefaultPrivate = 0;

public:
    COLORREF m_color = 0;               // public 5
    void SetColor(COLORREF c) { m_color = c; }
};

struct CPtListLike {
    int m_public = 0;                   // another class's
};

#endif
