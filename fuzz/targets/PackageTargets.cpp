// Scene packages and archives: the zip file itself, the parts of a package
// (the data layer's XML and the mesh pages), and whole world loads through a
// package and through an archive of host streams.

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/bsp/BSPWorld.h"
#include "core/drawOrder/DrawOrderWorld.h"
#include "core/nodes/Billboard.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "core/style/StyleGraph.h"
#include "pipeline/lists/ARenderList.h"
#include "fuzz/FuzzTarget.h"
#include "platform/data/DataStore.h"
#include "platform/data/Deflate.h"
#include "platform/data/Package.h"
#include "platform/data/PieceOutline.h"
#include "platform/data/XMLFrontEnd.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/FragmentEffect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/effects/SymbolSetEffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "platform/objects/geometry/ClipPolyline.h"
#include "platform/objects/geometry/Polyline.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/geometry/curves/Circle.h"
#include "platform/objects/geometry/curves/CircleArc.h"
#include "platform/objects/geometry/curves/Ellipse.h"
#include "platform/objects/geometry/curves/EllipseArc.h"
#include "platform/objects/geometry/curves/LineSegment.h"
#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/curves/XLine.h"
#include "platform/objects/geometry/surfaces/BoundedPlane.h"
#include "platform/objects/geometry/surfaces/Box.h"
#include "platform/objects/geometry/surfaces/Cone.h"
#include "platform/objects/geometry/surfaces/Cylinder.h"
#include "platform/objects/geometry/surfaces/Disk.h"
#include "platform/objects/geometry/surfaces/Torus.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/factory/ClassFactory.h"
#include "primitives/curves/CircleArcNode.h"
#include "primitives/curves/CircleNode.h"
#include "primitives/curves/CurveNode.h"
#include "primitives/curves/EllipseArcNode.h"
#include "primitives/curves/EllipseNode.h"
#include "primitives/curves/LineSegmentNode.h"
#include "primitives/curves/PolylineNode.h"
#include "primitives/curves/RayNode.h"
#include "primitives/curves/XLineNode.h"
#include "primitives/surfaces/base/SurfaceStyle.h"
#include "primitives/surfaces/cones/ConeNode.h"
#include "primitives/surfaces/cones/CylinderNode.h"
#include "primitives/surfaces/curved/DiskNode.h"
#include "primitives/surfaces/curved/SphereNode.h"
#include "primitives/surfaces/curved/TorusNode.h"
#include "primitives/surfaces/planes/BoundedPlaneNode.h"
#include "primitives/surfaces/planes/PlaneNode.h"
#include "primitives/surfaces/solids/BoxNode.h"
#include "serialization/drivers/DataPackage.h"
#include "serialization/persistence/PersistentDrawOrderObjectManager.h"
#include "serialization/persistence/PersistentObjectManager.h"
#include "script/fragments/ScriptFragment.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"

namespace Vyx::Fuzz
{
namespace
{
namespace Q = quorvan::platform;
using Q::data::type::asset::v1::IAsset;

// The device every load works with, made once.
Devices::AVirtualDevice* Device()
{
    static Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    return device.Get();
}

Devices::SimpleMesh* Box(float size)
{
    float xyz[24];
    for (int i = 0; i < 8; ++i)
    {
        xyz[i * 3 + 0] = (i & 1) ? size : 0.0f;
        xyz[i * 3 + 1] = (i & 2) ? size : 0.0f;
        xyz[i * 3 + 2] = (i & 4) ? size : 0.0f;
    }
    static const uint16_t faces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    auto* vb = Devices::BufferCache::CreateVertexBuffer(Devices::FormatCache::Acquire(Devices::eVFPosition), 8, xyz);
    auto* ib = Devices::BufferCache::CreateIndexBuffer(36, 0, faces);
    Objects::Box3 box({0, 0, 0}, {size, size, size});
    return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb, ib, &box);
}

// A small world: two nodes sharing a mesh, and a group holding a third.
bool SaveSeedWorld(const std::string& path, bool archive)
{
    Graphics::PersistentObjectManager manager(Device());
    Objects::AutoPtr<Devices::SimpleMesh> shared(Box(1.0f));
    for (float x : {0.0f, 2.0f})
    {
        auto* node = new Graphics::GeometryNode();
        node->RenderGeometry(shared.Get());
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, 0, 0})), false);
        manager.World()->Add(node);
    }
    auto* group = new Graphics::GroupNode();
    group->World(Objects::AutoPtr<Graphics::BSPWorld>(new Graphics::BSPWorld()));
    auto* inner = new Graphics::GeometryNode();
    inner->RenderGeometry(Objects::AutoPtr<Devices::SimpleMesh>(Box(0.5f)).Get());
    group->AddChild(inner, true);
    manager.World()->Add(group);
    const std::u16string wide = OS::Utf8ToUtf16(path);
    return manager.SaveWorld(wide.c_str(), archive, u"DefaultScene");
}

// A draw-order world of three nodes over two segments with a hole between
// them and an empty segment at the front.
bool SaveDrawOrderWorld(const std::string& path, bool archive)
{
    Objects::AutoPtr<Graphics::DrawOrderWorld> world(new Graphics::DrawOrderWorld(
        Device(), Graphics::PersistentDrawOrderObjectManager::kOwnAcceleration, true, 4,
        Graphics::PersistentDrawOrderObjectManager::kOwnStep));
    Graphics::PersistentDrawOrderObjectManager manager(Device(), world.Get());
    Objects::AutoPtr<Devices::SimpleMesh> shared(Box(1.0f));
    auto node = [&](float x)
    {
        Objects::AutoPtr<Graphics::GeometryNode> made(new Graphics::GeometryNode());
        made->RenderGeometry(shared.Get());
        made->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, 0, 0})), false);
        return made;
    };
    world->AddAtFront(node(0.0f).Get());
    world->AddAtBack(node(1.0f).Get());
    world->AddSegment(2);
    world->AddAtFront(node(2.0f).Get());
    world->AddSegment(3);
    const std::u16string wide = OS::Utf8ToUtf16(path);
    return manager.SaveWorld(wide.c_str(), archive, u"DefaultScene");
}

