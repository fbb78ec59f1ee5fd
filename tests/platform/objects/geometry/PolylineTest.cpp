/*
 * Checks point storage in a polyline and the cache of plane sets in a clip polyline. Each plane
 * set carries a locale pointer, which is the key it is stored and looked up by. The clip polyline
 * takes ownership of the sets handed to it, so the test creates them with new and does not delete
 * them.
 */
#include <gtest/gtest.h>

#include "platform/objects/geometry/ClipPolyline.h"
#include "platform/objects/geometry/Polyline.h"
#include "platform/objects/model/AutoPtr.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(Polyline, PointsGrowAndCopy)
{
    ListOfPoints3D<double> points;
    points.Add({0, 0, 0});
    points.Add({1, 0, 0});
    points.Add({1, 1, 0});
    Polyline<double> line(points, true);
    EXPECT_EQ(line.Count(), 3);
    EXPECT_TRUE(line.Closed());
    EXPECT_EQ(line.Points()[2].y, 1.0);
    ASSERT_TRUE(line.SetCount(10));
    EXPECT_EQ(line.Count(), 10);
    EXPECT_EQ(line.Points()[1].x, 1.0); // kept
    EXPECT_EQ(line.Points()[9].x, 0.0); // new points start at the origin
    EXPECT_TRUE(line.SetCount(2));
    EXPECT_EQ(line.Count(), 2);
    EXPECT_FALSE(line.SetCount(-1));
}

TEST(ClipPolyline, PlaneSetsAreKeptPerLocaleAndOwned)
{
    using Clip = ClipPolyline<float>;
    ALocale far(vec3<double>{1e6, 0, 0});
    Vyx::Objects::AutoPtr<Clip> clip = Vyx::Objects::MakeShared<Clip>();
    EXPECT_EQ(clip->GetInterface(Clip::InterfaceID()), clip);
    EXPECT_EQ(clip->GetInterface(Polyline<float>::InterfaceID()), static_cast<Polyline<float>*>(clip));
    clip->Bound().IncludeBox(SBox3({0, 0, 0}, {1, 1, 1}));
    // The smaller box lies within the bound, so including it would need no growth.
    EXPECT_EQ(clip->Bound().CompareBox(SBox3({0.5, 0.5, 0.5}, {1, 1, 1})), -1);

    auto* world = new Clip::ListOfFloat4Sets();
    world->SetCount(0);
    Clip::ListOfFloat4 planes;
    planes.Add({1, 0, 0, -1});
    planes.Add({0, 1, 0, -1});
    world->Add(planes);
    EXPECT_TRUE(clip->GeneratedPlaneSets(world));
    auto* local = new Clip::ListOfFloat4Sets();
    local->mLocale = &far;
    EXPECT_TRUE(clip->GeneratedPlaneSets(local));
    // The set left without a locale is found under null. The cast selects the lookup overload,
    // since a bare nullptr would also fit the overload that stores a set.
    EXPECT_EQ(clip->GeneratedPlaneSets(static_cast<const ALocale*>(nullptr)), world);
    EXPECT_EQ(clip->GeneratedPlaneSets(&far), local);
    const ALocale* worldSpace = nullptr;
    EXPECT_EQ(clip->GeneratedPlaneSets(worldSpace)->GetAt(0).GetAt(1).y, 1.0f);

    // A new set for a locale replaces (and frees) the old one.
    auto* again = new Clip::ListOfFloat4Sets();
    again->mLocale = &far;
    // After this call the pointer in local must not be used.
    EXPECT_TRUE(clip->GeneratedPlaneSets(again));
    EXPECT_EQ(clip->GeneratedPlaneSets(&far), again);
    // One set without a locale and one for far; the replacement added no third.
    EXPECT_EQ(clip->PlaneSetCount(), 2);

    // A copy keeps bound and points but makes its own sets.
    auto* copy = dynamic_cast<Clip*>(clip->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->PlaneSetCount(), 0);
    EXPECT_EQ(copy->Bound(), clip->Bound());
    delete copy;

    clip->ClearPlaneSets();
    EXPECT_EQ(clip->GeneratedPlaneSets(&far), nullptr);
    // Stored after the clearing so that the clip still owns a set when it is destroyed.
    clip->GeneratedPlaneSets(new Clip::ListOfFloat4Sets());
    clip = nullptr; // frees the remaining sets
}
