/*
 * Pins down the byte format of CArchive and checks that it reads back what it writes. Most tests
 * store into an empty archive, compare the buffer with bytes written out by hand, then load from
 * those bytes. Classes and objects draw their indexes from one counter in the order they are
 * written, so the order of calls decides the expected tags. Damaged input must raise
 * CArchiveException and leave no object behind. The last test is separate and compares
 * CFingerprint, fed in pieces, with the hash of the whole buffer.
 */
#include <gtest/gtest.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <vector>

#include "platform/Archive.h"
#include "platform/SavedState.h"

namespace {

// Takes ints so that a variable, such as the count in listOf, can stand in the braces; a list of
// uint8_t would reject it as narrowing. Only the low 8 bits are kept.
std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

// The offset must not exceed the buffer's size; callers pass the size less the number of bytes
// they expect.
std::vector<uint8_t> Tail(const std::vector<uint8_t> &buf, size_t from)
{
    return std::vector<uint8_t>(buf.begin() + from, buf.end());
}

// Two small serializable classes for the object protocol.
class CSample : public CObject {
    DECLARE_SERIAL(CSample)
public:
    int32_t value = 0;
    // Constructions less destructions over all tests in the program, used to prove that failed
    // loads free their objects.
    static int live;
    CSample() { live++; }
    ~CSample() override { live--; }
    void Serialize(CArchive &ar) override
    {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
};
int CSample::live = 0;
// The name and the schema number 1 are part of the stored bytes, so changing either breaks the
// expected buffers below.
IMPLEMENT_SERIAL(CSample, nullptr, 1)

class COther : public CObject {
    DECLARE_SERIAL(COther)
public:
    // Stores no data, so a COther takes up nothing but its tag in the buffer.
    void Serialize(CArchive &) override {}
};
IMPLEMENT_SERIAL(COther, nullptr, 1)

// An owning list as the model lists write themselves: a count, then the objects.
struct SampleList {
    std::vector<std::unique_ptr<CSample>> items;
    void Store(CArchive &ar) const
    {
        ar.WriteCount(static_cast<uint32_t>(items.size()));
        for (const auto &s : items)
            ar.WriteObject(s.get());
    }
    void Load(CArchive &ar)
    {
        // An object takes at least a two-byte tag, so a count that could not fit in the remaining
        // bytes is refused before any item is read.
        uint32_t n = ar.ReadCount(2);
        // ReadOwned refuses null, a back-reference and other classes, so no object can end up with
        // two owners in the list.
        for (uint32_t i = 0; i < n; i++)
            items.push_back(ar.ReadOwned<CSample>());
    }
};

} // namespace

// Two bytes hold counts up to 0xFFFE. 0xFFFF is the escape, followed by 32 bits, so the count
// 0xFFFF itself needs the long form; 70000 is 0x00011170, stored low byte first.
TEST(Archive, CountForms)
{
    struct Case {
        uint32_t count;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, Bytes({0, 0})},
        {0xFFFE, Bytes({0xFE, 0xFF})},
        {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        {70000, Bytes({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case &c : cases) {
        CArchive out;
        out.WriteCount(c.count);
        EXPECT_EQ(out.GetBuffer(), c.bytes) << c.count;
        std::vector<uint8_t> withRoom = c.bytes;
        // The reader refuses a count larger than the bytes left, so one filler byte is added for
        // each item counted.
        withRoom.resize(withRoom.size() + c.count, 0);
        CArchive in(withRoom);
        EXPECT_EQ(in.ReadCount(), c.count);
    }
}

// One length byte serves up to 254, then 0xFF and 16 bits up to 0xFFFD. A length of 0xFFFE would
// read as the wide-character marker FF FE FF, so it already takes the 32-bit form.
TEST(Archive, StringForms)
{
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {0, Bytes({0})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case &c : cases) {
        std::string s(c.length, 'x');
        // A different last character shows a string cut short or shifted; the empty string has no
        // last character to set.
        if (c.length)
            s[c.length - 1] = 'y';
        CArchive out;
        out << s;
        const auto &buf = out.GetBuffer();
        // Must stop the test on failure, because the next check builds iterators from the prefix
        // size.
        ASSERT_EQ(buf.size(), c.prefix.size() + c.length);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + c.prefix.size()), c.prefix) << c.length;
        CArchive in(buf);
        std::string back;
        in >> back;
        EXPECT_EQ(back, s);
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

TEST(Archive, PrimitivesAreLittleEndian)
{
    CArchive out;
    // The casts fix the width written for each value, and the stream holds no type marks, so the
    // reader must use the same types in the same order. 98765433 is 0x05E30A79 and 55556 is
    // 0xD904.
    out << static_cast<int32_t>(98765433) << static_cast<uint16_t>(55556) << 1.5f << -2.25
        << static_cast<int16_t>(-1) << static_cast<uint8_t>(7);
    const auto &b = out.GetBuffer();
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 6), Bytes({0x79, 0x0A, 0xE3, 0x05, 0x04, 0xD9}));
    CArchive in(b);
    int32_t i;
    uint16_t w;
    float f;
    double d;
    int16_t s;
    uint8_t c;
    in >> i >> w >> f >> d >> s >> c;
    EXPECT_EQ(i, 98765433);
    EXPECT_EQ(w, 55556);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(c, 7);
}

TEST(Archive, TwoObjectsOfOneClass)
{
    CSample a, b;
    a.value = 5;
    b.value = 6;
    CArchive out;
    out.WriteObject(&a);
    out.WriteObject(&b);
    out.WriteObject(&a);      // back-reference to object index 2
    out.WriteObject(nullptr); // null tag
    const std::vector<uint8_t> expected = Bytes({
        0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00, 'C', 'S', 'a', 'm', 'p', 'l', 'e', // new class, schema 1, name
        5, 0, 0, 0,                                                           // first object (index 2)
        0x01, 0x80,                                                           // class index 1
        6, 0, 0, 0,                                                           // second object (index 3)
        0x02, 0x00,                                                           // back-reference to index 2
        0x00, 0x00,                                                           // null
    });
    EXPECT_EQ(out.GetBuffer(), expected);

    CArchive in(expected);
    std::unique_ptr<CObject> ra(in.ReadObject(RUNTIME_CLASS(CSample)));
    std::unique_ptr<CObject> rb(in.ReadObject(RUNTIME_CLASS(CSample)));
    // A back-reference returns the object already made, which ra owns; wrapping it in a second
    // unique_ptr would delete it twice.
    CObject *again = in.ReadObject(RUNTIME_CLASS(CSample));
    EXPECT_EQ(again, ra.get());
    EXPECT_EQ(in.ReadObject(RUNTIME_CLASS(CSample)), nullptr);
    EXPECT_EQ(static_cast<CSample *>(ra.get())->value, 5);
    EXPECT_EQ(static_cast<CSample *>(rb.get())->value, 6);
}

TEST(Archive, LargeIndexesUseTheEscape)
{
    // Index 1 is the class; objects take 2 .. n+1. Index 0x7FFF and above
    // are written as 0x7FFF followed by a 32-bit index.
    const int n = 0x7FFF;
    SampleList list;
    for (int i = 0; i < n; i++) {
        list.items.push_back(std::make_unique<CSample>());
        list.items.back()->value = i;
    }
    CArchive out;
    list.Store(out);
    out.WriteObject(list.items[0].get());     // index 2: short form
    out.WriteObject(list.items[n - 2].get()); // index 0x7FFF: escaped
    out.WriteObject(list.items[n - 1].get()); // index 0x8000: escaped
    const auto &buf = out.GetBuffer();
    // The tail is one short tag of 2 bytes and two escaped ones of 6 bytes each, 14 in all.
    EXPECT_EQ(Tail(buf, buf.size() - 14),
              Bytes({0x02, 0x00, 0xFF, 0x7F, 0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0x00, 0x80, 0, 0}));

    CArchive in(buf);
    SampleList back;
    back.Load(in);
    ASSERT_EQ(back.items.size(), static_cast<size_t>(n));
    EXPECT_EQ(back.items[n - 1]->value, n - 1);
    // These reads return pointers to objects the list already owns, so they are compared and not
    // kept.
    EXPECT_EQ(in.ReadObject(RUNTIME_CLASS(CSample)), back.items[0].get());
    EXPECT_EQ(in.ReadObject(RUNTIME_CLASS(CSample)), back.items[n - 2].get());
    EXPECT_EQ(in.ReadObject(RUNTIME_CLASS(CSample)), back.items[n - 1].get());
}

TEST(Archive, BigClassIndexEscape)
{
    // Push the index counter past 0x7FFF with objects of one class, then
    // write the first object of a second class twice.
    SampleList list;
    for (int i = 0; i < 0x7FFF; i++)
        list.items.push_back(std::make_unique<CSample>());
    COther o1, o2;
    CArchive out;
    list.Store(out);
    out.WriteObject(&o1); // new class COther at index 0x8001, object 0x8002
    out.WriteObject(&o2); // class reference through the escape
    const auto &buf = out.GetBuffer();
    // In the escaped form the class mark is the top bit of the 32-bit index: 0x80000000 with
    // 0x8001 gives the bytes 01 80 00 80. The object itself adds nothing after them.
    EXPECT_EQ(Tail(buf, buf.size() - 6), Bytes({0xFF, 0x7F, 0x01, 0x80, 0x00, 0x80}));
    CArchive in(buf);
    SampleList back;
    back.Load(in);
    std::unique_ptr<CObject> r1(in.ReadObject(RUNTIME_CLASS(COther)));
    std::unique_ptr<CObject> r2(in.ReadObject(RUNTIME_CLASS(COther)));
    EXPECT_NE(r1, nullptr);
    EXPECT_NE(r2, nullptr);
    EXPECT_NE(r1.get(), r2.get());
}

TEST(Archive, MalformedInputRaisesTheArchiveError)
{
    // A new-class tag, schema 1, the name length 7 and the name; the object's own data would
    // follow.
    const std::vector<uint8_t> header = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00, 'C', 'S', 'a', 'm', 'p', 'l', 'e'});
    // Puts the two-byte count before the items; the high byte is fixed at 0, so the count must
    // stay below 256.
    auto listOf = [&](std::vector<uint8_t> body, int count) {
        std::vector<uint8_t> v = Bytes({count, 0});
        v.insert(v.end(), body.begin(), body.end());
        return v;
    };
    std::vector<uint8_t> oneSample = header;
    oneSample.insert(oneSample.end(), {1, 0, 0, 0});

    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        CArchiveException::Cause cause;
    };
    std::vector<uint8_t> withNull = oneSample;
    withNull.insert(withNull.end(), {0, 0});
    std::vector<uint8_t> withBackRef = oneSample;
    // Tag 2 points back to the first object, since its class took index 1.
    withBackRef.insert(withBackRef.end(), {2, 0});
    std::vector<uint8_t> wrongSchema = header;
    // Byte 2 is the low byte of the schema number, which now differs from the 1 that CSample
    // declares.
    wrongSchema[2] = 2;
    wrongSchema.insert(wrongSchema.end(), {1, 0, 0, 0});
    std::vector<uint8_t> unknown = Bytes({0xFF, 0xFF, 1, 0, 4, 0, 'C', 'B', 'a', 'd', 0, 0, 0, 0});
    // COther is a registered class, so the name is found and the refusal must come from the type
    // the list asks for.
    std::vector<uint8_t> otherClass = Bytes({0xFF, 0xFF, 1, 0, 6, 0, 'C', 'O', 't', 'h', 'e', 'r'});
    std::vector<uint8_t> truncatedObject = header;
    // Only two of the four bytes of value are present, so the error comes after the object has
    // been created.
    truncatedObject.insert(truncatedObject.end(), {1, 0});
    std::vector<uint8_t> badClassRef = Bytes({0x05, 0x80});

    Case cases[] = {
        {"unknown class", listOf(unknown, 1), CArchiveException::badClass},
        {"wrong schema", listOf(wrongSchema, 1), CArchiveException::badSchema},
        {"null in owning list", listOf(withNull, 2), CArchiveException::badClass},
        {"back-reference in owning list", listOf(withBackRef, 2), CArchiveException::badClass},
        {"other class in owning list", listOf(otherClass, 1), CArchiveException::badClass},
        {"count larger than the file", Bytes({0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}), CArchiveException::endOfFile},
        {"truncated object", listOf(truncatedObject, 1), CArchiveException::endOfFile},
        {"class reference never defined", listOf(badClassRef, 1), CArchiveException::badIndex},
    };
    for (const Case &c : cases) {
        CArchive in(c.bytes);
        // Declared inside the loop so that items read before the error are freed at the end of
        // each case.
        SampleList list;
        try {
            list.Load(in);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const CArchiveException &e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.name << ": " << e.what();
        }
    }
    // Covers both the items already in a list and the object being read when the error struck. The
    // counter is shared, so earlier tests must have freed theirs too.
    EXPECT_EQ(CSample::live, 0);
}

