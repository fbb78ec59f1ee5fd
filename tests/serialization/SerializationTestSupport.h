/*
 * Shared ground for the serialization tests: a fixture that starts the system layer with a
 * recording device, builders for materials, meshes and a full scene, and functions that turn a
 * world into text. A test typically builds a scene, saves it, loads it into another manager and
 * compares the Describe text of both worlds. That text holds values and no addresses, and its
 * lines are sorted, so equal content gives equal text whatever order the nodes come in. Whether
 * two nodes share one mesh object does not show in it and has to be checked separately.
 * ErrorCapture collects the errors reported meanwhile.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/bsp/BSPWorld.h"
#include "core/nodes/Billboard.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GeometryNodeDouble.h"
#include "core/nodes/GroupNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/os/OS.h"
#include "serialization/persistence/PersistentObjectManager.h"

namespace SerializationTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Vyx::Objects::AutoPtr;

// A file of the running test's own folder under the test output folder:
// CTest runs tests side by side, so tests that use the same file name must
// not share the file.
inline std::string OutputPath(const std::string& name)
{
    std::string folder = "serialization";
    // Outside a running test there is no test info, and the file goes to the plain "serialization"
    // folder.
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
    {
        folder = std::string(test->test_suite_name()) + "." + test->name();
        // Names of parameterized tests contain slashes, which would open further folders. The
        // suite PackageAndArchive/DrawOrderRoundTrip, for one, becomes
        // PackageAndArchive_DrawOrderRoundTrip.
        std::replace(folder.begin(), folder.end(), '/', '_');
    }
    const std::filesystem::path dir = std::filesystem::path(VYX_TEST_OUTPUT_DIR) / folder;
    std::error_code ignored; // a folder that cannot be made fails the test at its first write
    std::filesystem::create_directories(dir, ignored);
    return (dir / name).string();
}
inline std::u16string Wide(const std::string& s)
{
    return OS::Utf8ToUtf16(s);
}

// An effect of the test's own, with parameters of the kinds a parameter
// block holds.
inline const char* TestEffectText()
{
    // NewMaterial looks up Diffuse, Mode, Transform and Samp by these names, so a rename has to be
    // made in both places. It leaves Gloss, Layers and Lit alone.
    return "@effect TestMaterial\n"
           "@parameter float4 Diffuse 1 1 1 1\n"
           "@parameter float Gloss 0.5\n"
           "@parameter int Mode 2\n"
           "@parameter uint Layers 3\n"
           "@parameter bool Lit 1\n"
           "@parameter matrix Transform\n"
           "@parameter sampler Samp\n"
           "@technique Main\n@pass P0\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
}

// Collects the error reports while it lives.
struct ErrorCapture
{
    // Runs parallel to contexts: Sink appends to both, and Text and Mentions read both with the
    // same index.
    std::vector<std::u16string> messages;
    std::vector<std::u16string> contexts;
    Devices::Sys::ReportSink previous;
    void* previousContext = nullptr;
    // The sink is given the address of this object, so a capture must stay where it was
    // constructed until it is destroyed.
    ErrorCapture() { previous = Devices::Sys::SetReportSink(&Sink, this); }
    ~ErrorCapture() { Devices::Sys::SetReportSink(previous, nullptr); }
    static void Sink(const Objects::ErrorReport& r, void* self)
    {
        // Warnings are dropped, so a test that expects no messages still passes when a load or
        // save merely warns.
        if (r.isWarning)
            return;
        static_cast<ErrorCapture*>(self)->messages.push_back(r.message);
        static_cast<ErrorCapture*>(self)->contexts.push_back(r.texts[0]);
    }
    std::string Text() const
    {
        std::string out;
        for (size_t i = 0; i < messages.size(); ++i)
            out += OS::Utf16ToUtf8(messages[i]) + " [" + OS::Utf16ToUtf8(contexts[i]) + "]\n";
        return out;
    }
    // True when the text occurs in the message or in the first context text of an error. The match
    // is by substring and respects case.
    bool Mentions(const std::u16string& text) const
    {
        for (size_t i = 0; i < messages.size(); ++i)
            if (messages[i].find(text) != std::u16string::npos ||
                contexts[i].find(text) != std::u16string::npos)
                return true;
        return false;
    }
};

class PersistenceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The system layer comes up before the device, and the device before the effect, which is
        // acquired from the device's cache. TearDown goes the other way.
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>();
        effect = device->Caches().Effects().Acquire(TestEffectText(), std::strlen(TestEffectText()),
                                                    Objects::Intern(u"TestMaterial"), nullptr, 0);
        // A fatal failure in SetUp keeps the test body from running, so NewMaterial can use effect
        // without a check.
        ASSERT_NE(effect, nullptr);
    }
    void TearDown() override
    {
        // The device has to go before the system layer shuts down. Locals of a test body are
        // already destroyed by now, but a further device object kept as a fixture member would
        // need releasing here too.
        device = nullptr;
        Devices::Sys::Shutdown();
    }

    // Returns a raw pointer that callers put into an AutoPtr. The arguments r and mode let a test
    // tell one material from another.
    Devices::EffectInstance* NewMaterial(float r, int mode)
    {
        Devices::EffectInstance* e = effect->NewInstance();
        e->SetFloat4(Objects::Intern(u"Diffuse"), r, 0.25f, 0.5f, 1.0f);
        e->SetInt(Objects::Intern(u"Mode"), mode);
        float m[16] = {};
        // Fills the matrix with 0, 0.5, 1 and so on up to 7.5. Every element differs, so a
        // transposed or shifted matrix shows in the comparison, and the values are exact in
        // binary.
        for (int i = 0; i < 16; ++i)
            m[i] = static_cast<float>(i) * 0.5f;
        e->SetMatrix(Objects::Intern(u"Transform"), m);
        Devices::ASamplerState* sampler =
            device->Caches().SamplerStates().Acquire(Devices::eFilterPoint, Devices::eAddressWrap);
        if (Devices::AParameter* p = e->Parameter(Objects::Intern(u"Samp")))
            p->AsSampler(sampler);
        return e;
    }

    // A box mesh of 8 corners and 36 indices of 16 or 32 bits.
    Devices::SimpleMesh* BoxMesh(float size, bool sixteenBit)
    {
        float xyz[24];
        // The three low bits of the corner number choose x, y and z. Corner 5 is binary 101 and
        // lies at (size, 0, size).
        for (int i = 0; i < 8; ++i)
        {
            xyz[i * 3 + 0] = (i & 1) ? size : 0.0f;
            xyz[i * 3 + 1] = (i & 2) ? size : 0.0f;
            xyz[i * 3 + 2] = (i & 4) ? size : 0.0f;
        }
        static const uint32_t faces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                           2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        uint16_t small[36];
        // Corner numbers go no higher than 7, so narrowing them loses nothing.
        for (int i = 0; i < 36; ++i)
            small[i] = static_cast<uint16_t>(faces[i]);
        Devices::AVertexFormat* format = Devices::FormatCache::Acquire(Devices::eVFPosition);
        auto* vb = Devices::BufferCache::CreateVertexBuffer(format, 8, xyz);
        // The width argument and the array have to agree. Reading the 16-bit array as 32-bit
        // indices would take 144 bytes from an array of 72.
        auto* ib = Devices::BufferCache::CreateIndexBuffer(
            36, sixteenBit ? 0 : 1, sixteenBit ? static_cast<const void*>(small) : faces);
        // The box is passed in rather than left to be computed, and it matches the corners above.
        // DescribeGeometry prints it as the model box.
        Objects::Box3 box({0, 0, 0}, {size, size, size});
        return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb, ib, &box);
    }

    static Objects::SharedMatrix* Moved(float x, float y, float z)
    {
        return new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, z}));
    }

    // The material may be null, which DescribeEffect shows as "none". The x translation also
    // serves tests as the mark by which they recognise a node after loading.
    GeometryNode* Geometry(Devices::IRenderGeom* mesh, Devices::EffectInstance* material, float x)
    {
        auto* node = new GeometryNode();
        node->RenderGeometry(mesh);
        node->EffectInst(material);
        node->WorldMatrix(Moved(x, 0, 0), false);
        return node;
    }

    // The scene of the round-trip tests: a render list holding two nodes that
    // share one mesh, a node of double precision with an offset, a LOD mesh,
    // a node with a billboard, and a group with a BSP world of its own that
    // holds a node and a nested group with a world of its own.
    void BuildScene(Objects::IWorld* world)
    {
        // This mesh is used by nodes 1, 2 and 4 here and by node 11 inside the group, so sharing
        // also crosses from one world into another.
        AutoPtr<Devices::SimpleMesh> shared(BoxMesh(1.0f, true));
        AutoPtr<Devices::EffectInstance> material(NewMaterial(0.75f, 7));
        world->Add(Geometry(shared, material, 1.0f));
        world->Add(Geometry(shared, material, 2.0f));

        auto* precise = new GeometryNodeDouble();
        precise->RenderGeometry(AutoPtr<Devices::SimpleMesh>(BoxMesh(2.0f, false)));
        precise->WorldMatrix(Moved(0, 5, 0), false);
        // The offset is kept apart from the matrix, which moves the node by 5 in y. DescribeNode
        // prints both, so losing either one shows.
        precise->GeometryOffset({1000.0, 2000.0, 3000.0});
        world->Add(precise);

        AutoPtr<Devices::LODMesh> lod(new Devices::LODMesh());
        // The two levels differ in box size and in index width, so levels that are swapped or
        // mixed up give a different description.
        lod->AddMesh(0.25f, AutoPtr<Devices::SimpleMesh>(BoxMesh(3.0f, true)));
        lod->AddMesh(1.0f, AutoPtr<Devices::SimpleMesh>(BoxMesh(4.0f, false)));
        world->Add(Geometry(lod, nullptr, 3.0f));

        GeometryNode* faced = Geometry(shared, nullptr, 4.0f);
        AutoPtr<Billboard> billboard(new Billboard());
        billboard->Alignment(Billboard::AxisAligned);
        // DescribeNode prints the z of this axis, the y of the anchor and the z of the screen
        // position. A test that changes another component has to extend the description for it to
        // be seen.
        billboard->RotationAxis({0, 0, 2});
        billboard->AnchorPosition({1, 2, 3});
        billboard->FixedScaleFactors(0.5f, 0.75f);
        billboard->ReserveWorldScale(true);
        billboard->FixedPositionFlag(true);
        billboard->ScreenPosition({4, 5, 6});
        billboard->LeftHanded(false);
        // The flag and the attachment are set separately, and the description reads the
        // attachment.
        faced->SetFlags(ItemFlag::Billboard, true);
        faced->AddRefCountedAttachment(Billboard::InterfaceID(), billboard);
        world->Add(faced);

        auto* group = new GroupNode();
        group->WorldMatrix(Moved(10, 0, 0), false);
        group->World(AutoPtr<BSPWorld>(new BSPWorld()));
        group->AddChild(Geometry(shared, material, 11.0f), true);
        auto* inner = new GroupNode();
        inner->WorldMatrix(Moved(0, 1, 0), false);
        // The nested group holds a render list inside a BSP world, so a round trip covers one kind
        // of world within another.
        inner->World(AutoPtr<ARenderList>(new ARenderList(device.Get(), false)));
        inner->AddChild(Geometry(AutoPtr<Devices::SimpleMesh>(BoxMesh(5.0f, true)), material, 12.0f), true);
        group->AddChild(inner, true);
        world->Add(group);
    }

    AutoPtr<Devices::RecordingDevice> device;
    // A plain pointer to the effect acquired in SetUp. TearDown does not clear it, so it must not
    // be used once the device is gone.
    Devices::ARenderEffect* effect = nullptr;
};

// The nodes of a world (cells walked through), in the world's order.
inline std::vector<ARenderNode*> NodesOf(Objects::IWorld* world)
{
    std::vector<ARenderNode*> out;
    if (!world)
        return out;
    std::vector<Objects::ISpatialNode*> stack;
    Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterOriginal);
    if (!it)
        return out;
    it->MoveFirst({0, 0, 0});
    // A std::function rather than a plain lambda, because the body calls itself by name for cells
    // inside cells.
    std::function<void(Objects::ISpatialNode*)> walk = [&](Objects::ISpatialNode* n)
    {
        if (!n)
            return;
        if (!n->IsCell())
        {
            out.push_back(static_cast<ARenderNode*>(n->GetInterface(ARenderNode::InterfaceID())));
            return;
        }
        Objects::IWorldIterator* sub = n->GetIterator(Objects::eSceneFilterOriginal);
        sub->MoveFirst({0, 0, 0});
        while (Objects::ISpatialNode* c = sub->MoveNext())
            walk(c);
        // An iterator is given back through its own Delete, here once the whole cell has been
        // walked and below once the world has.
        sub->Delete();
    };
    while (Objects::ISpatialNode* n = it->MoveNext())
        walk(n);
    it->Delete();
    return out;
}

// Writes two digits per byte in memory order, high half first, so the int 3 becomes 03000000 on a
// little-endian machine. Floats written this way compare bit for bit, with no rounding by text
// output.
inline std::string Hex(const void* data, size_t size)
{
    static const char k[] = "0123456789abcdef";
    std::string out;
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        out.push_back(k[b[i] >> 4]);
        out.push_back(k[b[i] & 15]);
    }
    return out;
}

inline std::string DescribeGeometry(Devices::IRenderGeom* g)
{
    if (!g)
        return "none";
    std::ostringstream out;
    // The box is written with the stream's default six significant digits, unlike the vertex and
    // index data, which are given in full as hexadecimal.
    const Objects::Box3& b = g->ModelBox();
    out << "box(" << b.mMin.x << "," << b.mMin.y << "," << b.mMin.z << "," << b.mMax.x << "," << b.mMax.y
        << "," << b.mMax.z << ")";
    // A LOD mesh is described through its levels by calling this function again, so for the LOD
    // mesh of BuildScene the text holds the levels 0.25 and 1 with a full mesh description after
    // each.
    if (auto* lod = static_cast<Devices::LODMesh*>(g->GetInterface(Devices::LODMesh::InterfaceID())))
    {
        out << " lod[";
        for (int i = 0; i < lod->MeshCount(); ++i)
            out << lod->IndexToLOD(i) << ":" << DescribeGeometry((*lod)[i]) << ";";
        out << "]";
    }
    else if (auto* mesh =
                 static_cast<Devices::SimpleMesh*>(g->GetInterface(Devices::SimpleMesh::InterfaceID())))
    {
        out << " mesh type=" << mesh->PrimitiveType();
        if (Devices::AVertexBuffer* vb = mesh->VertexBuffer())
            out << " format=" << vb->VertexFormat()->FormatBits() << " vertices=" << vb->VertexCount() << " "
                << Hex(vb->StreamData(0), vb->StreamSize(0));
        if (Devices::AIndexBuffer* ib = mesh->IndexBuffer())
            out << " indices=" << ib->ElementCount() << "x" << ib->ElementSize() << " "
                << Hex(ib->Data(), ib->SizeInMemory());
    }
    return out.str();
}

inline std::string DescribeEffect(Devices::EffectInstance* e)
{
    if (!e)
        return "none";
    std::ostringstream out;
    out << OS::Utf16ToUtf8(e->Effect()->Name()->Text());
    Devices::AParameterSet& set = e->Parameters();
    for (int i = 0; i < set.Count(); ++i)
    {
        Devices::AParameter* p = set[i];
        // Parameters without a value are left out, so one that is set on only one side of a
        // comparison makes the texts differ.
        if (!p->IsSet())
            continue;
        out << " " << OS::Utf16ToUtf8(p->Name()->Text()) << "=" << Hex(p->Value(), p->ValueSize());
        // A sampler's filter and address mode are spelled out, which compares what the sampler
        // does rather than which object it is.
        if (p->Type() == Devices::AParameter::eSampler && p->AsSampler())
            out << "/sampler" << p->AsSampler()->Filter() << "," << p->AsSampler()->AddressU();
    }
    return out.str();
}

// Declared ahead because DescribeNode and Describe call each other. The default depth stands here
// and may not be repeated at the definition.
inline std::string Describe(Objects::IWorld* world, int depth = 0);

inline std::string DescribeNode(ARenderNode* n, int depth)
{
    std::ostringstream out;
    out << OS::Utf16ToUtf8(n->ClassName()->Text());
    if (Objects::SharedMatrix* m = n->WorldMatrix())
        out << " m=" << Hex(m->Matrix().Data(), 64);
    if (auto* g = static_cast<GeometryNode*>(n->GetInterface(GeometryNode::InterfaceID())))
    {
        const Objects::SBox3 box = g->WorldBox();
        out << " wb=" << box.mMin.x << "," << box.mMin.y << "," << box.mMin.z << "," << box.mMax.x << ","
            << box.mMax.y << "," << box.mMax.z;
        out << " geom={" << DescribeGeometry(g->RenderGeometry()) << "} fx={"
            << DescribeEffect(g->EffectInst()) << "}";
    }
    if (n->GetInterface(GeometryNodeDouble::InterfaceID()))
    {
        const vec3<double> o = n->GeometryOrigin();
        out << " offset=" << o.x << "," << o.y << "," << o.z;
    }
    if (auto* b = static_cast<Billboard*>(n->GetAttachmentRefCountedData(Billboard::InterfaceID())))
        out << " billboard=" << b->Alignment() << "," << b->RotationAxis().z << "," << b->AnchorPosition().y
            << "," << b->FixedScaleFactors().x << "," << b->FixedScaleFactors().y << ","
            << b->ReserveWorldScale() << "," << b->FixedPositionFlag() << "," << b->ScreenPosition().z << ","
            << b->LeftHanded();
    // The group's world becomes part of this node's text, line breaks included, so sorting in the
    // outer world moves a group together with its content.
    if (auto* group = static_cast<GroupNode*>(n->GetInterface(GroupNode::InterfaceID())))
        out << " world=" << Describe(group->World(), depth + 1);
    return out.str();
}

inline std::string Describe(Objects::IWorld* world, int depth)
{
    if (!world)
        return "(no world)";
    std::vector<std::string> lines;
    // Indents by 2 spaces at depth 0, 4 at depth 1 and 6 at depth 2, which keeps nested worlds
    // readable in a failure message.
    for (ARenderNode* n : NodesOf(world))
        lines.push_back(std::string(static_cast<size_t>(depth) * 2 + 2, ' ') + DescribeNode(n, depth));
    // Sorting removes the world's own order from the text. A test that cares about order has to
    // compare the nodes itself, as the draw-order tests do.
    std::sort(lines.begin(), lines.end());
    std::string out = OS::Utf16ToUtf8(world->ClassName()->Text()) + "\n";
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

} // namespace SerializationTests
