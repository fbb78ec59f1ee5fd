/*
 * Checks the fragment that turns polylines into sketchy textured ribbons. The first tests call its
 * static steps directly: cutting a point list into strokes, choosing an atlas entry by length and
 * counter, and picking the effect text for a device. The later ones pass a whole line item through
 * ProcessAttribute, first without a stylization engine, then with one on a GL device, where ribbon
 * items arrive in the output container. The last test draws a full-screen quad with the effect
 * itself and reads pixels back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/nodes/AttributeCache.h"
#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "platform/objects/math/ALocale.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/TextureInstance.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/sketch/SausageFragment.h"
#include "symbolization/engine/StylizationEngine.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/stylization/edges/EdgeTestSupport.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using S = SausageFragment;

std::vector<vec3<float>> Points(const std::vector<std::pair<float, float>>& xy)
{
    std::vector<vec3<float>> out;
    for (auto [x, y] : xy)
        out.push_back(vec3<float>(x, y, 0));
    return out;
}

// Counts strokes by calling NextStroke repeatedly, each time from the position the previous call
// returned. A stroke of fewer than two points marks the end, and a fresh Stroke is used for each
// call so that no points are left from the one before.
int Strokes(const std::vector<vec3<float>>& points, float width)
{
    int count = 0;
    S::Stroke stroke;
    int next = S::NextStroke(points, {}, 0, width, stroke);
    while (stroke.points.size() >= 2)
    {
        ++count;
        stroke = S::Stroke();
        next = S::NextStroke(points, {}, next, width, stroke);
    }
    return count;
}

TEST(SausageFragmentTest, StrokesBreakWhereTheBandWouldOutrunItsSegments)
{
    EXPECT_EQ(Strokes(Points({{0, 0}, {100, 0}, {300, 0}, {1000, 0}}), 16), 1) << "straight: one stroke";
    // The corner needs half the band's width, 16 / 2 = 8, on both sides. Sides of 20 and 20 pass;
    // in the next case the side of 7 does not, and the line is cut in two.
    EXPECT_EQ(Strokes(Points({{0, 0}, {20, 0}, {20, 20}}), 16), 1) << "right angle, both sides at least 8";
    EXPECT_EQ(Strokes(Points({{0, 0}, {20, 0}, {20, 7}}), 16), 2) << "right angle, one side below 8";
    // The line turns straight back on itself, which breaks it even though half of 0.01 is far
    // shorter than either side.
    EXPECT_EQ(Strokes(Points({{0, 0}, {50, 0}, {10, 0}}), 0.01f), 2) << "a fold breaks for any width";
    // The points lie 0.5 and about 0.36 from the first one, so just one point remains, too few for
    // a stroke.
    EXPECT_EQ(Strokes(Points({{0, 0}, {0.5f, 0}, {0.2f, 0.3f}}), 16), 0) << "points within a unit are dropped";
    EXPECT_EQ(Strokes(Points({{0, 0}}), 16), 0);

    // Descriptors travel with the kept points.
    Objects::SegmentIndexDescList d;
    d.Add({0, 1, 0});
    d.Add({1, 2, 1});
    S::Stroke stroke;
    // The result 2 is the last point of this stroke. Starting again there finds a single point,
    // which is how a caller learns that the line is finished.
    EXPECT_EQ(S::NextStroke(Points({{0, 0}, {20, 0}, {40, 0}}), d, 0, 16, stroke), 2);
    ASSERT_EQ(stroke.descriptors.Count(), 2);
    EXPECT_EQ(stroke.descriptors[1].mSecondVertex, 2u);
}

TEST(SausageFragmentTest, LengthClassesAtlasAndVariants)
{
    // A class is the number of its first atlas entry, and three variants belong to each, hence the
    // steps of 3. The lengths sit on both sides of each limit: 45 still belongs to class 0, and
    // 45.5 is already in class 3.
    struct Case
    {
        float length;
        int cls;
    } cases[] = {{45, 0}, {45.5f, 3}, {90, 3}, {91, 6}, {181, 6}, {182, 9}, {362, 9}, {363, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(S::LengthClass(c.length), c.cls) << c.length;
    // The counter picks the variant by its remainder modulo 3, so 3 comes round to 0 again.
    EXPECT_EQ(S::AtlasEntry(0, 1), 1);
    EXPECT_EQ(S::AtlasEntry(0, 2), 2);
    EXPECT_EQ(S::AtlasEntry(0, 3), 0);
    // The remainder of -1 is -1 in C++, which would give entry 5 of the class before. It has to
    // wrap to 2, giving 6 + 2 = 8.
    EXPECT_EQ(S::AtlasEntry(6, -1), 8) << "a negative counter stays inside its class";
    EXPECT_EQ(S::AtlasEntry(6, -3), 6);
    // Five classes of three variants give entries 0 to 14, so 15 has no transform and yields null.
    const float* t = S::AtlasTransform(4);
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(t[0], 0.125f);
    EXPECT_FLOAT_EQ(t[4], 0.0625f);
    EXPECT_FLOAT_EQ(t[5], 5 * 0.0625f);
    EXPECT_FLOAT_EQ(S::AtlasTransform(14)[0], 1.0f);
    EXPECT_EQ(S::AtlasTransform(15), nullptr);
    // The effect language follows the device name: the GL device gets technique annotations, the
    // recording device shader model 2 text.
    EXPECT_NE(std::strstr(S::EffectText(u"VirtualDeviceGLCore"), "@technique Main"), nullptr);
    EXPECT_NE(std::strstr(S::EffectText(u"RecordingDevice"), "vs_2_0"), nullptr);
}

// The fragment's per-item work, reachable from a test.
class OpenSausage : public SausageFragment
{
public:
    using SausageFragment::ProcessAttribute;
};

TEST(SausageFragmentTest, StrokesReserveTheirVariantsUntilTheTessellationArrives)
{
    Testing::NodeRig rig(Devices::Testing::Mesh(Devices::Testing::Cube()));
    Objects::AutoPtr<OpenSausage> fragment(new OpenSausage());
    // Three polylines of one stroke each, and one shorter than "minLength".
    auto lines = Testing::PositionBuffer();
    // Each line is 30 long and straight, so it is one stroke of the shortest class.
    for (float y : {0.0f, 10.0f, 20.0f})
    {
        const float xyz[6] = {0, y, 0, 30, y, 0};
        lines->AddPolyline(xyz, 2, false);
    }
    const float tiny[6] = {0, 40, 0, 0.5f, 40, 0};
    lines->AddPolyline(tiny, 2, false);
    auto mesh = Testing::LineMesh({0, 0, 0, 1, 0, 0});
    Objects::AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
    Devices::RenderItem source(effect.Get(), mesh.Get());
    Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(source, nullptr));
    item->SetLines(lines.Get());
    StyleGraphContext context{};
    context.drawContext = rig.view.dc.Get();
    CacheContainer output;
    EXPECT_TRUE(fragment->ProcessAttribute(context, item.Get(), output));
    // The counter moved on by one for each of the three strokes, even though no ribbons were made.
    // The 0.5 long line took no variant.
    EXPECT_EQ(fragment->Parameter(S::eAccIndex)->AsInt(), 3);
    EXPECT_EQ(output.Count(), 0) << "no engine started, no triangles: the item is consumed";
    // Other items pass through.
    EXPECT_TRUE(fragment->ProcessAttribute(context, &source, output));
}

class RibbonEffectGLTest : public DeviceTests::GLDeviceTest
{
protected:
    // The engine sits in a system-wide slot and would otherwise stay for the next test. The draw
    // context was detached from its holder in Look, so its reference is released by hand here.
    void TearDown() override
    {
        Devices::Sys::ClearStyleEngine();
        if (dc)
            dc->ReleaseRef();
        dc = nullptr;
    }
    // Starts the system's stylization engine, which tessellates the strokes.
    void StartEngine()
    {
        Objects::AutoPtr<StylizationEngine> engine(new StylizationEngine());
        engine->AddRef(); // the system's slot takes this one
        // The callback gives back the slot's reference. The interface pointer has to be cast to
        // the engine class first and from there to IClone, whose ReleaseRef is meant; casting
        // straight to IClone could yield a wrong address when the class has several bases.
        Devices::Sys::StyleEngine(engine.Get(), [](Objects::IBaseInterface* e)
                                  { static_cast<StylizationEngine*>(static_cast<Objects::IClone*>(
                                        static_cast<StylizationEngine*>(e->GetInterface(StylizationEngine::InterfaceID()))))
                                        ->ReleaseRef(); });
    }
    // A parallel view of 64 x 64 units over the 64 x 64 pixels, looking along
    // +z at `target` (in the coordinates of the view's locale).
    void Look(vec3<float> target = {0, 0, 0}, Objects::ALocale* viewLocale = nullptr)
    {
        // Detach leaves the fixture as owner of the reference, which TearDown releases. Call Look
        // once in a test: a second call would overwrite the pointer while its reference is still
        // held.
        dc = Objects::MakeShared<Devices::ADrawContext>(&Device()).Detach();
        dc->ViewLocale(viewLocale);
        // The eye is 10 units in front of the target, within the depth range of 1 to 50 set by the
        // projection.
        auto* view = new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
            {target.x, target.y, target.z - 10.0f}, target, {0.0f, 1.0f, 0.0f}));
        auto* projection =
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(64.0f, 64.0f, 1.0f, 50.0f, true));
        Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(view, projection);
        camera->Activate(*dc);
    }
    // The ribbons of one polyline from (x0, 0, 0) to (x1, 0, 0).
    void Run(float x0, float x1, StyleGraphContext& context, CacheContainer& output)
    {
        Objects::AutoPtr<OpenSausage> fragment(new OpenSausage());
        auto lines = Testing::PositionBuffer();
        const float xyz[6] = {x0, 0, 0, x1, 0, 0};
        lines->AddPolyline(xyz, 2, false);
        auto mesh = Testing::LineMesh({x0, 0, 0, x1, 0, 0});
        Objects::AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
        Devices::RenderItem source(effect.Get(), mesh.Get());
        Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(source, nullptr));
        item->SetLines(lines.Get());
        // Look must have run before, since the context is taken from the fixture as it is now.
        context.drawContext = dc;
        EXPECT_TRUE(fragment->ProcessAttribute(context, item.Get(), output));
    }
    Devices::ADrawContext* dc = nullptr;
};

// With the system's stylization engine started, the strokes become one
// ribbon item of triangles, texture coordinates in the strokes' atlas rows.
TEST_F(RibbonEffectGLTest, StrokesBecomeRibbonTrianglesThroughTheSystemsEngine)
{
    StartEngine();
    Look();
    StyleGraphContext context{};
    context.isScreenSpace = true;
    AttributeCache* list = AttributeCache::New();
    CacheContainer output;
    // The container is attached to the cache list before the fragment fills it, and its contents
    // are read before the list is destroyed.
    list->AddCacheContainer(output, AttributeLODList::BaseDataID(), Objects::Intern(u"Ribbons"), 0, 1);
    Run(0, 30, context, output);
    ASSERT_EQ(output.Count(), 1) << "the stroke is tessellated";
    auto* ribbon = static_cast<Devices::IRenderItem*>(output[0]->GetInterface(Devices::IRenderItem::InterfaceID()));
    ASSERT_TRUE(ribbon && ribbon->RenderGeometry());
    // Even a single straight band needs two triangles.
    EXPECT_GE(ribbon->RenderGeometry()->PrimitiveCount(), 2);
    // Just the low twelve bits of the type are compared.
    EXPECT_EQ(int(ribbon->RenderGeometry()->PrimitiveType()) & 0xfff, Objects::EPRIMITIVE_TRIANGLELIST);
    AttributeCache::Destroy(list);
}

// A model-space line of a node whose locale lies far from the origin, seen
// from a view in another far locale: the ribbon lies where the line appears,
// the middle of the picture, whatever either locale's origin.
TEST_F(RibbonEffectGLTest, ModelSpaceRibbonsFollowTheNodesLocale)
{
    StartEngine();
    // At 2.0e6 neighbouring floats are 0.125 apart, and at 1.0e6 they are 0.0625 apart. Working
    // out the difference of the two origins in double first keeps the small offset of 50 exact.
    Objects::AutoPtr<Objects::ALocale> nodeLocale(new Objects::ALocale({1.0e6, 2.0e6, 0.0}));
    Objects::AutoPtr<Objects::ALocale> viewLocale(new Objects::ALocale({1.0e6 + 50.0, 2.0e6, 0.0}));
    // The node's origin is at x = -50 in the view's locale.
    Look({-50.0f, 0.0f, 0.0f}, viewLocale.Get());
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    // The node's locale reaches the fragment through the traversal state in the context; the
    // view's locale comes with the draw context.
    state->WorldLocale(nodeLocale.Get());
    StyleGraphContext context{};
    context.traversalState = state;
    AttributeCache* list = AttributeCache::New();
    CacheContainer output;
    list->AddCacheContainer(output, AttributeLODList::BaseDataID(), Objects::Intern(u"Ribbons"), 0, 1);
    Run(-10, 10, context, output);
    ASSERT_EQ(output.Count(), 1);
    auto* ribbon = static_cast<Devices::IRenderItem*>(output[0]->GetInterface(Devices::IRenderItem::InterfaceID()));
    auto* mesh = static_cast<Devices::SimpleMesh*>(ribbon->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
    ASSERT_TRUE(mesh);
    // The band's pixels: x 22 to 42 along the line, y 32 -+ 8 across it.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const vec3<float>& p : mesh->Positions())
    {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // The line from -10 to 10 lies at -60 to -40 in the view's locale, centred on the target at
    // -50. One unit is one pixel and the centre is pixel 32, so x runs from 32 - 10 to 32 + 10.
    // The bounds are symmetric about the centre, so a mirrored picture would pass as well.
    EXPECT_NEAR(minX, 22.0f, 0.5f);
    EXPECT_NEAR(maxX, 42.0f, 0.5f);
    EXPECT_NEAR(minY, 24.0f, 0.5f);
    EXPECT_NEAR(maxY, 40.0f, 0.5f);
    AttributeCache::Destroy(list);
    state->Delete();
}

TEST_F(RibbonEffectGLTest, DrawsStrokeColourWhereTheTextureIsNotRed)
{
    using namespace Devices;
    ATarget* stroke = Device().Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
    ATarget* targets[1] = {stroke};
    ASSERT_TRUE(Device().BindTargets(1, targets, nullptr));
    const float black[4] = {0, 0, 0, 1}, red[4] = {1, 0, 0, 1};
    Device().Clear(eClearColor, black, 1.0f, 0);
    // Red covers the left half of the texture and black the right, giving the effect one half to
    // discard and one to paint.
    Device().ClearRegion(0, 0, 32, 64, eClearColor, red, 1.0f, 0);
    // The target must be unbound before it is sampled as a texture. The blue clear and the quad
    // then go to the device's own picture.
    Device().BindTargets(0, nullptr, nullptr);
    const float blue[4] = {0, 0, 1, 1};
    Device().Clear(eClearAll, blue, 1.0f, 0);

    const char* text = SausageFragment::EffectText(u"VirtualDeviceGLCore");
    ARenderEffect* effect = AcquireEffect(&Device(), text, std::strlen(text), nullptr, nullptr, 0);
    ASSERT_TRUE(effect);
    Objects::AutoPtr<EffectInstance> instance(effect->NewInstance());
    AParameterSet& set = instance->Parameters();
    // Green appears in neither the texture nor the background, so it can only come from the
    // effect. With opacity 1 it arrives unmixed.
    set[set.IndexOfName(Objects::Intern(u"gColor"))]->AsFloat3(0, 1, 0);
    instance->Values().AsFloat(set.IndexOfName(Objects::Intern(u"gOpacity")), 1.0f);
    // Point filtering keeps red and black from blending at the border between the halves.
    Objects::AutoPtr<TextureInstance> texture = Objects::MakeShared<TextureInstance>(
        stroke, Device().Caches().SamplerStates().Acquire(eFilterPoint, eAddressClamp));
    instance->Values().AsTexture(set.IndexOfName(Objects::Intern(u"gTex")), texture.Get());
    ADrawContext dc(&Device());
    Sys::mDrawManager->DrawScreenQuad(dc, instance);
    // Texture and picture are both 64 wide, so x = 8 samples the red half and x = 56 the black
    // one, both far from the border at 32.
    EXPECT_TRUE(DeviceTests::IsColour(At(8, 32), 0, 0, 255)) << "red 1: discarded";
    EXPECT_TRUE(DeviceTests::IsColour(At(56, 32), 0, 255, 0)) << "red 0: the stroke colour";
    // The instance refers to the texture, and the texture to the target, so both holders are
    // emptied before the target is released.
    instance = nullptr;
    texture = nullptr;
    stroke->Release();
}
} // namespace
} // namespace Vyx::Graphics
