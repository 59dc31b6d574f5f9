/*
 * Draws from seeded generators side by side: equal seeds must agree, another seed must diverge,
 * and integer ranges exclude their upper bound.
 */
#include "platform/core/Random.h"

#include <gtest/gtest.h>

TEST(RandomTest, SameSeedRepeatsAndRangesStayInBounds)
{
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        int va = a.Range(0, 7);
        EXPECT_EQ(va, b.Range(0, 7));
        EXPECT_GE(va, 0);
        EXPECT_LT(va, 7);
        differs |= va != c.Range(0, 7);
        float f = a.Range(-2.0f, 3.0f);
        // Keeps all three generators in step for the next integer comparison.
        b.Range(-2.0f, 3.0f);
        c.Range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5);
}
