// A host that replaces the global operator new and delete, as C++ allows, and
// links the shared libraries as a host does. Its blocks carry a header that
// the C runtime knows nothing of: a host block given to free() stops the
// program, and a block of any other allocator given to the host's delete is
// caught by the header's tag. The libraries must therefore allocate and free
// every block that crosses between them and the host through the same
// operators, whichever library made it and whichever frees it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/Memory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

namespace
{
constexpr uint64_t kLiveTag = 0x486f7374426c6b31ull; // a live host block
constexpr uint64_t kFreedTag = 0x486f7374467265ull;  // a host block given back

// Sits in front of every host block; 16 bytes keep the block aligned as
// malloc's are.
struct alignas(16) HostHeader
{
    uint64_t tag;
    uint64_t size;
};

std::atomic<long> gHostAllocations{0};

void* HostAllocate(size_t size) noexcept
{
    if (size > SIZE_MAX - sizeof(HostHeader))
        return nullptr;
    auto* header = static_cast<HostHeader*>(std::malloc(sizeof(HostHeader) + size));
    if (!header)
        return nullptr;
    header->tag = kLiveTag;
    header->size = size;
    gHostAllocations.fetch_add(1, std::memory_order_relaxed);
    return header + 1;
}

void HostFree(void* block) noexcept
{
    if (!block)
        return;
    HostHeader* header = static_cast<HostHeader*>(block) - 1;
    if (header->tag != kLiveTag)
    {
        std::fprintf(stderr, "host operator delete: %p is not a live block of the host's operator new (%s)\n",
                     block, header->tag == kFreedTag ? "freed twice" : "foreign block");
        std::abort();
    }
    header->tag = kFreedTag;
    std::free(header);
}

void* HostAllocateOrThrow(size_t size)
{
    void* block = HostAllocate(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}
} // namespace

void* operator new(size_t size)
{
    return HostAllocateOrThrow(size);
}
void* operator new[](size_t size)
{
    return HostAllocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return HostAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return HostAllocate(size);
}
void operator delete(void* block) noexcept
{
    HostFree(block);
}
void operator delete[](void* block) noexcept
{
    HostFree(block);
}
void operator delete(void* block, size_t) noexcept
{
    HostFree(block);
}
void operator delete[](void* block, size_t) noexcept
{
    HostFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    HostFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    HostFree(block);
}

using namespace Vyx;
using namespace Vyx::Devices;

TEST(HostWithOwnOperators, FoundationBlocksAndHostBlocksCrossBothWays)
{
    const long before = gHostAllocations.load();
    void* fromFoundation = Objects::ObjModel::mDefaultAllocator->Allocate(40);
    ASSERT_NE(fromFoundation, nullptr);
    EXPECT_EQ(gHostAllocations.load(), before + 1); // the foundation's block is the host's
    ::operator delete(fromFoundation);
    void* fromHost = ::operator new(24);
    Objects::VyxDelete(fromHost);
}

namespace
{
// A box of one colour per vertex, through a vertex format of the device
// library.
SimpleMesh* ColouredBox(AVirtualDevice* device, float half, uint32_t argb)
{
    VertexBufferBuilder vertices(FormatCache::Acquire(eVFPosition | eVFColor));
    IndexBufferBuilder indices(36);
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (int c = 0; c < 8; ++c)
    {
        const int i =
            vertices.AddPosition((c & 1) ? half : -half, (c & 2) ? half : -half, (c & 4) ? half : -half);
        vertices.SetColor(i, argb);
    }
    for (const auto& f : kFaces)
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.AddIndex(static_cast<uint32_t>(f[k]));
    return new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vertices.ToVertexBuffer(device),
                          indices.ToIndexBuffer(device));
}
} // namespace

// The example host's path: start the library, make the OpenGL-core device,
// build meshes through vertex formats, put them in a BSP world, run one pass
// of the standard agents and read the frame back.
TEST(HostWithOwnOperators, RendersASceneThroughAPipeline)
{
    ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
    const int size = 64;
    std::vector<uint8_t> bytes(size_t(size) * size * 4);
    bool read = false;
    {
        Objects::AutoPtr<VirtualDeviceGLCore> device = VirtualDeviceGLCore::Create(size, size);
        ASSERT_TRUE(device) << "no headless OpenGL 4.5 core context";
        Objects::AutoPtr<ARenderCamera> camera = Objects::MakeShared<ARenderCamera>(
            new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
                {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
            new Objects::SharedMatrix(
                Objects::ADevMatrix::ComputeFOVProjection(0.7f, 1.0f, 0.1f, 100.0f, true)));
        ADrawContext dc(device);
        camera->Activate(dc);

        Objects::AutoPtr<Graphics::BSPWorld> world = Objects::MakeShared<Graphics::BSPWorld>();
        ARenderEffect* solid = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        ASSERT_NE(solid, nullptr);
        auto* instance = static_cast<SolidEffectInstance*>(
            solid->NewInstance()->GetInterface(SolidEffectInstance::InterfaceID()));
        instance->ColorSource(eColorSourceVertices);
        Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
        node->RenderItem(new RenderItem(instance, ColouredBox(device, 1.0f, 0xFFFF0000u)));
        EXPECT_TRUE(world->Add(node));
        node = nullptr;

        auto* agents = new Graphics::ListOfAgents();
        for (const wchar* name :
             {u"DrawFilterAgent", u"RealizeBoxAgent", u"FrustumAgent", u"LODAgent", u"ImposterAgent",
              u"SwapAgent", u"TextureAgent", u"TextAgent", u"DrawAgent"})
        {
            Graphics::AAgent* agent = nullptr;
            EXPECT_TRUE(agents->AddAgent(Objects::Intern(name), &agent)) << OS::Utf16ToUtf8(name);
        }
        auto* pipeline = new Graphics::APipeline();
        pipeline->Agents(agents);

        device->BeginFrame(nullptr);
        device->BeginDraw();
        const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device->Clear(eClearAll, clear, 1.0f, 0);
        pipeline->Run(dc,
                      Graphics::TraversalState::NewTraversalState(
                          static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                      world);
        device->Submit(eSubmitFlush);
        device->EndDraw(false);
        device->EndFrame();
        ATarget* target = device->RenderTarget(0);
        read = device->ReadPixels(target, 0, 0, size, size, bytes.data(), size_t(size) * 4);
        // Format 46 holds R, G, B, A bytes; the others B, G, R, A.
        if (target->Format() != Objects::EFORMAT_R8G8B8A8_UNORM)
            for (size_t i = 0; i < bytes.size(); i += 4)
                std::swap(bytes[i], bytes[i + 2]);

        delete pipeline;
        Graphics::APipeline::Terminate();
    }
    Graphics::GFXToolkit::Shutdown();

    // The box covers the middle of the frame; the corners keep the clear colour.
    ASSERT_TRUE(read);
    auto rgb = [&](int x, int y)
    {
        const uint8_t* p = &bytes[(size_t(y) * size + size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb(size / 2, size / 2), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(1, 1), (std::vector<int>{0, 0, 255}));
}
