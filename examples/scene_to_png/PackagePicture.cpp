// package.png: a scene saved to a package and loaded back. The world of a
// persistent object manager (ground, boxes, a pyramid and a group whose
// children it moves) is drawn, saved with SaveWorld to a scene package,
// loaded by a second manager with LoadWorld and drawn again; the host checks
// that the two pictures are the same pixel for pixel, and writes the second.

#include <cstdio>
#include <filesystem>

#include "Example.h"

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "serialization/persistence/PersistentObjectManager.h"

namespace Example
{
namespace
{
// A geometry node of a mesh kept on the processor side (a saved mesh is
// written from its buffers), moved by `at`.
Objects::AutoPtr<Graphics::GeometryNode> Node(AVirtualDevice& device, SimpleMesh* mesh, const vec3<float>& at)
{
    Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
    node->RenderItem(new RenderItem(Solid(device, {1, 1, 1}, eColorSourceVertices), mesh));
    node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(at)), false);
    return node;
}

void BuildScene(AVirtualDevice& device, Objects::IWorld& world)
{
    MeshMaker ground;
    ground.Quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0.5f, 0.55f, 0.45f});
    world.Add(Node(device, ground.Make(nullptr), {0, 0, 0}).Get());
    world.Add(Node(device, Box(nullptr, {0, 0, 0}, {1.2f, 1.8f, 1.2f}, {0.85f, 0.3f, 0.15f}), {-3.0f, 0, -1.0f}).Get());
    world.Add(Node(device, Pyramid(nullptr, {0, 0, 0}, 1.0f, 2.4f, {0.9f, 0.8f, 0.2f}), {0.0f, 0, 1.5f}).Get());
    // A group moves its three children along a diagonal; they share one mesh.
    Objects::AutoPtr<Graphics::GroupNode> group = Objects::MakeShared<Graphics::GroupNode>();
    group->World(Objects::AutoPtr<Graphics::BSPWorld>(new Graphics::BSPWorld()));
    group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({1.5f, 0, -2.5f})), false);
    Objects::AutoPtr<SimpleMesh> shared = Box(nullptr, {0, 0, 0}, {0.8f, 0.8f, 0.8f}, {0.25f, 0.45f, 0.9f});
    for (int i = 0; i < 3; ++i)
    {
        Objects::AutoPtr<Graphics::GeometryNode> child = Objects::MakeShared<Graphics::GeometryNode>();
        child->RenderItem(new RenderItem(Solid(device, {1, 1, 1}, eColorSourceVertices), shared.Get()));
        child->WorldMatrix(
            new Objects::SharedMatrix(Objects::ADevMatrix::Translation({1.1f * float(i), 0.4f * float(i), 1.1f * float(i)})),
            false);
        group->AddChild(child.Get(), true);
    }
    world.Add(group.Get());
}

bool Draw(Host& host, Objects::IWorld* world, ARenderCamera& camera, std::vector<uint8_t>& pixels)
{
    Graphics::ListOfAgents* agents = StandardAgents();
    if (!agents)
        return false;
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);
    const float sky[4] = {0.7f, 0.8f, 0.9f, 1.0f};
    DrawFrame(host, world, camera, pipeline, sky);
    pixels = ReadBack(host);
    return !pixels.empty();
}
} // namespace

Outcome DrawSavedScene(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Objects::AutoPtr<ARenderCamera> camera = LookAt({6.0f, 5.0f, -8.0f}, {0.0f, 0.8f, 0.0f}, 0.7f,
                                                    float(host.width) / float(host.height), 0.5f, 60.0f);
    const std::string path = host.PathOf("scene.vyxpkg");
    std::vector<uint8_t> before, after;
    {
        Graphics::PersistentObjectManager manager(device);
        if (!manager.World())
            return {false, "the object manager has no world"};
        BuildScene(*device, *manager.World());
        if (!Draw(host, manager.World(), *camera, before))
            return {false, "the scene could not be drawn"};
        if (!manager.SaveWorld(OS::Utf8ToUtf16(path).c_str(), false, u"DefaultScene"))
            return {false, "SaveWorld failed for " + path};
    }
    Graphics::PersistentObjectManager loaded(device);
    if (!loaded.LoadWorld(OS::Utf8ToUtf16(path).c_str(), false, u"DefaultScene"))
        return {false, "LoadWorld failed for " + path};
    if (!Draw(host, loaded.World(), *camera, after))
        return {false, "the loaded scene could not be drawn"};
    // Something of the scene is drawn: not every pixel is the sky's.
    size_t drawn = 0;
    for (size_t i = 0; i + 4 <= before.size(); i += 4)
        drawn += before[i] != before[0] || before[i + 1] != before[1] || before[i + 2] != before[2];
    if (drawn < before.size() / 40)
        return {false, "the saved scene's picture is nearly empty"};
    size_t differ = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        differ += before[i] != after[i];
    if (before.size() != after.size() || differ != 0)
        return {false, std::to_string(differ) + " bytes of the loaded scene's picture differ from the saved one's"};
    if (!SavePicture(host, "package.png"))
        return {false, "package.png could not be written"};
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    char note[200];
    std::snprintf(note, sizeof note, "saved to %s (%llu bytes), loaded back, drawn the same pixel for pixel",
                  path.c_str(), static_cast<unsigned long long>(ec ? 0 : bytes));
    return {true, note};
}
} // namespace Example
