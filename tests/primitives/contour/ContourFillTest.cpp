#include "tests/primitives/contour/ContourTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace ContourTest;
using namespace Vyx::Tarvik;

TEST(ContourFill, RandomPolygonsCoverTheirEvenOddInterior)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(0.0f, 10.0f);
    int failures = 0, incomplete = 0;
    for (int round = 0; round < 300; ++round)
    {
        int n = 4 + round % 9;
        std::vector<ZR_Point> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back({coord(rng), coord(rng), 0.0f});
        Contours shape{pts};
        ZR_Contour_Set_Data set(int32_t(shape.counts.size()), shape.counts.data(), shape.points.data(),
                                false);
        bool complete = false;
        auto tris = Fill(set, &complete);
        int errors = CoverageErrors(shape, tris, false, 40);
        if (!complete)
            ++incomplete;
        if (errors > 2 || !complete)
        {
            ++failures;
            if (failures < 4)
            {
                printf("round %d n %d complete %d errors %d tris %zu\n", round, n, complete, errors,
                       tris.size());
                for (auto& p : pts)
                    printf("  {%.9g, %.9g, 0},\n", p.x, p.y);
            }
        }
    }
    EXPECT_EQ(failures, 0) << "incomplete " << incomplete;
}