// Primitive nodes of one precision: a circle and a sphere, each with a
// clipping-plane set (one with a plane switched off), and a closed polyline.
template <class T> void AddPrimitives(Objects::IWorld* world, float offset)
{
    using V = vec3<T>;
    auto* circle = new Graphics::CircleNode<T>(new Objects::Circle<T>(V{T(1.5), T(2), T(3)}, T(2.25), V{0, 0, 1}));
    Objects::ListOfPoints3D<T> points;
    for (int i = 0; i < 4; ++i)
        points.Add(V{T(i * 1.5), T(i * i * 0.5), T(0.25)});
    auto* polyline = new Graphics::PolylineNode<T>(new Objects::Polyline<T>(points, true));
    auto* sphere = new Graphics::SphereNode<T>(new Objects::Sphere<T>(V{T(-1), T(0.5), T(2)}, T(1.75)));
    Objects::XPlane<T> planes[3];
    for (int i = 0; i < 3; ++i)
        planes[i] = Objects::XPlane<T>(vec4<T>{T(0.6), T(0.8), T(0), T(0.5 + i)});
    Objects::AutoPtr<Objects::XPlaneSet<T>> set(new Objects::XPlaneSet<T>(3, planes));
    set->EnableMask(5);
    circle->ClippingPlanes(set.Get());
    sphere->ClippingPlanes(Objects::AutoPtr<Objects::XPlaneSet<T>>(new Objects::XPlaneSet<T>(1, planes)).Get());
    float x = offset;
    for (Graphics::ARenderNode* node : std::initializer_list<Graphics::ARenderNode*>{circle, polyline, sphere})
    {
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, 0, 0})), false);
        world->Add(node);
        x += 4.0f;
    }
}

bool SavePrimitiveWorld(const std::string& path, bool archive)
{
    Graphics::PersistentObjectManager manager(Device());
    AddPrimitives<float>(manager.World(), 0.0f);
    AddPrimitives<double>(manager.World(), 20.0f);
    const std::u16string wide = OS::Utf8ToUtf16(path);
    return manager.SaveWorld(wide.c_str(), archive, u"DefaultScene");
}

// Two nodes sharing a style graph (to-stylization, then model-to-screen)
// whose open input holds a value of its own.
bool SaveStyledWorld(const std::string& path, bool archive)
{
    RegisterStyleFragments();
    using Graphics::StyleFragment;
    auto out = [](StyleFragment* f)
    {
        return static_cast<Devices::OutParameter*>(
            f->Output(StyleFragment::OutputCacheID())->GetInterface(Devices::OutParameter::InterfaceID()));
    };
    Objects::AutoPtr<Graphics::StyleGraph> graph(new Graphics::StyleGraph());
    graph->Name(Objects::Intern(u"SeedStyledWorldGraph"));
    auto* to = new Graphics::ToStylizationDataTypeFragment();
    auto* m2s = new Graphics::ModelToScreenLineFragment();
    Devices::FragmentGraph::Connect(out(to), static_cast<Devices::InParameter*>(
                                                 m2s->Input(StyleFragment::InputCacheID())
                                                     ->GetInterface(Devices::InParameter::InterfaceID())));
    graph->AddGraph(out(m2s), false);
    if (Devices::AParameter* open = graph->Inputs()[StyleFragment::InputCacheID()])
        open->AsUStringArray({Objects::Intern(u"SeedLines")});
    Graphics::PersistentObjectManager manager(Device());
    Objects::AutoPtr<Devices::SimpleMesh> shared(Box(1.0f));
    for (float x : {0.0f, 2.0f})
    {
        auto* node = new Graphics::GeometryNode();
        node->RenderGeometry(shared.Get());
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, 0, 0})), false);
        node->Style(graph.Get());
        manager.World()->Add(node);
    }
    const std::u16string wide = OS::Utf8ToUtf16(path);
    return manager.SaveWorld(wide.c_str(), archive, u"DefaultScene");
}

