// Scene packages and archives: the zip file itself, the parts of a package
// (the data layer's XML and the mesh pages), and whole world loads through a
// package and through an archive of host streams.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "core/style/StyleGraph.h"
#include "fuzz/FuzzTarget.h"
#include "platform/data/DataStore.h"
#include "platform/data/Package.h"
#include "platform/data/XMLFrontEnd.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "platform/objects/geometry/Polyline.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/geometry/curves/Circle.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/factory/ClassFactory.h"
#include "primitives/curves/CircleNode.h"
#include "primitives/curves/PolylineNode.h"
#include "primitives/surfaces/curved/SphereNode.h"
#include "serialization/drivers/DataPackage.h"
#include "serialization/persistence/PersistentObjectManager.h"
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

bool LoadWorld(const uint8_t* data, size_t size, bool archive)
{
    // Stored style graphs name the style fragments.
    RegisterStyleFragments();
    // A graph loaded before is registered under its name and would be
    // cloned instead of read.
    Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(u"SeedStyledWorldGraph"));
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
    // Every XML part reads as a store or is refused with a reason.
    std::function<void(const IAsset&)> walk = [&](const IAsset& asset)
    {
        for (const auto& part : asset.parts())
        {
            const std::vector<uint8_t>& bytes = *part->bytes();
            std::unique_ptr<Q::core::storage::datastore::IDataStore> store(
                Q::core::storage::datastore::IDataStore::make(nullptr, 64, 0, 0));
            std::string error;
            Q::data::format::xml::IXMLFrontEnd::parseText(store.get(), std::string(bytes.begin(), bytes.end()),
                                                        &error);
        }
        for (const auto& child : asset.assets())
            walk(*child);
    };
    if (auto root = package->findAsset(u"Vyx"))
        walk(*root);
    return true;
}

bool ReadPackagePart(const uint8_t* data, size_t size, std::string& reason)
{
    // The first line names the part of the seed package; the rest replaces its bytes.
    BasePackage& base = Base();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line = input.find('\n');
    const std::u16string name = OS::Utf8ToUtf16(input.substr(0, line));
    auto found = std::find_if(base.parts.begin(), base.parts.end(),
                              [&](const auto& p) { return p.first->name() == name; });
    if (line == std::string::npos || found == base.parts.end())
    {
        reason = "names no part of the seed package";
        return false;
    }
    found->first->bytes()->assign(input.begin() + std::ptrdiff_t(line + 1), input.end());
    bool loaded = false;
    {
        Graphics::PersistentObjectManager manager(Device());
        loaded = manager.LoadWorld(base.package.Get(), u"DefaultScene");
    }
    *found->first->bytes() = found->second;
    return loaded;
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
    for (const char* target : {"world_package", "host_stream", "package_zip", "package_part"})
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
    fs::copy_file(package, root / "package_zip" / "seed_world.vyx", fs::copy_options::overwrite_existing, ignored);
    bool written = true;
    for (const auto& [part, bytes] : Base().parts)
    {
        const std::string name = OS::Utf16ToUtf8(part->name());
        std::ofstream out(root / "package_part" / ("seed_" + name), std::ios::binary);
        out << name << '\n';
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        written = written && bool(out);
    }
    return written;
}
} // namespace Vyx::Fuzz
