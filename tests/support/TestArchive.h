// Objects stored to bytes and read back, as the project file does.
#ifndef ZEL_TESTS_TESTARCHIVE_H
#define ZEL_TESTS_TESTARCHIVE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Archive.h"

// The bytes the object stores.
template <class T> std::vector<uint8_t> StoreToBytes(T &object)
{
    CArchive out;
    object.Serialize(out);
    return out.GetBuffer();
}

// The object read from the bytes, which it must use up.
template <class T> void LoadAllBytes(T &object, const std::vector<uint8_t> &bytes)
{
    CArchive in(bytes);
    object.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
}

#endif