// A node drawn with a texture that holds every stored texture key: a cube
// map of three levels with an atlas over itself, every key off its default.
bool SaveTexturedWorld(const std::string& path, bool archive)
{
    Devices::ARenderEffect* effect = Device()->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    if (!effect)
        return false;
    Objects::AutoPtr<Devices::EffectInstance> instance(effect->NewInstance());
    auto* solid = static_cast<Devices::SolidEffectInstance*>(
        instance ? instance->GetInterface(Devices::SolidEffectInstance::InterfaceID()) : nullptr);
    if (!solid)
        return false;
    Objects::AutoPtr<Devices::ASimpleTexture> cube(new Devices::ASimpleTexture(
        Devices::eRasterKindCube, 4, 4, 1, Objects::EFORMAT_R8G8B8A8_UNORM, nullptr, 3));
    for (int level = 0; level < cube->MipLevels(); ++level)
    {
        void* data = nullptr;
        int pitch = 0;
        if (!cube->LockLevel(level, 2, &data, &pitch))
            return false;
        for (size_t i = 0; i < cube->LevelBytes(level); ++i)
            static_cast<uint8_t*>(data)[i] = uint8_t(i * 29 + level);
        cube->UnlockLevel(level);
    }
    cube->Name(Objects::Intern(u"SeedCube"));
    cube->ResizeMethod(Devices::eResizeExact);
    cube->PhysicalScale(0.25f);
    cube->HasAlpha(true);
    cube->HasZeroAlpha(true);
    cube->HasTransparentAlpha(true);
    cube->NotCompressible(true);
    cube->LODNumber(2);
    cube->ContentSize(3, 3);
    cube->ArraySlices(2);
    cube->EnvMapType(1);
    cube->MaxAvailableLevel(2);
    cube->Priority(5);
    Objects::AutoPtr<Devices::UniformAtlas> atlas(new Devices::UniformAtlas(cube.Get(), {2, 2}, 0));
    atlas->Add(Objects::Intern(u"corner"), nullptr, 3);
    cube->Atlas(atlas.Get());
    solid->Texture(Objects::AutoPtr<Devices::TextureInstance>(new Devices::TextureInstance(cube.Get())).Get());
    Graphics::PersistentObjectManager manager(Device());
    auto* node = new Graphics::GeometryNode();
    node->RenderGeometry(Objects::AutoPtr<Devices::SimpleMesh>(Box(1.0f)).Get());
    node->EffectInst(instance.Get());
    manager.World()->Add(node);
    const std::u16string wide = OS::Utf8ToUtf16(path);
    return manager.SaveWorld(wide.c_str(), archive, u"DefaultScene");
}

// The stock effect of the name, a new instance of it, or null.
Devices::EffectInstance* StockInstance(const char16_t* name)
{
    Devices::ARenderEffect* effect = Device()->Caches().Effects().Acquire(Objects::Intern(name));
    return effect ? effect->NewInstance() : nullptr;
}

// One node of each curve and surface kind of one precision, with small
// sampling counts: the curve node holds a list of every curve kind (a clip
// polyline among them), some surfaces share a surface style, and a few
// nodes have clipping planes.
template <class T> bool AddGeometryNodes(Objects::IWorld* world, float offset, Devices::EffectInstance* material)
{
    using namespace Objects;
    using V = vec3<T>;
    auto sampled = [](auto* curve, int n)
    {
        curve->SamplingCount(n);
        curve->Interval().LowerUpper({T(0.125), T(0.8125)});
        return curve;
    };
    auto gridded = [](auto* surface, int u, int v)
    {
        surface->SamplingCountU(u);
        surface->SamplingCountV(v);
        surface->IntervalU({T(0.1), T(0.7)});
        surface->IntervalV({T(0.2), T(0.9)});
        return surface;
    };
    ListOfPoints3D<T> points;
    for (int i = 0; i < 3; ++i)
        points.Add(V{T(i * 1.5 + 0.1), T(i * i - 0.3), T(1.0 / (i + 3))});
    auto* clip = sampled(new ClipPolyline<T>(points, false), 3);
    clip->Bound(SBox3({-1.25, -2.5, -3.75}, {4.125, 5.25, 6.375}));
    clip->Invert(true);
    auto* list = sampled(new ListOfCurves<T>(), 4);
    Curve<T>* curves[] = {new Circle<T>(V{1, 2, 3}, T(2.5), V{0, 0, 1}),
                          new CircleArc<T>(V{1, 2, 3}, V{3.5, 2, 3}, V{0, 0, 1}, T(1.25)),
                          new Ellipse<T>(V{0.5, -1.5, 2.25}, V{1, 0, 0}, V{0, 0, 1}, T(3.75), T(1.25)),
                          new EllipseArc<T>(V{-0.5, 1.5, 2}, V{0, 1, 0}, V{1, 0, 0}, T(2.75), T(1.5), T(0.25), T(2.75)),
                          new LineSegment<T>(V{0.5, 1.25, -2}, V{4.5, 3.25, 6}),
                          new Ray<T>(V{1.5, -0.25, 1}, V{0.6, 0.8, 0}),
                          new XLine<T>(V{-1.5, 0.25, 1}, V{0, 0.6, 0.8}),
                          new Polyline<T>(points, true),
                          clip};
    for (Curve<T>* c : curves)
    {
        AutoPtr<Curve<T>> hold(c);
        list->Add(c);
    }
    std::vector<Graphics::ARenderNode*> lines = {
        new Graphics::CircleNode<T>(sampled(new Circle<T>(V{1.5, 2, 3}, T(2.25), V{0, 0, 1}), 5)),
        new Graphics::CircleArcNode<T>(sampled(new CircleArc<T>(V{1, 2, 3}, V{3, 2, 3}, V{0, 0, 1}, T(1.5)), 4)),
        new Graphics::CurveNode<T>(list),
        new Graphics::EllipseNode<T>(
            sampled(new Ellipse<T>(V{0.5, -1.5, 2}, V{1, 0, 0}, V{0, 0, 1}, T(3.5), T(1.25)), 5)),
        new Graphics::EllipseArcNode<T>(sampled(
            new EllipseArc<T>(V{-0.5, 1.5, 2}, V{0, 1, 0}, V{1, 0, 0}, T(2.5), T(1.5), T(0.5), T(2.5)), 4)),
        new Graphics::LineSegmentNode<T>(sampled(new LineSegment<T>(V{0, 1, -2}, V{4, 3, 6}), 2)),
        new Graphics::PolylineNode<T>(sampled(new Polyline<T>(points, false), 3)),
        new Graphics::RayNode<T>(sampled(new Ray<T>(V{1, 0, 1}, V{0.6, 0.8, 0}), 2)),
        new Graphics::XLineNode<T>(sampled(new XLine<T>(V{-1, 0, 1}, V{0, 0.6, 0.8}), 2)),
    };
    Objects::AutoPtr<Graphics::SurfaceStyle> style(new Graphics::SurfaceStyle(material));
    style->ViewType(6, true);
    std::vector<Graphics::ARenderNode*> surfaces = {
        new Graphics::BoundedPlaneNode<T>(gridded(new BoundedPlane<T>(V{0.5, 0.25, -1}, V{2, 0, 0}, V{0, 3.5, 0}), 2, 2)),
        new Graphics::ConeNode<T>(gridded(new Cone<T>(V{1, 2, 3}, V{0, 0.6, 0.8}, T(4.5), T(1.75)), 4, 2)),
        new Graphics::CylinderNode<T>(gridded(new Cylinder<T>(V{-1, 2, -3}, V{0.8, 0, 0.6}, T(2.5), T(0.75)), 4, 2)),
        new Graphics::DiskNode<T>(gridded(new Disk<T>(V{3, 1, 2}, T(1.375), V{0, 1, 0}), 4, 2)),
        new Graphics::PlaneNode<T>(gridded(new XPlane<T>(vec4<T>{T(0.6), T(0), T(0.8), T(-2.5)}), 2, 2)),
        new Graphics::SphereNode<T>(gridded(new Sphere<T>(V{1, 2, 3}, T(2.5)), 4, 3)),
        new Graphics::TorusNode<T>(gridded(new Torus<T>(V{0.5, 1, 1.5}, T(3.25), T(0.625), V{0, 0, 1}), 4, 3)),
    };
    for (size_t i = 0; i < lines.size(); ++i)
    {
        auto* line = static_cast<Graphics::ALineNode<T>*>(lines[i]->GetInterface(Graphics::ALineNode<T>::InterfaceID()));
        if (!line)
            return false;
        if (i % 2 == 0)
            line->EffectInst(material);
    }
    for (size_t i = 0; i < surfaces.size(); ++i)
    {
        auto* surface =
            static_cast<Graphics::ASurfaceNode<T>*>(surfaces[i]->GetInterface(Graphics::ASurfaceNode<T>::InterfaceID()));
        if (!surface)
            return false;
        if (i % 2 == 1)
            surface->EffectInst(material);
        if (i % 3 == 0)
            surface->SurfaceStyles(style.Get());
    }
    auto* box = new Graphics::BoxNode<T>(
        new Objects::Box<T>(V{1, -2, 3}, V{0.6, 0.8, 0}, V{-0.8, 0.6, 0}, V{0, 0, 1}, T(1.5), T(2.5), T(3.5)));
    XPlane<T> planes[3];
    for (int i = 0; i < 3; ++i)
        planes[i] = XPlane<T>(vec4<T>{T(0.6), T(0.8), T(0), T(0.5 + i)});
    Objects::AutoPtr<XPlaneSet<T>> set(new XPlaneSet<T>(3, planes));
    set->EnableMask(5);
    lines[0]->ClippingPlanes(set.Get());
    box->ClippingPlanes(set.Get());
    lines.insert(lines.end(), surfaces.begin(), surfaces.end());
    lines.push_back(box);
    float x = offset;
    for (Graphics::ARenderNode* node : lines)
    {
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, 0.5f * x, 0})), false);
        world->Add(node);
        x += 1.0f;
    }
    return true;
}

