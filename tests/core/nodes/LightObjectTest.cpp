/*
 * Checks that a LightObject starts switched on and shares its fragment instance by reference, with
 * the count rising on copies and unchanged by a move.
 */
#include "core/nodes/LightObject.h"

#include <gtest/gtest.h>

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Ties one reference to a scope, so every holder inside the block is released before the final
// count is read.
template <class T> struct Held
{
    T* p;
    explicit Held(T* object) : p(object) { p->AddRef(); }
    ~Held() { p->ReleaseRef(); }
    T* operator->() const { return p; }
};
} // namespace

TEST(LightObject, IsOnAndHoldsItsFragmentInstance)
{
    Held<Devices::AFragmentInstance> data(new Devices::AFragmentInstance());
    {
        Held<LightObject> light(new LightObject(data.p));
        EXPECT_TRUE(light->On());
        EXPECT_EQ(light->LightData(), data.p);
        EXPECT_EQ(data->RefCount(), 2);
        light->On(false);

        Held<LightObject> copy(new LightObject(*light.p));
        EXPECT_FALSE(copy->On());
        EXPECT_EQ(data->RefCount(), 3);
        Held<LightObject> moved(new LightObject(std::move(*copy.p)));
        EXPECT_EQ(copy->LightData(), nullptr);
        EXPECT_EQ(moved->LightData(), data.p);
        // Still 3: the reference passed from copy to moved.
        EXPECT_EQ(data->RefCount(), 3);
        *copy.p = *moved.p;
        EXPECT_EQ(data->RefCount(), 4);
    }
    // All three light objects are gone, leaving the reference held by data.
    EXPECT_EQ(data->RefCount(), 1);
}
