// Hand-counted for the house counts: class CZelDoc has 10 public methods
// (marked "public n"); nothing else here is one.
#ifndef HOUSE_COUNTS_ZELDOC_H
#define HOUSE_COUNTS_ZELDOC_H

template <class Part> class CDocEdit {
public:
    Part *operator->() const { return m_part; } // another class's
    Part *m_part = nullptr;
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
    int m_visible = 0; // a field, not a method

protected:
    void Hidden();

public:
    CDocEdit<int> EditCount(); // public 9
    // A bracket left open in a tag's line must not join it to the next.
    bool Bracketed() const { return m_count == '['; } // public 10

private:
    void AfterRead();
    int m_count = 0;
};

// Defined out of the class: declared above already.
inline CDocEdit<int> CZelDoc::EditCount()
{
    return {};
}

#endif