// Every curve and surface node kind of both precisions.
bool SaveGeometryWorld(const std::string& path, bool archive)
{
    Objects::AutoPtr<Devices::EffectInstance> material(StockInstance(u"Stock_Solid"));
    if (!material)
        return false;
    if (auto* solid = static_cast<Devices::SolidEffectInstance*>(
            material->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
        solid->Color({0.75f, 0.25f, 0.5f});
    Graphics::PersistentObjectManager manager(Device());
    if (!AddGeometryNodes<float>(manager.World(), 0.0f, material.Get()) ||
        !AddGeometryNodes<double>(manager.World(), 30.0f, material.Get()))
        return false;
    const std::u16string wide = OS::Utf8ToUtf16(path);
    return manager.SaveWorld(wide.c_str(), archive, u"DefaultScene");
}

// The names of the fragment effect of the resource seed and of its two
// fragments; a load registers the fragments and caches the effect under
// them, which the next load would use instead of reading them.
const char16_t* const kSeedFragmentNames[] = {u"SeedFxPixel", u"SeedFxNormal"};
const char16_t* const kSeedFragmentEffect = u"SeedFxEffect";

void ForgetSeedFragments()
{
    for (const char16_t* name : kSeedFragmentNames)
        Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(name));
    Device()->Caches().Effects().Remove(Objects::Intern(kSeedFragmentEffect));
}

Objects::AutoPtr<Graphics::ScriptFragment> SeedScript(const char16_t* name, const char16_t* input, float value)
{
    Objects::AutoPtr<Graphics::ScriptFragment> f(new Graphics::ScriptFragment());
    f->Name(Objects::Intern(name));
    Objects::AutoPtr<Devices::InParameter> in(
        new Devices::InParameter(f.Get(), Objects::Intern(input), Devices::AParameter::eFloat));
    in->AsFloat(value);
    f->Inputs().Add(in.Get());
    return f;
}

// An effect of the seeds' own whose parameters hold a sampler state and a
// texture besides values, made in the device's cache for saving and loading
// (stored instances name it), or null.
Devices::ARenderEffect* SeedEffect()
{
    static const char text[] = "@effect SeedSampledMaterial\n"
                               "@parameter float4 Diffuse 1 1 1 1\n"
                               "@parameter int Mode 2\n"
                               "@parameter matrix Transform\n"
                               "@parameter sampler Samp\n"
                               "@parameter texture Tex\n"
                               "@technique Main\n@pass P0\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
    return Device()->Caches().Effects().Acquire(text, sizeof text - 1, Objects::Intern(u"SeedSampledMaterial"),
                                                nullptr, 0);
}

// Sets every sampler parameter of the instance to the sampler and every
// texture parameter to the texture.
void BindLinks(Devices::EffectInstance& instance, Devices::ASamplerState* sampler, Devices::TextureInstance* texture)
{
    Devices::AParameterSet& set = instance.Parameters();
    for (int i = 0; i < set.Count(); ++i)
    {
        Devices::AParameter* p = set[i];
        if (p->Type() == Devices::AParameter::eSampler)
            p->AsSampler(sampler);
        else if (p->Type() == Devices::AParameter::eTexture && texture)
            p->AsTexture(texture);
    }
}

// The resources a world's nodes hold: a LOD mesh with a basic material
// whose sampler and texture parameters are bound, a billboard, a group of
// a render list, a symbol set whose catalog has an atlas (drawn through its
// own effect, and saved before its points are made), a LOD texture and
// an instance of a fragment effect with a value of its own.
bool SaveResourceWorld(const std::string& path, bool archive)
{
    ForgetSeedFragments();
    Graphics::PersistentObjectManager manager(Device());
    Objects::IWorld* world = manager.World();
    auto place = [](Graphics::ARenderNode* node, float x)
    {
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, 0, 0})), false);
        return node;
    };
    auto geometry = [&](Devices::IRenderGeom* geom, Devices::EffectInstance* fx, float x)
    {
        auto* node = new Graphics::GeometryNode();
        node->RenderGeometry(geom);
        node->EffectInst(fx);
        place(node, x);
        return node;
    };

    // The LOD texture of two levels, drawn through a solid effect.
    const uint8_t small[4] = {1, 2, 3, 4};
    uint8_t large[2 * 2 * 4];
    for (size_t i = 0; i < sizeof large; ++i)
        large[i] = uint8_t(i * 13);
    Objects::AutoPtr<Devices::LODTexture> lodTexture(new Devices::LODTexture());
    Objects::AutoPtr<Devices::ASimpleTexture> level0(
        new Devices::ASimpleTexture(1, 1, Objects::EFORMAT_R8G8B8A8_UNORM, small));
    Objects::AutoPtr<Devices::ASimpleTexture> level2(
        new Devices::ASimpleTexture(2, 2, Objects::EFORMAT_R8G8B8A8_UNORM, large));
    level2->LODNumber(2);
    if (!lodTexture->AddLOD(level0.Get()) || !lodTexture->AddLOD(level2.Get()))
        return false;
    Objects::AutoPtr<Devices::TextureInstance> lodInstance(new Devices::TextureInstance(lodTexture.Get()));
    Objects::AutoPtr<Devices::EffectInstance> solid(StockInstance(u"Stock_Solid"));
    auto* solidFx = static_cast<Devices::SolidEffectInstance*>(
        solid ? solid->GetInterface(Devices::SolidEffectInstance::InterfaceID()) : nullptr);
    if (!solidFx)
        return false;
    solidFx->Texture(lodInstance.Get());

    // The basic material, its links bound to a sampler state and a texture.
    Objects::AutoPtr<Devices::EffectInstance> basic(StockInstance(u"Stock_BasicMaterial"));
    if (!basic)
        return false;
    Devices::ASamplerState* sampler =
        Device()->Caches().SamplerStates().Acquire(Devices::eFilterPoint, Devices::eAddressWrap);
    Objects::AutoPtr<Devices::TextureInstance> plain(new Devices::TextureInstance(level2.Get()));
    BindLinks(*basic, sampler, plain.Get());
    Devices::ARenderEffect* sampled = SeedEffect();
    Objects::AutoPtr<Devices::EffectInstance> bound(sampled ? sampled->NewInstance() : nullptr);
    if (!bound || !bound->SetFloat4(Objects::Intern(u"Diffuse"), 0.75f, 0.25f, 0.5f, 1.0f) ||
        !bound->SetInt(Objects::Intern(u"Mode"), 7))
        return false;
    BindLinks(*bound, sampler, plain.Get());

    Objects::AutoPtr<Devices::SimpleMesh> shared(Box(1.0f));
    Objects::AutoPtr<Devices::LODMesh> lod(new Devices::LODMesh());
    lod->AddMesh(0.25f, shared.Get());
    lod->AddMesh(1.0f, Objects::AutoPtr<Devices::SimpleMesh>(Box(2.0f)).Get());
    world->Add(geometry(lod.Get(), basic.Get(), 0.0f));
    world->Add(geometry(shared.Get(), solid.Get(), 3.0f));
    world->Add(geometry(shared.Get(), bound.Get(), 4.5f));

    Graphics::GeometryNode* faced = geometry(shared.Get(), nullptr, 6.0f);
    Objects::AutoPtr<Graphics::Billboard> billboard(new Graphics::Billboard());
    billboard->Alignment(Graphics::Billboard::AxisAligned);
    billboard->RotationAxis({0, 0, 2});
    billboard->AnchorPosition({1, 2, 3});
    billboard->FixedScaleFactors(0.5f, 0.75f);
    billboard->ReserveWorldScale(true);
    billboard->FixedPositionFlag(true);
    billboard->ScreenPosition({4, 5, 6});
    faced->SetFlags(Graphics::ItemFlag::Billboard, true);
    faced->AddRefCountedAttachment(Graphics::Billboard::InterfaceID(), billboard.Get());
    world->Add(faced);

    // The symbol set, its catalog cut by an atlas.
    Objects::AutoPtr<Devices::ASymbolSet> symbols(new Devices::ASymbolSet());
    for (int i = 0; i < 3; ++i)
        symbols->Add(Devices::ASymbol(10 + i, {float(i), 2.0f * i, -1.0f}, {0.25f * i, 0.5f, 1.0f, 0.75f}));
    uint8_t cells[4 * 4];
    for (size_t i = 0; i < sizeof cells; ++i)
        cells[i] = uint8_t(i * 17);
    Objects::AutoPtr<Devices::ASimpleTexture> catalog(
        new Devices::ASimpleTexture(4, 4, Objects::EFORMAT_R8_UNORM, cells));
    Objects::AutoPtr<Devices::UniformAtlas> atlas(new Devices::UniformAtlas(catalog.Get(), {2, 2}, 0));
    atlas->Add(Objects::Intern(u"dot"), nullptr, 1);
    catalog->Atlas(atlas.Get());
    symbols->Catalog(catalog.Get());
    // Drawn through the symbol set's own effect, its atlas bound.
    Objects::AutoPtr<Devices::SymbolSetEffectInstance> symbolFx(
        Devices::SymbolSetEffectInstance::Acquire(*Device()));
    if (!symbolFx)
        return false;
    symbolFx->SymbolSize(12.0f);
    symbolFx->SingleChannel(true);
    symbolFx->Texture(
        Objects::AutoPtr<Devices::TextureInstance>(new Devices::TextureInstance(catalog.Get())).Get());
    world->Add(geometry(symbols.Get(), symbolFx.Get(), 9.0f));

    // The fragment effect: a pixel fragment that is also the second
    // roughness fragment, and a normal fragment.
    Objects::AutoPtr<Graphics::ScriptFragment> pixel = SeedScript(kSeedFragmentNames[0], u"gloss", 0.5f);
    Objects::AutoPtr<Graphics::ScriptFragment> normal = SeedScript(kSeedFragmentNames[1], u"bump", 2.0f);
    Objects::AutoPtr<Devices::AFragmentEffect> fragmentEffect(
        new Devices::AFragmentEffect(Objects::Intern(kSeedFragmentEffect), Device()));
    if (!fragmentEffect->Initialize(pixel.Get(), normal.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, pixel.Get(), nullptr, nullptr))
        return false;
    Objects::AutoPtr<Devices::EffectInstance> fragmentFx(fragmentEffect->NewInstance());
    if (!fragmentFx || !fragmentFx->SetFloat(Objects::Intern(u"gloss"), 0.75f))
        return false;

    // A group of a render list holding a node of its own and one drawn with
    // the fragment effect.
    auto* group = new Graphics::GroupNode();
    place(group, 12.0f);
    group->World(Objects::AutoPtr<Graphics::ARenderList>(new Graphics::ARenderList(Device(), false)).Get());
    group->AddChild(geometry(shared.Get(), fragmentFx.Get(), 1.0f), true);
    group->AddChild(geometry(shared.Get(), basic.Get(), 2.0f), true);
    world->Add(group);
    const std::u16string wide = OS::Utf8ToUtf16(path);
    const bool saved = manager.SaveWorld(wide.c_str(), archive, u"DefaultScene");
    ForgetSeedFragments();
    return saved;
}