TEST(Archive, MalformedStrings)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated short string", Bytes({5, 'a', 'b'})},
        {"truncated 16-bit length", Bytes({0xFF, 0x10})},
        {"truncated long string", Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 'a'})},
        {"wide-character marker", Bytes({0xFF, 0xFE, 0xFF, 0x01, 'a', 0})},
    };
    for (const Case &c : cases) {
        CArchive in(c.bytes);
        std::string s;
        EXPECT_THROW(in >> s, CArchiveException) << c.name;
    }
}

// The direction is set by the constructor: an archive made without bytes stores and one made from
// bytes loads. The wrong operator throws.
TEST(Archive, NoReadingWhileStoring)
{
    CArchive out;
    int32_t v;
    EXPECT_THROW(out >> v, CArchiveException);
    CArchive in(Bytes({1, 0, 0, 0}));
    EXPECT_THROW(in << static_cast<int32_t>(1), CArchiveException);
}

// The fingerprint of a file's bytes is the same however the writer cuts
// them, and it is xxHash's XXH3 of the whole, taken here in one piece by
// the library's plain build: the processor's wider build, where the
// fingerprint chooses it, gives the same value.
TEST(Fingerprint, IsTheHashOfTheWholeHoweverTheBytesAreCut)
{
    std::vector<uint8_t> bytes(300000);
    uint32_t v = 12345;
    for (uint8_t &b : bytes) {
        // A linear congruential step that wraps at 32 bits; the byte comes from the middle bits
        // because the lowest ones repeat after short periods.
        v = v * 1103515245u + 12345u;
        b = static_cast<uint8_t>(v >> 16);
    }
    const uint64_t whole = XXH3_64bits(bytes.data(), bytes.size());
    // The sizes run from single bytes to the whole buffer, and most leave a shorter last piece:
    // 65536 goes in four times with 37856 left over.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{511}, size_t{800}, size_t{65536}, bytes.size()}) {
        // The state builds up over the Put calls, so each way of cutting needs a fresh object.
        CFingerprint print;
        for (size_t at = 0; at < bytes.size(); at += piece)
            print.Put(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(print.Value(), whole) << piece;
    }
}
