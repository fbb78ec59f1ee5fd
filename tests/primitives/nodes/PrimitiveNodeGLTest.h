#pragma once

#include <vector>

#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "tests/pipeline/OrthoNodeFrame.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace PrimitiveTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

// Primitive nodes drawn through a pipeline on the OpenGL-core device, seen by
// an orthographic camera 20 units wide (or mViewWidth) over the 64 x 64
// target (the origin at the target's centre, y up).
class PrimitiveNodeGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void TearDown() override { APipeline::Terminate(); }

    // Pixels per world unit.
    float Scale() const { return 64.0f / mViewWidth; }

    // Through `seenBy` when given, else through the orthographic camera.
    void DrawNodes(std::vector<ARenderNode*> nodes, Devices::ARenderCamera* seenBy = nullptr)
    {
        Objects::AutoPtr<Devices::ARenderCamera> camera = seenBy;
        if (!camera)
            camera = Testing::OrthoCamera(mViewWidth);
        Testing::DrawNodesSeenBy(Device(), nodes.data(), int(nodes.size()), *camera);
    }
    // The target pixel of a world point (x, y) in the view's plane.
    DeviceTests::Pixel AtWorld(float x, float y)
    {
        return At(int(32.0f + x * Scale()), int(32.0f - y * Scale()));
    }
    // Whether the pixel of the world point shows something drawn.
    bool Drawn(float x, float y) { return !DeviceTests::IsColour(AtWorld(x, y), 0, 0, 255, 8); }
    // Whether any pixel within a few of the point is not the clear colour.
    bool Covered(float x, float y)
    {
        const int px = int(32.0f + x * Scale()), py = int(32.0f - y * Scale());
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!DeviceTests::IsColour(At(px + dx, py + dy), 0, 0, 255, 8))
                    return true;
        return false;
    }

    // The width and height of the view in world units.
    float mViewWidth = 20.0f;
};
} // namespace PrimitiveTests
