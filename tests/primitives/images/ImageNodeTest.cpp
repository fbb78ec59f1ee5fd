/*
 * Checks what ImageNode and ImageNode2 hand to the device layer, without looking at pixels. A test
 * builds a node from a texture or an image model, visits it through CurveRig, and then reads the
 * vertex format, indices, effect, texture and reports from the node's item. The visit has to come
 * before those reads because it is what realizes the geometry and effect, while world boxes can be
 * asked for earlier. The split-mesh test calls RealizeNode itself, since it needs a device with
 * its own limit.
 */
#include <string>
#include <vector>

#include "core/nodes/ItemFlags.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/CoherentSplitMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "platform/objects/geometry/Polyline.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "primitives/images/ImageNode.h"
#include "primitives/images/ImageNode2.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace CurveTests
{
namespace
{
using Objects::AutoPtr;

// Null for a missing item, an item without an effect, or an effect of another kind, so callers can
// assert on one pointer.
Devices::SolidEffectInstance* SolidOf(Devices::IRenderItem* item)
{
    Devices::EffectInstance* e = item ? item->EffectInst() : nullptr;
    return e ? static_cast<Devices::SolidEffectInstance*>(
                   e->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
             : nullptr;
}

// An opaque red texture of w x h texels.
Devices::ASimpleTexture* RedTexture(int w, int h)
{
    std::vector<uint32_t> texels(size_t(w) * size_t(h), 0xFF0000FFu);
    return new Devices::ASimpleTexture(w, h, Objects::EFORMAT_R8G8B8A8_UNORM, texels.data());
}

TEST(ImageNode, TheQuadTakesTheTexturesContentSizeAtTheStartPositionWithRowZeroAtTheTop)
{
    // The rig is declared first in each test that uses one, so textures and nodes declared after
    // it are let go before its destructor shuts the device layer down.
    CurveRig rig;
    AutoPtr<Devices::ASimpleTexture> texture(RedTexture(100, 50));
    // This flag is expected back as TextureAlphaFlag on the effect, although the texels themselves
    // are opaque.
    texture->HasTransparentAlpha(true);
    AutoPtr<ImageNode> node(new ImageNode({10.0f, 20.0f, 0.0f}, texture.Get()));
    // The box is asked for before any visit: the start (10, 20) plus the 100 x 50 texture gives a
    // maximum of (110, 70).
    Objects::SBox3 box = node->WorldBox();
    EXPECT_EQ(box.mMin.x, 10.0);
    EXPECT_EQ(box.mMin.y, 20.0);
    EXPECT_EQ(box.mMax.x, 110.0);
    EXPECT_EQ(box.mMax.y, 70.0);
    EXPECT_EQ(box.mMax.z, 0.0);

    rig.Visit(node.Get());
    EXPECT_TRUE(node->TestAll(ItemFlag::FullyRealized));
    Devices::SimpleMesh* mesh = MeshOf(node->Item());
    ASSERT_NE(mesh, nullptr);
    // The mask keeps the low twelve bits, so anything carried in the higher bits does not affect
    // the comparison.
    EXPECT_EQ(mesh->PrimitiveType() & 0xFFF, Objects::EPRIMITIVE_TRIANGLESTRIP);
    Devices::AVertexBuffer* vb = mesh->VertexBuffer();
    ASSERT_EQ(vb->VertexCount(), 4);
    ASSERT_NE(vb->VertexFormat()->FormatBits(false) & Devices::eVFTexCoord0, 0u);
    // The builder serves as a reader here: the buffer's vertices are appended to it and then
    // stepped through by index.
    Devices::VertexBufferBuilder reader(vb->VertexFormat());
    reader.AppendVertexBuffer(vb);
    for (int i = 0; i < 4; ++i)
    {
        reader.CurrentVertex(i);
        // Positions are local, not world units: u equals x and v equals 1 - y, so the vertex at
        // (0, 1) carries the coordinates (0, 0). The two lines together pin the orientation
        // whatever order the strip uses.
        EXPECT_EQ(reader.TexCoord2D().y, 1.0f - reader.Position().y) << "v = 0 at the top, vertex " << i;
        EXPECT_EQ(reader.TexCoord2D().x, reader.Position().x) << "vertex " << i;
    }
    Devices::SolidEffectInstance* solid = SolidOf(node->Item());
    ASSERT_NE(solid, nullptr) << "a \"Stock_Solid\" instance";
    ASSERT_NE(solid->Texture(), nullptr);
    EXPECT_EQ(solid->Texture()->TheTexture(), texture.Get());
    // The image fills its surface, so the coordinates need no scaling; the next test covers the
    // case that does.
    EXPECT_FALSE(solid->Texture()->UseMatrix());
    EXPECT_TRUE(solid->TextureAlphaFlag());

    // Moving it rebuilds the matrix and realizes it again.
    node->StartPos({0.0f, 0.0f, 5.0f});
    // The realized flag drops at once, yet the matrix and box already follow the new position
    // without another visit: z is 5 and the right edge is 0 + 100.
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    EXPECT_EQ(node->WorldMatrix()->Matrix().M43(), 5.0f);
    EXPECT_EQ(node->WorldBox().mMax.x, 100.0);
}

TEST(ImageNode, AContentImageInALargerSurfaceIsScaledAndANodeWithoutTextureDrawsNothing)
{
    CurveRig rig;
    AutoPtr<Devices::ASimpleTexture> texture(RedTexture(128, 64));
    texture->ContentSize(100, 50);
    texture->Kind(2);
    AutoPtr<ImageNode> node(new ImageNode({0.0f, 0.0f, 0.0f}, texture.Get()));
    rig.Visit(node.Get());
    Devices::TextureInstance* instance = SolidOf(node->Item())->Texture();
    ASSERT_TRUE(instance->UseMatrix());
    // 100 / 128 and 50 / 64 are both 0.78125, which a float holds exactly, so the comparison needs
    // no tolerance.
    EXPECT_EQ(instance->Matrix().M11(), 0.78125f);
    EXPECT_EQ(instance->Matrix().M22(), 0.78125f);
    EXPECT_EQ(node->WorldBox().mMax.x, 100.0) << "the content size places the quad";

    AutoPtr<ImageNode> bare(new ImageNode());
    // A bare node still has an item, but its world matrix is null, and Visit passes that null on
    // to the state. The geometry flag stays clear afterwards.
    rig.Visit(bare.Get());
    EXPECT_EQ(bare->WorldMatrix(), nullptr);
    EXPECT_EQ(bare->Item()->RenderGeometry(), nullptr);
    EXPECT_FALSE(bare->Test(ItemFlag::GeometryRealized));
    EXPECT_TRUE(bare->WorldBox().IsEmpty());
}

// A 4 x 2 plane with one corner at the origin. The cast to Surface selects the Image constructor
// for surfaces; the polyline cases further down cast to Curve for the same reason.
template <class T> Objects::Image<T>* PlaneImage(Objects::ImageAttribute* a)
{
    return new Objects::Image<T>(
        static_cast<Objects::Surface<T>*>(new Objects::BoundedPlane<T>({0, 0, 0}, {4, 0, 0}, {0, 2, 0})), a);
}

// Runs once for float and once for double, so expected values must be exact in both types.
template <class T> void ImagesDrawTheirGeometry()
{
    CurveRig rig;
    AutoPtr<Objects::ImageAttribute> plain(new Objects::ImageAttribute());
    // A bounded plane: positions with texture coordinates.
    AutoPtr<ImageNode2<T>> plane(new ImageNode2<T>(PlaneImage<T>(plain.Get())));
    // The plane spans x from 0 to 4, so the middle is 2.
    EXPECT_EQ(plane->GeometryOrigin().x, 2.0) << "the centre of the box";
    rig.Visit(plane.Get());
    Devices::SimpleMesh* mesh = MeshOf(plane->Item());
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(mesh->VertexBuffer()->VertexFormat()->FormatBits(false) & Devices::eVFTexCoord0, 0u);
    EXPECT_EQ(mesh->PrimitiveType() & 0xFFF, Objects::EPRIMITIVE_TRIANGLELIST);
    EXPECT_EQ(mesh->IndexBuffer()->ElementCount(), 6);
    ASSERT_NE(SolidOf(plane->Item()), nullptr) << "a \"Stock_Solid\" instance of its own";
    // The pointer is kept so that, after a new model with the same attribute, identity shows
    // whether the node reused its effect or made another.
    Devices::EffectInstance* first = plane->EffectInst();
    plane->Model(PlaneImage<T>(plain.Get()));
    rig.Visit(plane.Get());
    EXPECT_EQ(plane->EffectInst(), first) << "kept";

    // Another surface: positions only.
    AutoPtr<ImageNode2<T>> sphere(new ImageNode2<T>(new Objects::Image<T>(
        static_cast<Objects::Surface<T>*>(new Objects::Sphere<T>({0, 0, 0}, 1)), plain.Get())));
    // The sphere shares the plane's attribute, so the surface type alone accounts for the missing
    // texture coordinates.
    rig.Visit(sphere.Get());
    ASSERT_NE(MeshOf(sphere->Item()), nullptr);
    EXPECT_EQ(MeshOf(sphere->Item())->VertexBuffer()->VertexFormat()->FormatBits(false) &
                  Devices::eVFTexCoord0,
              0u);

    // A fillable outline of 5 distinct points: 5 vertices, 3 triangles.
    struct Case
    {
        const char* what;
        std::vector<vec3<T>> points;
        // Zero vertices means that no mesh is expected at all, not an empty one.
        int vertices, indices;
        bool warned;
    };
    // A simple outline of n points fills with n - 2 triangles: 5 points give 3 triangles and 9
    // indices. Two points enclose no area and are dropped silently, whereas four collinear points
    // produce the triangulation warning.
    const std::vector<Case> cases = {
        {"five points", {{0, 0, 0}, {4, 0, 0}, {5, 3, 0}, {2, 5, 0}, {-1, 3, 0}}, 5, 9, false},
        {"two points", {{0, 0, 0}, {4, 0, 0}}, 0, 0, false},
        {"collinear points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        // A fresh collector for each case, opened before the visit, keeps one case's warning out
        // of the next comparison.
        Reports reports;
        Objects::ListOfPoints3D<T> outline;
        for (const vec3<T>& p : c.points)
            outline.Add(p);
        auto* polyline = new Objects::Polyline<T>(outline, true);
        polyline->Fillable(true);
        AutoPtr<ImageNode2<T>> node(
            new ImageNode2<T>(new Objects::Image<T>(static_cast<Objects::Curve<T>*>(polyline), plain.Get())));
        rig.Visit(node.Get());
        // The flag is set even when no mesh results, so it says that realization has been done,
        // not that there is something to draw. An ImageNode without a texture differs: its flag
        // stays clear.
        EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized)) << c.what;
        Devices::SimpleMesh* filled = MeshOf(node->Item());
        if (!c.vertices)
        {
            EXPECT_EQ(filled, nullptr) << c.what << ": no geometry";
        }
        else
        {
            ASSERT_NE(filled, nullptr) << c.what;
            EXPECT_EQ(filled->VertexBuffer()->VertexCount(), c.vertices) << c.what;
            EXPECT_EQ(filled->IndexBuffer()->ElementCount(), c.indices) << c.what;
        }
        // The whole list is compared, so a repeated or additional warning fails the case too.
        EXPECT_EQ(reports.warnings,
                  c.warned ? std::vector<std::string>{"Triangulate Failed!"} : std::vector<std::string>{})
            << c.what;
    }

    // No model: an empty box and nothing drawn.
    AutoPtr<ImageNode2<T>> empty(new ImageNode2<T>());
    EXPECT_TRUE(empty->WorldBox().IsEmpty());
    rig.Visit(empty.Get());
    EXPECT_EQ(empty->Item()->RenderGeometry(), nullptr);
}

TEST(ImageNode2, BoundedPlanesCarryTextureCoordinatesOtherSurfacesPositionsAndCurvesAreFilled)
{
    ImagesDrawTheirGeometry<float>();
    ImagesDrawTheirGeometry<double>();
}

// A recording device that draws meshes of fewer than `limit` indices whole.
class LimitedDevice : public Devices::RecordingDevice
{
public:
    // The limit is set during construction, so it is in place before a context is created on the
    // device.
    explicit LimitedDevice(int limit) { mCaps.vertexLimit = limit; }
};

TEST(ImageNode2, MeshesReachingTheDevicesLimitAreSplit)
{
    CurveRig rig;
    AutoPtr<Objects::ImageAttribute> plain(new Objects::ImageAttribute());
    // The plane needs 6 indices. With a limit of 7 it stays below and is drawn whole; with a limit
    // of 6 it reaches the limit and is split.
    for (const auto& [limit, split] : std::vector<std::pair<int, bool>>{{7, false}, {6, true}})
    {
        AutoPtr<LimitedDevice> device(Objects::MakeShared<LimitedDevice>(limit));
        AutoPtr<ADrawContext> dc(Objects::MakeShared<ADrawContext>(device.Get()));
        AutoPtr<ImageNode2<float>> node(new ImageNode2<float>(PlaneImage<float>(plain.Get())));
        // Visit would use the rig's own context and device, so the node is realized directly on
        // the limited one; the rig lends only its traversal state and the initialized device
        // layer.
        node->RealizeNode(*dc, *rig.state, nullptr); // a 2 x 2 grid: 6 indices
        Devices::IRenderGeom* geometry = node->Item()->RenderGeometry();
        ASSERT_NE(geometry, nullptr);
        // The two checks together require exactly one of the interfaces, so a mesh offering both
        // or neither fails.
        EXPECT_EQ(geometry->GetInterface(Devices::CoherentSplitMesh::InterfaceID()) != nullptr, split)
            << "limit " << limit;
        EXPECT_EQ(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()) != nullptr, !split)
            << "limit " << limit;
    }
}

TEST(ImageNode2, TheTextureComesByNameOrFromPixelDataAndBadDataIsReportedWithTheGeometryDrawn)
{
    CurveRig rig;
    AutoPtr<Devices::ASimpleTexture> named(RedTexture(8, 8));
    Objects::UString* name = Objects::Intern(u"ImageNode2.Named");
    // The texture must be in the device's cache before the visit, since the first case gives the
    // attribute nothing but this name.
    rig.device->Caches().Textures().Add(name, named.Get());
    std::vector<uint32_t> texels(16, 0xFF00FF00u);
    Objects::UString* cacheName = Objects::Intern(u"ImageNode2.Cached");

    struct Case
    {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so the texels and both
        // names are passed to every case, and each uses what it needs.
        void (*fill)(Objects::ImageAttribute&, const std::vector<uint32_t>&, Objects::UString*,
                     Objects::UString*);
        bool textured;
        const char* error;
    };
    // A 4 x 4 image of four-byte texels takes 64 bytes, which is 16 texels * 4. The short case
    // passes 20 bytes; the negative case passes all 64 with a width of -4 and gets the same
    // message.
    const std::vector<Case> cases = {
        {"by name",
         [](Objects::ImageAttribute& a, const std::vector<uint32_t>&, Objects::UString* n, Objects::UString*)
         { a.TextureName(n); },
         true, nullptr},
        {"pixels under a cache name",
         [](Objects::ImageAttribute& a, const std::vector<uint32_t>& t, Objects::UString*,
            Objects::UString* c)
         {
             a.PixelData(t.data(), t.size() * 4, 4, 4, 1, Objects::EFORMAT_R8G8B8A8_UNORM);
             a.CacheName(c);
         },
         true, nullptr},
        {"pixels",
         [](Objects::ImageAttribute& a, const std::vector<uint32_t>& t, Objects::UString*, Objects::UString*)
         { a.PixelData(t.data(), t.size() * 4, 4, 4, 1, Objects::EFORMAT_R8G8B8A8_UNORM); },
         true, nullptr},
        {"an unknown format",
         [](Objects::ImageAttribute& a, const std::vector<uint32_t>& t, Objects::UString*, Objects::UString*)
         { a.PixelData(t.data(), t.size() * 4, 4, 4, 1, Objects::EFORMAT_UNKNOWN); },
         false, "The image's pixel format cannot make a texture."},
        {"too few bytes",
         [](Objects::ImageAttribute& a, const std::vector<uint32_t>& t, Objects::UString*, Objects::UString*)
         { a.PixelData(t.data(), 20, 4, 4, 1, Objects::EFORMAT_R8G8B8A8_UNORM); },
         false, "The image's pixel data do not fit its size."},
        {"a negative size",
         [](Objects::ImageAttribute& a, const std::vector<uint32_t>& t, Objects::UString*, Objects::UString*)
         { a.PixelData(t.data(), t.size() * 4, -4, 4, 1, Objects::EFORMAT_R8G8B8A8_UNORM); },
         false, "The image's pixel data do not fit its size."},
    };
    for (const Case& c : cases)
    {
        Reports reports;
        AutoPtr<Objects::ImageAttribute> a(new Objects::ImageAttribute());
        c.fill(*a, texels, name, cacheName);
        AutoPtr<ImageNode2<float>> node(new ImageNode2<float>(PlaneImage<float>(a.Get())));
        rig.Visit(node.Get());
        // A texture that cannot be made costs the node only its texture: the mesh and the solid
        // effect are still expected.
        ASSERT_NE(MeshOf(node->Item()), nullptr) << c.what << ": the geometry is drawn all the same";
        Devices::SolidEffectInstance* solid = SolidOf(node->Item());
        ASSERT_NE(solid, nullptr) << c.what;
        EXPECT_EQ(solid->Texture() != nullptr, c.textured) << c.what;
        EXPECT_EQ(reports.errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{})
            << c.what;
    }
    // The node and attribute that supplied these pixels went out of scope with their loop turn, so
    // the entry is found through the cache alone.
    EXPECT_NE(rig.device->Caches().Textures().Find(cacheName), nullptr) << "shared under the cache name";
}

TEST(ImageNode2, BlendFlagsOpacityAndANewEffectReachTheDrawnItem)
{
    struct Case
    {
        bool replace, modulate;
        Devices::ETextureBlendMode mode;
    };
    // Replace wins when both flags are set, and modulate counts only without it. With neither, the
    // node leaves the effect's own mode alone.
    const std::vector<Case> cases = {
        {true, true, Devices::eTextureBlendReplace},
        {true, false, Devices::eTextureBlendReplace},
        {false, true, Devices::eTextureBlendModulate},
        {false, false, Devices::eTextureBlendReplace}, // left as the effect had it
    };
    CurveRig rig;
    AutoPtr<Devices::ASimpleTexture> texture(RedTexture(2, 2));
    Objects::UString* name = Objects::Intern(u"ImageNode2.Blend");
    rig.device->Caches().Textures().Add(name, texture.Get());
    for (const Case& c : cases)
    {
        AutoPtr<Objects::ImageAttribute> a(new Objects::ImageAttribute());
        a->TextureName(name);
        a->BlendReplace(c.replace);
        a->BlendModulate(c.modulate);
        a->Opacity(0.5f);
        AutoPtr<ImageNode2<double>> node(new ImageNode2<double>(PlaneImage<double>(a.Get())));
        // This first visit creates the effect that is cloned below.
        rig.Visit(node.Get());
        // A new effect after the first realization is drawn at the next one.
        AutoPtr<Devices::SolidEffectInstance> effect(
            static_cast<Devices::SolidEffectInstance*>(SolidOf(node->Item())->Clone()));
        // The clone starts from a known mode, whatever the first visit left in it. The third case
        // can therefore end in modulate only if the node writes that mode to the new effect.
        effect->TextureBlendMode(Devices::eTextureBlendReplace);
        node->EffectInst(effect.Get());
        node->UseDrawOrderZ(true);
        rig.Visit(node.Get());
        // The clone is a separate object, so pointer equality proves that the item switched to it.
        // The checks that follow read the same object to see that opacity and draw order reached
        // it.
        ASSERT_EQ(node->Item()->EffectInst(), effect.Get());
        EXPECT_EQ(effect->TextureBlendMode(), c.mode);
        EXPECT_EQ(effect->Opacity(), 0.5f);
        EXPECT_TRUE(effect->UseDrawOrderZ());
    }
}
} // namespace
} // namespace CurveTests