bool LoadWorld(const uint8_t* data, size_t size, bool archive)
{
    // Stored style graphs name the style fragments.
    RegisterStyleFragments();
    // A graph loaded before is registered under its name and would be
    // cloned instead of read.
    Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(u"SeedStyledWorldGraph"));
    ForgetSeedFragments();
    SeedEffect();
    const std::string path = InputFile(archive ? "archive.zip" : "package.vyx", data, size);
    const std::u16string wide = OS::Utf8ToUtf16(path);
    Graphics::PersistentObjectManager manager(Device());
    return manager.LoadWorld(wide.c_str(), archive, u"DefaultScene");
}

// The package the part target edits: the seed world of the world_package
// corpus (the part seeds were written from it), with the bytes of each of its
// parts as stored.
struct BasePackage
{
    Objects::AutoPtr<Serialization::DataPackage> package;
    std::vector<std::pair<Q::core::memory::SharedPtr<Q::data::type::asset::v1::IPart>, std::vector<uint8_t>>> parts;
};

BasePackage& Base()
{
    static BasePackage base = []
    {
        BasePackage b;
        const std::string path = std::string(VYX_FUZZ_DIR) + "/corpus/world_package/seed_world.vyx";
        b.package = new Serialization::DataPackage(OS::Utf8ToUtf16(path).c_str(), Serialization::ePackageOpen);
        auto scene = b.package->Package() ? b.package->Package()->findAsset(u"Vyx") : nullptr;
        scene = scene ? scene->findAsset(u"DefaultScene") : nullptr;
        if (!scene || scene->parts().empty())
            Fault("package_part: the seed package " + path + " holds no parts");
        for (const auto& part : scene->parts())
            b.parts.emplace_back(part, *part->bytes());
        return b;
    }();
    return base;
}
} // namespace

