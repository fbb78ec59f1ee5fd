#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/math/SharedMatrix.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
// An effect file of four parameters that draws a texture: texel * Tint * Gain,
// sampled at the texture coordinate moved by Offset.
inline const char* kBlitEffect = R"(@effect ScriptBlit
@parameter texture gTex
@parameter float4 Tint 1 1 1 1
@parameter float Gain 1
@parameter float2 Offset 0 0

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gTex;
uniform vec4 Tint;
uniform float Gain;
uniform vec2 Offset;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 6) in vec2 TEXCOORD0;
out vec2 vTexCoord;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
    vTexCoord = TEXCOORD0;
}
@fragment
in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
void main()
{
    FragColor = texture(gTex, vTexCoord + Offset) * Tint * Gain;
}
)";

// Writes the effect into the test output and answers its path.
inline std::u16string BlitEffectPath()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VYX_TEST_OUTPUT_DIR) / "script_effects";
    fs::create_directories(folder);
    const fs::path file = folder / "ScriptBlit.vyxfx";
    // Test processes run side by side: the file is written aside and moved
    // into place, so that no process reads it half written.
    const fs::path aside = folder / ("ScriptBlit.vyxfx." + std::to_string(::getpid()));
    std::ofstream(aside) << kBlitEffect;
    std::error_code ec;
    fs::rename(aside, file, ec);
    return OS::Utf8ToUtf16(file.string());
}

// Two triangles, red on the left and green on the right, in a list world.
struct TwoTriangles
{
    std::vector<Graphics::ARenderNode*> nodes;
    Objects::AutoPtr<Graphics::ListWorld> world;

    explicit TwoTriangles(Devices::AVirtualDevice& device)
    {
        Add(device, {-1, -1, 0.5f, -1, 1, 0.5f, -0.1f, 0, 0.5f}, 1, 0, 0);
        Add(device, {1, -1, 0.5f, 1, 1, 0.5f, 0.1f, 0, 0.5f}, 0, 1, 0);
        world = new Graphics::ListWorld(nodes.data(), 0, int(nodes.size()));
    }
    ~TwoTriangles()
    {
        // A list world's references and Delete do nothing (it is meant for
        // the stack), so the holder leaves it alive: it is deleted here.
        Graphics::ListWorld* list = world.Get();
        world = nullptr;
        delete list;
        for (Graphics::ARenderNode* n : nodes)
            n->ReleaseRef();
    }
    void Add(Devices::AVirtualDevice& device, const std::vector<float>& xyz, float r, float g, float b)
    {
        auto* node = new Graphics::GeometryNode();
        node->AddRef();
        node->RenderItem(
            new Devices::RenderItem(DeviceTests::Solid(device, r, g, b),
                                    DeviceTests::MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, xyz)));
        nodes.push_back(node);
    }
};

// The post-processing script of the host-facing tests: the world drawn into a
// half-size target taken from "final" through the script pipe renderer, then
// that target drawn into "final" with an effect file, its parameters, named
// states and a state-setter block.
inline void AddPostScript(ScriptFragment& f, const std::u16string& effectPath)
{
    f.AddStdTargetParameters();
    f.AddStdPipelineParameters();
    f.AddCommand(u"AcquireTarget", u"half", u"@final", nullptr, u"0.5,0.5");
    f.AddCommand(u"SetTarget", u"0", u"half");
    f.AddCommand(u"Clear", u"0,0,1,1", u"1");
    f.AddCommand(u"SetCamera", u"@camera");
    f.AddCommand(u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents");
    f.AddCommand(u"Render", u"@world");
    f.AddCommand(u"SetTarget", u"0", u"@final");
    f.AddCommand(u"SetDepthStencil", nullptr, u"false");
    f.AddCommand(u"SetEffect", u"blit", effectPath.c_str());
    f.AddCommand(u"Declare", u"gain", u"float", u"1");
    f.AddCommand(u"SetEffectParameter", u"blit", u"Tint", u"1,1,1,1");
    f.AddCommand(u"SetEffectParameter", u"blit", u"Gain", u"gain");
    f.AddCommand(u"SetEffectParameter", u"blit", u"Offset", u"0,0", u"VirtualDeviceGLCore");
    f.AddCommand(u"SetTexture", u"blit", u"gTex", u"PointClamp", u"half");
    f.AddCommand(u"SetState", u"s", u"BlendOff");
    f.AddCommand(u"Declare", u"states", u"stateSetter");
    f.AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"DepthEnable", u"false");
    f.AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"CullMode", u"None");
    f.AddCommand(u"SetStateCommand", u"CommitNewState", u"states");
    f.AddCommand(u"Render", u"quad", u"false");
    f.AddCommand(u"SetStateCommand", u"RestorePreviousState", u"states");
}
// The OpenGL-core device with the library started around the suite.
class ScriptGLTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        DeviceTests::GLDeviceTest::SetUpTestSuite();
        Graphics::GFXToolkit::Initialize();
    }
    static void TearDownTestSuite()
    {
        Graphics::GFXToolkit::Shutdown();
        DeviceTests::GLDeviceTest::TearDownTestSuite();
    }
};

// A camera of identity view and projection: world coordinates are clip coordinates.
inline Objects::AutoPtr<Devices::ARenderCamera> IdentityCamera()
{
    return new Devices::ARenderCamera(new Objects::SharedMatrix(), new Objects::SharedMatrix());
}
} // namespace ScriptTests
