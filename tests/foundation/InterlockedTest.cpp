/*
 * Runs one 64-bit value through the helpers, each call starting from what the last one left, to
 * pin down which return the new value and which the old.
 */
#include "foundation/Interlocked.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace Vyx;

TEST(Interlocked, HelpersReturnNewOrOldValues)
{
    int64_t v = 5;
    EXPECT_EQ(InterlockedIncrement64(&v), 6);
    EXPECT_EQ(InterlockedDecrement64(&v), 5);
    EXPECT_EQ(InterlockedFetchIncrement64(&v), 5);
    EXPECT_EQ(InterlockedExchange64(&v, 10), 6);
    EXPECT_FALSE(InterlockedCompareExchange64(&v, 20, 9));
    EXPECT_TRUE(InterlockedCompareExchange64(&v, 20, 10));
    // The comparand 1 does not match 20, so v stays 20.
    EXPECT_EQ(InterlockedCompareExchangeValue64(&v, 30, 1), 20);
    EXPECT_EQ(v, 20);
}
