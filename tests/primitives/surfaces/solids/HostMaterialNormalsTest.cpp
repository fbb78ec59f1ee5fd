/*
 * Checks that boxes and bounded planes put normals into their vertex buffers exactly when the
 * host's material reads them. MaterialText writes an effect with or without a normal input,
 * RealizeWith gives it to a node, lets the rig visit the node and sums up the vertex buffer that
 * results, and the test compares the summaries.
 */
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "tests/primitives/surfaces/SurfaceTestSupport.h"

namespace SurfaceTests
{
namespace
{
// A host material whose vertex stage reads positions and, when asked,
// normals (the device binds NORMAL at location 1).
std::string MaterialText(bool normals)
{
    // The effect name ends in N or P, so the two variants never share a name although the rest of
    // the text is nearly the same.
    return std::string("@effect HostLit") + (normals ? "N" : "P") +
           "\n@technique Main\n@pass P0\n@vertex\nlayout(location = 0) in vec3 POSITION;\n" +
           (normals ? "layout (location=1) in vec3 NORMAL;\n" : "") +
           "void main() { gl_Position = vec4(POSITION, 1.0); }\n@fragment\n"
           "layout(location = 0) out vec4 FragColor;\nvoid main() { FragColor = vec4(1.0); }\n";
}

// Summary of one realized vertex buffer. If a step on the way gives nothing, the defaults remain,
// and the zero vertex count then fails the box's comparison.
struct Realized
{
    uint32_t bits = 0;
    int vertices = 0;
    std::set<std::string> normals; // distinct normals, rounded
    bool unit = true;
};

// Returns the defaults early when the effect, the mesh or its vertex buffer is absent, so the
// caller's expectations fail instead of a null pointer being followed.
Realized RealizeWith(CurveRig& rig, APrimitiveNode* node, bool normals)
{
    const std::string text = MaterialText(normals);
    Devices::ARenderEffect* fx = rig.device->Caches().Effects().Acquire(
        text.c_str(), text.size(), Objects::Intern(normals ? u"HostLitN" : u"HostLitP"), nullptr, 0);
    Realized r;
    if (!fx)
        return r;
    Objects::AutoPtr<Devices::EffectInstance> material(fx->NewInstance());
    // The material has to be on the node before the visit, because the visit builds the vertices
    // to suit what the material reads.
    node->EffectInst(material.Get());
    rig.Visit(node);
    std::vector<Devices::IRenderItem*> items = CachedItems(node, 15);
    Devices::SimpleMesh* mesh = items.empty() ? nullptr : MeshOf(items[0]);
    Devices::AVertexBuffer* vb = mesh ? mesh->VertexBuffer() : nullptr;
    if (!vb)
        return r;
    r.bits = vb->VertexFormat()->FormatBits(false);
    r.vertices = vb->VertexCount();
    // A negative offset means that the format has no normals; the loop below then does not run and
    // the set stays empty.
    const int at = vb->VertexFormat()->OffsetOfSemantic(Devices::eUsageNormal);
    const float* d = reinterpret_cast<const float*>(vb->StreamData(0));
    for (int i = 0; at >= 0 && i < r.vertices; ++i)
    {
        // Stride and offset are added to a float pointer, so both count floats, not bytes.
        const float* n = d + i * vb->Stride(0) + at;
        r.unit = r.unit && std::fabs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1.0f) < 1e-5f;
        // Rounding to whole thousandths lets equal normals fall together in the set, and as
        // integers -0.0 and 0.0 give the same text. A normal along +x becomes "1000,0,0".
        r.normals.insert(std::to_string(std::lround(n[0] * 1000)) + "," + std::to_string(std::lround(n[1] * 1000)) +
                         "," + std::to_string(std::lround(n[2] * 1000)));
    }
    return r;
}
} // namespace

// A host material that reads normals gets them: the box one face normal per
// face (four corners of its own each), the bounded plane U x V; a material
// that reads positions only gets the eight shared corners and four points.
TEST(HostMaterialNormals, BoxesAndBoundedPlanesCarryTheNormalsAMaterialReads)
{
    CurveRig rig;
    for (bool normals : {false, true})
    {
        SCOPED_TRACE(normals ? "material reads normals" : "positions only");
        Objects::AutoPtr<BoxNode<float>> box(new BoxNode<float>(
            new Objects::Box<float>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0f, 1.0f, 3.0f)));
        const Realized b = RealizeWith(rig, box.Get(), normals);
        EXPECT_EQ(b.bits & Devices::eVFNormal, normals ? uint32_t(Devices::eVFNormal) : 0u);
        // A shared corner could hold only one normal, so normals need 6 faces x 4 corners = 24
        // vertices; positions alone need 8.
        EXPECT_EQ(b.vertices, normals ? 24 : 8);
        if (normals)
        {
            EXPECT_TRUE(b.unit);
            // The set shows that each of the six directions occurs and that there is no other.
            EXPECT_EQ(b.normals, (std::set<std::string>{"-1000,0,0", "1000,0,0", "0,-1000,0", "0,1000,0",
                                                        "0,0,-1000", "0,0,1000"}));
        }
        Objects::AutoPtr<BoundedPlaneNode<double>> plane(new BoundedPlaneNode<double>(
            new Objects::BoundedPlane<double>({1, 2, 3}, {2, 0, 0}, {0, 0, 2})));
        const Realized p = RealizeWith(rig, plane.Get(), normals);
        EXPECT_EQ(p.bits & Devices::eVFNormal, normals ? uint32_t(Devices::eVFNormal) : 0u);
        if (normals)
        {
            EXPECT_TRUE(p.unit);
            // U x V = (2, 0, 0) x (0, 0, 2) = (0, -4, 0), which has the unit length form (0, -1,
            // 0). Swapping the sides would turn the sign.
            EXPECT_EQ(p.normals, (std::set<std::string>{"0,-1000,0"}));
        }
    }
}
} // namespace SurfaceTests