bool ReadPackageZip(const uint8_t* data, size_t size, std::string& reason)
{
    const std::string path = InputFile("zip.vyx", data, size);
    auto package = Q::package::IPackage::open(OS::Utf8ToUtf16(path), reason);
    if (!package)
        return false;
    // Every part inflates to its size and CRC and every XML part reads as a
    // store, or the package is refused with the first reason.
    bool whole = true;
    std::function<void(const IAsset&)> walk = [&](const IAsset& asset)
    {
        for (const auto& part : asset.parts())
        {
            if (!whole)
                return;
            const std::vector<uint8_t>& bytes = *part->bytes();
            if (part->damaged())
            {
                reason = "a part does not inflate to its size and CRC";
                whole = false;
                return;
            }
            const std::u16string& file = part->fileName();
            if (file.size() < 4 || file.compare(file.size() - 4, 4, u".xml") != 0)
                continue;
            std::unique_ptr<Q::core::storage::datastore::IDataStore> store(
                Q::core::storage::datastore::IDataStore::make(nullptr, 64, 0, 0));
            whole = Q::data::format::xml::IXMLFrontEnd::parseText(
                store.get(), std::string(bytes.begin(), bytes.end()), &reason);
        }
        for (const auto& child : asset.assets())
            if (whole)
                walk(*child);
    };
    if (auto root = package->findAsset(u"Vyx"))
        walk(*root);
    return whole;
}

