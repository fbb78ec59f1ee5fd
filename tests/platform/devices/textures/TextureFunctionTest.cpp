/*
 * Checks that building a procedural texture fills a texture instance from the function it carries.
 * One instance serves the whole test: it is tried without a function, then given one and rebuilt
 * at each size in a table, so state carries over between cases.
 */
#include <gtest/gtest.h>

#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureFunction.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/model/AutoPtr.h"

namespace DeviceTests
{
using namespace Vyx;

namespace
{
// Out-of-range colours are clamped into the bytes.
class Bright : public Vyx::Devices::ATextureFunction
{
public:
    // As bytes, 2.0 must end at 255 and -1.0 at 0, while 0.5 becomes 127.5 and rounds up to 128.
    vec4<float> Evaluate(const vec3<float>& at) const override { return {2.0f, -1.0f, at.z, 0.5f}; }
};
} // namespace

TEST(TextureFunctionTest, ProceduralTexturesTakeTheirSizeAndRefuseWhatTheyCannotBuild)
{
    Objects::AutoPtr<Devices::TextureInstance> ti = Objects::MakeShared<Devices::TextureInstance>();
    EXPECT_FALSE(Devices::BuildProceduralTexture(nullptr, ti.Get(), nullptr, nullptr, {4, 4, 1}))
        << "no function";
    EXPECT_EQ(ti->TheTexture(), nullptr);
    ti->TextureFunction(Objects::AutoPtr<Devices::ATextureFunction>(new Bright()));
    struct Case
    {
        // A side of -1 asks for the default side.
        vec3<int> size;
        bool built;
        int w, h;
    } cases[] = {{{4, 2, 1}, true, 4, 2},
                 {{-1, -1, -1}, true, Devices::kProceduralDefaultSide, Devices::kProceduralDefaultSide},
                 {{3, 5, 7}, true, 3, 5},
                 {{Devices::kProceduralMaxSide + 1, 1, 1}, false, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size.x);
        // The refused size runs last, so this is the 3 x 5 texture built just before, not null.
        Devices::ARenderTexture* before = ti->TheTexture();
        EXPECT_EQ(Devices::BuildProceduralTexture(nullptr, ti.Get(), nullptr, nullptr, c.size), c.built);
        if (!c.built)
        {
            EXPECT_EQ(ti->TheTexture(), before) << "the instance is left as it was";
            continue;
        }
        auto* t = dynamic_cast<Devices::ASimpleTexture*>(ti->TheTexture());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Width(), c.w);
        EXPECT_EQ(t->Height(), c.h);
        EXPECT_EQ(t->Texels()[0], 255);
        EXPECT_EQ(t->Texels()[1], 0);
        // Expected even for depth 7, so z must be about 0.5 whatever depth is asked for.
        EXPECT_EQ(t->Texels()[2], 128);
        EXPECT_EQ(t->Texels()[3], 128);
    }
}
} // namespace DeviceTests
