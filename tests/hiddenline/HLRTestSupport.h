/*
 * Runs small scenes through an HLRStage and keeps what comes out as plain values a test can
 * compare. HLRRig starts the library and sets up stage, camera and settings; its Add methods
 * collect nodes, and Run puts them in a world, passes the arguments and runs the stage.
 * CollectingOutput copies each item it is handed into a Received, and ToWorld and LengthInSpace
 * carry those points back into space. Nodes and settings must be in place before Run, and the
 * items of several runs add up unless the test clears them.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "hiddenline/hlr/HLRControlParameter.h"
#include "hiddenline/hlr/HLRStage.h"
#include "hiddenline/hlr/IVectorOutput.h"
#include "library/GFXToolkit.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ErrorReport.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace HLRTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

// One item a host received: its primitive type, positions (normalized device
// coordinates), colour and world matrix.
struct Received
{
    // The mesh's primitive type as a number, or -1 if the geometry offers no SimpleMesh; points is
    // then empty.
    int type = 0;
    std::vector<vec3<float>> points;
    // Stays at -1, which is no real colour, when the item has no solid effect to take one from.
    vec3<float> colour{-1, -1, -1};
    Objects::ADevMatrix world;
};

class CollectingOutput : public IVectorOutput
{
public:
    bool ReceiveRenderItem(const Devices::RenderItem& item) override
    {
        Received r;
        auto* mesh = static_cast<Devices::SimpleMesh*>(
            item.RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
        r.type = mesh ? int(mesh->PrimitiveType()) : -1;
        if (mesh)
            r.points = mesh->Positions();
        if (item.EffectInst())
            if (auto* s = static_cast<Devices::SolidEffectInstance*>(
                    item.EffectInst()->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
                r.colour = s->Color();
        if (item.WorldMatrix())
            r.world = item.WorldMatrix()->Matrix();
        items.push_back(r);
        // The item is stored before the answer goes back, so a test that sets answer to false
        // still finds the refused item in the list.
        return answer;
    }
    std::vector<Received> items;
    bool answer = true;
};

// Collects the warnings reported while it lives.
struct WarningLog
{
    std::vector<std::u16string> texts;
    Devices::Sys::ReportSink previous;
    void* previousContext = nullptr;
    // The log's own address travels as the context that Sink casts back, so a log must not be
    // moved or copied while it is installed.
    WarningLog() { previous = Devices::Sys::SetReportSink(&Sink, this); }
    ~WarningLog() { Devices::Sys::SetReportSink(previous, nullptr); }
    static void Sink(const Objects::ErrorReport& r, void* context)
    {
        // The message and the report's first text are joined into one string, so Mentions finds a
        // part of either. A report without texts would break the index.
        static_cast<WarningLog*>(context)->texts.push_back(r.message + u" | " + r.texts[0]);
    }
    bool Mentions(const std::u16string& part) const
    {
        for (const std::u16string& t : texts)
            if (t.find(part) != std::u16string::npos)
                return true;
        return false;
    }
};

// A camera at (0, 0, -10) looking at the origin (view space looks down +z):
// 90 degrees wide, or orthographic 20 units wide; near 1, far 50.
inline Objects::AutoPtr<Devices::ARenderCamera> Camera(bool orthographic)
{
    // Depth from the camera is world z + 10, so the near plane lies at z = -9 and the far one at z
    // = 40. At z = 0 both projections show x and y from -10 to 10, so a scene placed there fits
    // either camera.
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        orthographic ? Objects::ADevMatrix::ComputeOrthoProjection(20.0f, 20.0f, 1.0f, 50.0f, true)
                     : Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    return Objects::MakeShared<Devices::ARenderCamera>(view, projection);
}

// A started library, a recording device, a hidden-line stage over a list
// world of geometry nodes, and a collecting output.
struct HLRRig
{
    Objects::AutoPtr<Devices::RecordingDevice> device;
    Objects::AutoPtr<HLRStage> stage;
    Objects::AutoPtr<CollectingOutput> output = Objects::MakeShared<CollectingOutput>();
    Objects::AutoPtr<HLRControlParameter> settings = Objects::MakeShared<HLRControlParameter>();
    Objects::AutoPtr<Devices::ARenderCamera> camera;
    // Each pointer carries one reference, taken over in AddMesh and given back in the destructor.
    std::vector<ARenderNode*> nodes;
    ListWorld world{nullptr, 0, 0};

    explicit HLRRig(bool orthographic = false, int size = 256)
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // start is recorded and the set-up goes on.
        EXPECT_TRUE(GFXToolkit::Initialize());
        device = Objects::MakeShared<Devices::RecordingDevice>();
        stage = Objects::MakeShared<HLRStage>(device.Get());
        EXPECT_TRUE(stage->Initialize(false));
        // A square viewport matches the cameras' aspect ratio of 1.
        stage->Context()->ViewportSize(200, 200);
        camera = Camera(orthographic);
        settings->DepthMapsize(size);
        settings->SilhouetteControl(eSilhouetteNone);
    }
    ~HLRRig()
    {
        // The stage is let go while the nodes and the library still exist; the nodes follow, and
        // only then is the library shut down.
        stage = nullptr;
        for (ARenderNode* n : nodes)
            n->ReleaseRef();
        GFXToolkit::Shutdown();
    }
    GeometryNode* AddMesh(Objects::EPrimitiveType type, const std::vector<float>& xyz, int object,
                          const std::vector<uint32_t>& indices = {})
    {
        // Detach hands the reference over to the rig, so the returned node is only borrowed: a
        // test may change it but must not release it.
        GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
        auto* item = new Devices::RenderItem(nullptr, DeviceTests::MakeMesh(type, xyz, indices));
        item->ObjectID(object);
        node->RenderItem(item);
        nodes.push_back(node);
        return node;
    }
    // A quad facing the camera at depth z.
    GeometryNode* AddQuad(float x0, float y0, float x1, float y1, float z, int object)
    {
        // The two triangles share the diagonal from (x0, y0) to (x1, y1). With x0 < x1 and y0 < y1
        // their right-handed normal points to -z, towards the camera.
        return AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, {x0, y0, z, x0, y1, z, x1, y1, z, x1, y0, z}, object,
                       {0, 1, 2, 0, 2, 3});
    }
    // A sphere of radius r about `centre` as a triangle mesh of rows x
    // columns quads (latitude from the +z pole, longitude), outward winding.
    GeometryNode* AddSphere(float r, int rows, int columns, int object, vec3<float> centre = {0, 0, 0})
    {
        std::vector<float> v;
        std::vector<uint32_t> f;
        // Both loops include their end, so the seam at 0 and 360 degrees has two sets of vertices
        // and no quad needs to wrap its indices. 2 rows and 4 columns give 3 x 5 = 15 vertices.
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= columns; ++j)
            {
                const double a = M_PI * i / rows, b = 2.0 * M_PI * j / columns;
                v.insert(v.end(), {float(centre.x + r * std::sin(a) * std::cos(b)),
                                   float(centre.y + r * std::sin(a) * std::sin(b)), float(centre.z + r * std::cos(a))});
            }
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j)
            {
                // p is the quad's first corner and q the one below it in the next row. With 4
                // columns, i = 1 and j = 2 give p = 7 and q = 12, so the triangles are 7, 12, 8
                // and 8, 12, 13. At a pole one of the two shrinks to a line.
                const uint32_t p = uint32_t(i * (columns + 1) + j), q = p + uint32_t(columns + 1);
                f.insert(f.end(), {p, q, p + 1, p + 1, q, q + 1});
            }
        return AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, v, object, f);
    }
    GeometryNode* AddSegment(vec3<float> a, vec3<float> b, int object)
    {
        return AddMesh(Objects::EPRIMITIVE_LINELIST, {a.x, a.y, a.z, b.x, b.y, b.z}, object);
    }
    // Sets the arguments and runs the stage once.
    bool Run(bool withCamera = true, bool withWorld = true)
    {
        // Built anew for each run, because adding a node changes the count and may move the
        // vector's storage, which the previous world was given.
        world = ListWorld(nodes.data(), 0, int(nodes.size()));
        Devices::AParameterSet& args = stage->Arguments();
        // A null world or camera lets a test see how the stage answers when that argument is
        // missing.
        args[Objects::Intern(u"World")]->AsWorld(withWorld ? &world : nullptr);
        args[Objects::Intern(u"Camera")]->AsCamera(withCamera ? camera.Get() : nullptr);
        args[Objects::Intern(u"VectorOutput")]->AsCountedObject(output.Get());
        args[Objects::Intern(u"HLRParameters")]->AsCountedObject(settings.Get());
        return stage->Run(0.0, nullptr);
    }
    // The world (view-locale) x of a normalized device point of an item.
    static vec3<float> ToWorld(const Received& r, const vec3<float>& p)
    {
        const float in[4] = {p.x, p.y, p.z, 1.0f};
        float out[4] = {0, 0, 0, 0};
        // The point is a row vector, so out[c] sums in[k] * world(k, c), and the fourth row adds
        // its translation because in[3] is 1.
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[c] += in[k] * r.world(k, c);
        // Going back from device coordinates through a perspective leaves a w other than 1, so the
        // division is needed to get the place in space. It relies on w not being 0.
        return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    }
};

// The length in space of what a host received, through the items' matrices.
inline double LengthInSpace(const CollectingOutput& output)
{
    // Points are taken in pairs, as in a line list: four points are the segments 0-1 and 2-3, with
    // nothing between 1 and 2. A single point left over is ignored, and an output without items
    // gives 0.
    double total = 0.0;
    for (const Received& r : output.items)
        for (size_t i = 0; i + 1 < r.points.size(); i += 2)
        {
            const vec3<float> a = HLRRig::ToWorld(r, r.points[i]), b = HLRRig::ToWorld(r, r.points[i + 1]);
            total += std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                               double(b.z - a.z) * (b.z - a.z));
        }
    return total;
}
} // namespace HLRTests