namespace
{
// The bytes of a part built by repetition from `rest`: a head, a body and a
// tail cut by the first two 0x1E bytes, the body repeated (at most
// kMostCopies times, each copy followed by whitespace enough) until the part
// is longer than a part checked piece by piece must be, each copy with every
// 0x1F byte replaced by the copy's number (so that the records it holds
// have names of their own). Empty when `rest` has no body. The copies are
// few, so that an input costs a few records, not thousands.
std::string RepeatedPart(std::string_view rest)
{
    const size_t cut = rest.find('\x1e');
    const size_t end = cut == std::string_view::npos ? cut : rest.find('\x1e', cut + 1);
    if (end == std::string_view::npos || end == cut + 1)
        return {};
    const std::string_view head = rest.substr(0, cut), body = rest.substr(cut + 1, end - cut - 1),
                           tail = rest.substr(end + 1);
    constexpr size_t kLength = 2 * Q::core::io::Deflate::kPiece + Q::core::io::Deflate::kPiece / 4;
    constexpr size_t kMostCopies = 64;
    const size_t gap = kLength / kMostCopies > body.size() ? kLength / kMostCopies - body.size() : 0;
    std::string part(head);
    part.reserve(kLength + 2 * (body.size() + gap) + tail.size());
    for (size_t copy = 0; part.size() < kLength; ++copy)
    {
        const std::string number = std::to_string(copy);
        for (char c : body)
            if (c == '\x1f')
                part += number;
            else
                part += c;
        part.append(gap, copy % 2 ? '\n' : ' ');
    }
    part += tail;
    return part;
}
} // namespace

bool ReadPackagePart(const uint8_t* data, size_t size, std::string& reason)
{
    // The first line names the part of the seed package; the rest replaces
    // its bytes, or, when the name ends with '*', builds them by repetition
    // (RepeatedPart), so that a small input makes a part read piece by piece.
    BasePackage& base = Base();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line = input.find('\n');
    std::string named = input.substr(0, line);
    const bool repeated = !named.empty() && named.back() == '*';
    if (repeated)
        named.pop_back();
    const std::u16string name = OS::Utf8ToUtf16(named);
    auto found = std::find_if(base.parts.begin(), base.parts.end(),
                              [&](const auto& p) { return p.first->name() == name; });
    if (line == std::string::npos || found == base.parts.end())
    {
        reason = "names no part of the seed package";
        return false;
    }
    if (repeated)
    {
        const std::string part = RepeatedPart(std::string_view(input).substr(line + 1));
        if (part.empty())
        {
            reason = "a repeated part without a body";
            return false;
        }
        found->first->bytes()->assign(reinterpret_cast<const uint8_t*>(part.data()),
                                      reinterpret_cast<const uint8_t*>(part.data()) + part.size());
    }
    else
        found->first->bytes()->assign(data + line + 1, data + size);
    bool loaded = false;
    {
        Graphics::PersistentObjectManager manager(Device());
        loaded = manager.LoadWorld(base.package.Get(), u"DefaultScene");
    }
    // The same package as a file, read record by record when its records
    // are asked for: it must be accepted or refused as the package read
    // whole is.
    const std::u16string file = OS::Utf8ToUtf16(InputFile("part.vyx", nullptr, 0));
    std::string error;
    const bool saved = base.package->Package()->save(file, error);
    *found->first->bytes() = found->second;
    if (!saved)
        Fault("package_part: the edited package cannot be written: " + error);
    bool byRecord = false;
    {
        Graphics::PersistentObjectManager manager(Device());
        byRecord = manager.LoadWorld(file.c_str(), false, u"DefaultScene");
    }
    if (byRecord != loaded)
        Fault(std::string("package_part: the package read record by record is ") +
              (byRecord ? "accepted" : "refused") + " but read whole " + (loaded ? "accepted" : "refused"));
    return loaded;
}

