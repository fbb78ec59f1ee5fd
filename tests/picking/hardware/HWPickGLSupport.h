/*
 * Gives the hardware pick tests an OpenGL device, a pick stage, a camera and small scenes whose
 * coordinates are window pixels. The device is shared by a whole suite, while owner, stage, camera
 * and hit list are new for each test. A test fills a PickScene, calls Pick with a region and a
 * context, and then reads the records through Hits or asks the stage. SetUp initializes the owner
 * before the stage that is built on it, and TearDown lets them go the other way round.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "library/GFXToolkit.h"
#include "picking/GFXIntersectionCreator.h"
#include "picking/hardware/HWPickAgent.h"
#include "picking/hardware/HWPickBufferStage.h"
#include "pipeline/stages/base/StageNames.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "tests/picking/hardware/HWPickTestSupport.h"

namespace HWPickTests
{
using namespace Vyx::Devices;
using Objects::AutoPtr;

// The stage that owns a hardware stage: it holds the "Intersection List"
// that receives the hits.
class ListOwner : public BaseStage
{
public:
    explicit ListOwner(AVirtualDevice* device) : BaseStage(device) {}
    // Hands over a bare address, so the list has to outlive the queries. Call it after Initialize,
    // once the argument exists.
    void Hits(IIntersectionList* list)
    {
        Arguments()[Objects::Intern(u"Intersection List")]->AsPointer(list);
    }

protected:
    void InitializeParameterSets() override
    {
        BaseStage::InitializeParameterSets();
        Declare(Arguments(), Objects::Intern(u"Intersection List"), AParameter::ePointer);
    }
};

// Positions in window pixels of a 640 x 480 window, y downward: an
// orthographic camera 640 by 480 units wide at z = -10 looking at the origin
// shows world (x, y) at pixel (x + 320, 240 - y).
constexpr int kWidth = 640, kHeight = 480;
// Pixel 100, for example, is world x = -220.
inline float WorldX(float px)
{
    return px - 320.0f;
}
// Rows grow downward and world y upward, hence the swapped sign: row 100 is world y = 140.
inline float WorldY(float py)
{
    return 240.0f - py;
}

// Takes three floats per vertex. With no indices the mesh gets a null index buffer and is drawn
// unindexed. The caller receives a newly made mesh as a bare pointer.
inline IRenderGeom* Mesh(Objects::EPrimitiveType type, const std::vector<float>& xyz,
                         const std::vector<uint32_t>& indices = {})
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
    vb.AddPositions(static_cast<int>(xyz.size() / 3), xyz.data());
    AIndexBuffer* ib = nullptr;
    if (!indices.empty())
    {
        IndexBufferBuilder ibb;
        ibb.AddIndices(static_cast<int>(indices.size()), indices.data(), 0);
        ib = ibb.ToIndexBuffer();
    }
    return new SimpleMesh(type, vb.ToVertexBuffer(), ib);
}

// Two triangles covering the window pixels [x0, x1) x [y0, y1).
inline std::vector<float> QuadXYZ(float x0, float y0, float x1, float y1, float z = 0.0f)
{
    // Pixel centres lie at halves, so a quad from 10 to 20 covers the centres 10.5 to 19.5, which
    // is ten pixels. Both triangles share the diagonal from (x0, y0) to (x1, y1).
    return {WorldX(x0), WorldY(y0), z, WorldX(x1), WorldY(y0), z, WorldX(x1), WorldY(y1), z,
            WorldX(x0), WorldY(y0), z, WorldX(x1), WorldY(y1), z, WorldX(x0), WorldY(y1), z};
}

// A geometry node per call, in a list world.
struct PickScene
{
    // Holds one reference per node, released by the destructor. Node pointers returned by Add and
    // Quad are valid only as long as the scene.
    std::vector<ARenderNode*> nodes;
    ~PickScene()
    {
        for (ARenderNode* n : nodes)
            n->ReleaseRef();
    }
    GeometryNode* Add(IRenderGeom* geometry)
    {
        // Detach gives up the smart pointer's reference without releasing it; that reference now
        // belongs to the list.
        GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
        node->RenderItem(new RenderItem(nullptr, geometry));
        nodes.push_back(node);
        return node;
    }
    // The camera looks from z = -10 towards the origin, so a smaller z is nearer to it.
    GeometryNode* Quad(float x0, float y0, float x1, float y1, float z = 0.0f)
    {
        return Add(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, QuadXYZ(x0, y0, x1, y1, z)));
    }
    // Passes the address of the vector's storage, which a later Add may move. Pick therefore asks
    // for a new world for each query.
    ListWorld World() { return ListWorld(nodes.data(), 0, int(nodes.size())); }
};

// The library started, the OpenGL device, a hardware stage with its owner,
// and the camera of a 640 x 480 window.
class HWPickGLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Vyx::Graphics::GFXToolkit::Initialize();
        sDevice = VirtualDeviceGLCore::Create(64, 64);
        // Create may give null where no context can be had. The suite then goes on, and SetUp
        // fails each test with a message.
        if (sDevice)
            sDevice->AddRef();
    }
    static void TearDownTestSuite()
    {
        if (sDevice)
            sDevice->ReleaseRef();
        // Derived fixtures share this pointer, and each suite sets it anew.
        sDevice = nullptr;
        APipeline::Terminate();
        Vyx::Graphics::GFXToolkit::Shutdown();
    }
    void SetUp() override
    {
        ASSERT_NE(sDevice, nullptr) << "no headless OpenGL 4.5 core context";
        owner = new ListOwner(sDevice);
        owner->Initialize(false);
        stage = new HWPickBufferStage(owner.Get(), sDevice);
        stage->Initialize(false);
        // The list needs its creator before the first query, as the records are made through it.
        hits.Creator(&creator);
        owner->Hits(&hits);
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        // One world unit is one pixel. The near and far distances of 1 and 50 put z from -9 to 40
        // in view.
        auto* projection = new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeOrthoProjection(float(kWidth), float(kHeight), 1.0f, 50.0f, true));
        camera = Objects::MakeShared<ARenderCamera>(view, projection);
    }
    void TearDown() override
    {
        // The id limit is static, and some tests lower it. It is restored here, so a test that
        // stops early at a failed assertion does not pass it on.
        HWPickAgent::IdLimit(0xFFFFFF);
        stage = nullptr;
        owner = nullptr;
    }
    // Runs one query over the scene.
    void Pick(PickScene& scene, ISelectionRegion& region, SelectionContext& context)
    {
        // Kept in a member because the stage's argument receives its address.
        world = scene.World();
        stage->Arguments()[Vyx::Graphics::StageNames::World()]->AsWorld(&world);
        stage->Arguments()[Vyx::Graphics::StageNames::Camera()]->AsCamera(camera.Get());
        // A region without the 2D interface, such as a sphere, is left alone. A window size the
        // test has set stays; only a width of zero is replaced by 640 x 480.
        if (auto* r2 =
                static_cast<ISelectionRegion2D*>(region.GetInterface(ISelectionRegion2D::InterfaceID())))
            if (r2->WindowSize().x == 0.0f)
                r2->WindowSize({float(kWidth), float(kHeight)});
        context.hardwarePicking = true;
        stage->SelectObjects(&region, &context);
    }
    // The hit records of one kind, in order.
    template <class T> std::vector<T*> Hits()
    {
        // T may be a device base or a concrete class, since the record itself answers for the id.
        // The pointers are borrowed from the list, so do not use them after hits.Clear().
        std::vector<T*> out;
        for (int i = 0; i < hits.Count(); ++i)
            if (auto* t = static_cast<T*>(hits[i]->GetInterface(T::InterfaceID())))
                out.push_back(t);
        return out;
    }

    static VirtualDeviceGLCore* sDevice;
    AutoPtr<ListOwner> owner;
    AutoPtr<HWPickBufferStage> stage;
    Vyx::Graphics::GFXIntersectionCreator creator;
    IIntersectionList hits;
    AutoPtr<ARenderCamera> camera;
    ListWorld world{nullptr, 0, 0};
};

inline VirtualDeviceGLCore* HWPickGLTest::sDevice = nullptr;
} // namespace HWPickTests