bool CheckStoreOutline(const uint8_t* data, size_t size, std::string& reason)
{
    namespace xml = Q::data::format::xml;
    using Q::core::storage::datastore::IDataStore;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    const bool parsed = xml::IXMLFrontEnd::parseText(store.get(), text, &reason);
    xml::StoreOutline outline;
    std::string checked;
    if (xml::IXMLFrontEnd::outline(text.data(), text.size(), outline, &checked) != parsed || checked != reason)
        Fault("store_outline: the check without a tree says \"" + checked + "\" where reading says \"" + reason +
              "\"");
    // Checked in pieces side by side (cut at sizes that land anywhere in
    // tags, values and names: one of them for each input, chosen by its
    // length), the text is taken only when the check in turn takes it, and
    // then with the same outline.
    constexpr size_t kPieceSizes[] = {7, 61, 256};
    for (size_t piece : {kPieceSizes[text.size() % std::size(kPieceSizes)]})
    {
        if (text.empty())
            break;
        xml::StoreOutline pieces;
        const bool inPieces = xml::PieceOutline::Check(
            (text.size() + piece - 1) / piece, piece,
            [&](size_t i, std::vector<uint8_t>& out)
            {
                out.assign(text.begin() + std::ptrdiff_t(i * piece),
                           text.begin() + std::ptrdiff_t(std::min(text.size(), (i + 1) * piece)));
                return true;
            },
            pieces);
        if (inPieces && (!parsed || !(pieces == outline)))
            Fault("store_outline: checked in pieces of " + std::to_string(piece) + " bytes, the text is taken " +
                  (parsed ? "with another outline" : "where the check in turn says \"" + checked + "\""));
    }
    if (!parsed)
        return false;
    // The records read from where the check found them make the store again.
    std::unique_ptr<IDataStore> again(IDataStore::make(nullptr, 64, 0, 0));
    Q::data::structure::IContainer& top = *again->toplevel();
    auto read = [&](Q::data::structure::IContainer& into, const std::string& piece)
    {
        std::string error;
        if (!xml::IXMLFrontEnd::parseRecords(into, piece.data(), piece.size(), &error))
            Fault("store_outline: a record the check found does not read: " + error);
    };
    size_t split = 0;
    for (uint32_t i = 0; i < outline.records.size(); ++i)
    {
        const auto& span = outline.records[i];
        if (split < outline.splits.size() && outline.splits[split].record == i)
        {
            const auto& s = outline.splits[split++];
            std::string head;
            for (uint32_t p = 0; p < s.pieceCount; ++p)
                head += text.substr(outline.pieces[s.firstPiece + p].start, outline.pieces[s.firstPiece + p].length);
            read(top, head + "</c>");
            for (uint32_t c = 0; c < s.childCount; ++c)
            {
                const auto& child = outline.children[s.firstChild + c];
                read(*top.childAt(top.childCount() - 1), text.substr(child.start, child.length));
            }
        }
        else
            read(top, text.substr(span.start, span.length));
    }
    // And so do the store's own values, read into its top.
    std::string values;
    for (const auto& span : outline.values)
        values += text.substr(span.start, span.length);
    read(top, values);
    if (xml::IXMLFrontEnd::serializeText(again.get()) != xml::IXMLFrontEnd::serializeText(store.get()))
        Fault("store_outline: the records the check found do not make the store again");
    return true;
}

bool ReadWorldPackage(const uint8_t* data, size_t size, std::string&)
{
    return LoadWorld(data, size, false);
}

bool ReadHostStream(const uint8_t* data, size_t size, std::string&)
{
    return LoadWorld(data, size, true);
}

bool WriteSeedWorlds(const std::string& corpus)
{
    namespace fs = std::filesystem;
    const fs::path root(corpus);
    // The part seeds are the parts of the package the part target edits.
    if (fs::weakly_canonical(root) != fs::weakly_canonical(fs::path(VYX_FUZZ_DIR) / "corpus"))
        return false;
    std::error_code ignored;
    for (const char* target : {"world_package", "host_stream", "package_zip", "package_part", "store_outline"})
        fs::create_directories(root / target, ignored);
    const std::string package = (root / "world_package" / "seed_world.vyx").string();
    if (!SaveSeedWorld(package, false) || !SaveSeedWorld((root / "host_stream" / "seed_world.zip").string(), true))
        return false;
    if (!SavePrimitiveWorld((root / "world_package" / "seed_primitives.vyx").string(), false) ||
        !SavePrimitiveWorld((root / "host_stream" / "seed_primitives.zip").string(), true))
        return false;
    if (!SaveStyledWorld((root / "world_package" / "seed_styled.vyx").string(), false) ||
        !SaveStyledWorld((root / "host_stream" / "seed_styled.zip").string(), true))
        return false;
    if (!SaveTexturedWorld((root / "world_package" / "seed_textured.vyx").string(), false) ||
        !SaveTexturedWorld((root / "host_stream" / "seed_textured.zip").string(), true))
        return false;
    if (!SaveGeometryWorld((root / "world_package" / "seed_geometry.vyx").string(), false) ||
        !SaveGeometryWorld((root / "host_stream" / "seed_geometry.zip").string(), true))
        return false;
    if (!SaveResourceWorld((root / "world_package" / "seed_resources.vyx").string(), false) ||
        !SaveResourceWorld((root / "host_stream" / "seed_resources.zip").string(), true))
        return false;
    if (!SaveDrawOrderWorld((root / "world_package" / "seed_draworder.vyx").string(), false) ||
        !SaveDrawOrderWorld((root / "host_stream" / "seed_draworder.zip").string(), true))
        return false;
    fs::copy_file(package, root / "package_zip" / "seed_world.vyx", fs::copy_options::overwrite_existing, ignored);
    bool written = true;
    for (const auto& [part, bytes] : Base().parts)
    {
        const std::string name = OS::Utf16ToUtf8(part->name());
        std::ofstream out(root / "package_part" / ("seed_" + name), std::ios::binary);
        out << name << '\n';
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        written = written && bool(out);
        // Each data store's text is a seed of the check without a tree too.
        if (part->fileName().size() > 4 && part->fileName().substr(part->fileName().size() - 4) == u".xml")
        {
            std::ofstream text(root / "store_outline" / ("seed_" + name + ".xml"), std::ios::binary);
            text.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            written = written && bool(text);
        }
    }
    return written;
}
} // namespace Vyx::Fuzz
