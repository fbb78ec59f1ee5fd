/*
 * Builds one world of geometry nodes, saves it and checks what a later load makes of it. The bool
 * parameter picks the storage for both tests: false is the package, true the host stream. Build
 * fills the world through AddNodes, once for float and once for double, then adds one more node
 * twice. The first test compares a text description taken before the save with one taken after the
 * load. The second damages the saved bytes at random and checks that a refused load reports an
 * error and leaves no nodes.
 */
#include <random>

#include "platform/data/Package.h"
#include "platform/data/ZipFile.h"
#include "tests/serialization/geometry/GeometryTestSupport.h"

namespace SerializationTests
{
namespace Pkg = quorvan::platform::package;

// A world of one node of each primitive kind in both precisions, with the
// values the node serializers carry.
class GeometryWorld : public PersistenceFixture, public ::testing::WithParamInterface<bool>
{
protected:
    template <class N> N* Placed(N* node, float x)
    {
        // Three different coordinates, such as (2, 1, -2) for x = 2, make a load that mixes them
        // up visible.
        node->WorldMatrix(Moved(x, 0.5f * x, -x), false);
        return node;
    }

    // Adds 17 nodes: nine lines from offset to offset + 8, seven surfaces from offset + 10 to
    // offset + 16, and a box at offset + 20. The offsets 1 and 100 in Build keep the two
    // precisions apart.
    template <class T> void AddNodes(IWorld* world, float offset, Devices::EffectInstance* material)
    {
        using S = Shapes<T>;
        std::vector<ARenderNode*> lines = {
            new CircleNode<T>(S::NewCircle()),
            new CircleArcNode<T>(S::NewArc()),
            new CurveNode<T>(S::NewList()),
            new EllipseNode<T>(S::NewEllipse()),
            new EllipseArcNode<T>(S::NewEllipseArc()),
            new LineSegmentNode<T>(S::NewSegment()),
            new PolylineNode<T>(S::NewPolyline()),
            new RayNode<T>(S::NewRay()),
            new XLineNode<T>(S::NewLine()),
        };
        for (size_t i = 0; i < lines.size(); ++i)
        {
            auto* line = static_cast<ALineNode<T>*>(lines[i]->GetInterface(ALineNode<T>::InterfaceID()));
            if (i % 2 == 0)
                line->EffectInst(material);
            world->Add(Placed(lines[i], offset + float(i)));
        }
        AutoPtr<SurfaceStyle> style(new SurfaceStyle(material));
        style->ViewType(6, true);
        std::vector<ARenderNode*> surfaces = {
            new BoundedPlaneNode<T>(S::NewBoundedPlane()),
            new ConeNode<T>(S::NewCone()),
            new CylinderNode<T>(S::NewCylinder()),
            new DiskNode<T>(S::NewDisk()),
            new PlaneNode<T>(S::NewPlane()),
            new SphereNode<T>(S::NewSphere()),
            new TorusNode<T>(S::NewTorus()),
        };
        for (size_t i = 0; i < surfaces.size(); ++i)
        {
            auto* surface =
                static_cast<ASurfaceNode<T>*>(surfaces[i]->GetInterface(ASurfaceNode<T>::InterfaceID()));
            // The remainders mix the cases: cone, disk and sphere get the material, while bounded
            // plane, disk and torus get the style. The disk thus has both, the cylinder and the
            // plane neither.
            if (i % 2 == 1)
                surface->EffectInst(material);
            if (i % 3 == 0)
                surface->SurfaceStyles(style);
            world->Add(Placed(surfaces[i], offset + 10.0f + float(i)));
        }
        auto* box = new BoxNode<T>(S::NewBox());
        world->Add(Placed(box, offset + 20.0f));
        // Clipping-plane sets: eight planes with some switched off, and one
        // plane of the other precision's set kind.
        lines[0]->ClippingPlanes(AutoPtr<XPlaneSet<T>>(S::NewPlaneSet(8, 0xB5)));
        surfaces[5]->ClippingPlanes(AutoPtr<XPlaneSet<T>>(S::NewPlaneSet(1, 0)));
        // Mask 5 is 101 in binary, which leaves the middle one of the three planes off.
        box->ClippingPlanes(AutoPtr<XPlaneSet<T>>(S::NewPlaneSet(3, 5)));
    }

    void Build(IWorld* world)
    {
        AutoPtr<Devices::EffectInstance> material(NewMaterial(0.375f, 4));
        AddNodes<float>(world, 1.0f, material);
        AddNodes<double>(world, 100.0f, material);
        // One node added twice.
        AutoPtr<SphereNode<double>> twice(new SphereNode<double>(Shapes<double>::NewSphere()));
        twice->WorldMatrix(Moved(7, 7, 7), false);
        // The count 77 marks this node. AddNodes<double> adds another SphereNode<double>, and the
        // first test tells the two apart by this number, so both places must change together.
        twice->SurfaceModel()->SamplingCountU(77);
        world->Add(twice);
        world->Add(twice);
    }

    std::u16string SavedPath() { return Wide(OutputPath(GetParam() ? "geometry.zip" : "geometry.vyx")); }
};

TEST_P(GeometryWorld, EveryNodeComesBackWithItsValuesAndTheTwiceAddedNodeAsOneObject)
{
    const std::u16string path = SavedPath();
    std::string saved;
    {
        PersistentObjectManager manager(device.Get());
        Build(manager.World());
        // The description has to be taken here, as this manager is gone when the loaded world is
        // compared.
        saved = DescribePrimitiveWorld(manager.World());
        ErrorCapture errors;
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), GetParam(), u"DefaultScene")) << errors.Text();
        EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    }
    PersistentObjectManager loaded(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), GetParam(), u"DefaultScene")) << errors.Text();
    EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    EXPECT_EQ(DescribePrimitiveWorld(loaded.World()), saved);

    // The node added twice loads as one object: a host stream places it
    // twice, a package (which holds one record of it) once.
    std::vector<ARenderNode*> nodes = NodesOf(loaded.World());
    std::vector<ARenderNode*> twice;
    for (ARenderNode* n : nodes)
        if (auto* s = static_cast<SphereNode<double>*>(n->GetInterface(SphereNode<double>::InterfaceID())))
            if (static_cast<Surface<double>*>(s->SurfaceModel())->SamplingCountU() == 77)
                twice.push_back(n);
    // This stops the test on a wrong count, because front() and back() below need a vector that is
    // not empty.
    ASSERT_EQ(twice.size(), GetParam() ? 2u : 1u);
    EXPECT_EQ(twice.front(), twice.back());
    // 34 is the 17 nodes of AddNodes in each of two precisions.
    EXPECT_EQ(nodes.size(), twice.size() + 34);
    // The nodes that shared one effect instance and one style still do.
    std::set<Devices::EffectInstance*> effects;
    // The set keeps distinct pointers, so a separate effect instance per loaded node would make it
    // larger than one.
    for (ARenderNode* n : nodes)
        if (auto* p = static_cast<APrimitiveNode*>(n->GetInterface(APrimitiveNode::InterfaceID())))
            if (p->EffectInst())
                effects.insert(p->EffectInst());
    EXPECT_EQ(effects.size(), 1u);
}

// Random byte changes in a package's parts and in a host archive of this
// world: a load either succeeds or fails with an error report and an empty
// world, and never reads outside what it was given (AddressSanitizer).
TEST_P(GeometryWorld, MutatedBytesNeverCrashALoad)
{
    const std::u16string path = SavedPath();
    {
        PersistentObjectManager manager(device.Get());
        Build(manager.World());
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), GetParam(), u"DefaultScene"));
    }
    std::string error;
    std::vector<Pkg::ZipEntry> archive;
    std::shared_ptr<Pkg::IPackage> package;
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> parts;
    if (GetParam())
        ASSERT_TRUE(Pkg::ZipFile::Read(path, archive, error)) << error;
    else
    {
        package = Pkg::IPackage::open(path, error);
        ASSERT_TRUE(package) << error;
        // Keeps copies of the original bytes, since each round damages a part inside the open
        // package and then has to put it back.
        for (const auto& p : package->findAsset(u"Vyx")->findAsset(u"DefaultScene")->parts())
            parts.emplace_back(p->name(), *p->bytes());
    }
    // Fixed seeds give the same damage on each run, so the round number printed with a failure can
    // be reproduced.
    std::mt19937 random(GetParam() ? 5602 : 5601);
    const std::u16string mutated = Wide(OutputPath(GetParam() ? "mutated.zip" : "mutated.vyx"));
    int refused = 0;
    for (int round = 0; round < 120; ++round)
    {
        auto mutate = [&](std::vector<uint8_t>& bytes)
        {
            const int changes = 1 + static_cast<int>(random() % 4);
            // Erasing can empty the buffer, and the remainder below would then divide by zero.
            for (int i = 0; i < changes && !bytes.empty(); ++i)
            {
                const size_t at = random() % bytes.size();
                switch (random() % 3)
                {
                case 0:
                    bytes[at] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    // The string has 17 characters, so the index stops short of its terminating
                    // zero. Characters used in numbers and markup can leave text that still parses
                    // but holds another value.
                    bytes[at] = static_cast<uint8_t>("0123456789-.e\"<>/"[random() % 17]);
                    break;
                default:
                    bytes.erase(bytes.begin() + static_cast<long>(at));
                }
            }
        };
        if (GetParam())
        {
            std::vector<Pkg::ZipEntry> copy = archive;
            // The world stream most of the time.
            size_t which = 0;
            // The last entry with "world" in its name wins, and entry 0 is used if there is none.
            for (size_t i = 0; i < copy.size(); ++i)
                if (copy[i].name.find("world") != std::string::npos)
                    which = i;
            if (random() % 4 == 0)
                which = random() % copy.size();
            // Copying the entries shares their byte buffers, so the chosen one is cloned first.
            // Otherwise the damage would stay in archive and pile up from round to round.
            auto bytes = std::make_shared<std::vector<uint8_t>>(*copy[which].bytes);
            mutate(*bytes);
            copy[which].bytes = bytes;
            ASSERT_TRUE(Pkg::ZipFile::Write(mutated, copy, error)) << error;
        }
        else
        {
            const size_t which = random() % parts.size();
            auto part = package->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findPart(parts[which].first);
            std::vector<uint8_t> bytes = parts[which].second;
            mutate(bytes);
            *part->bytes() = bytes;
            // The save has to fall between the change above and the restore below, since both work
            // on the one open package.
            ASSERT_TRUE(package->save(mutated, error)) << error;
            *part->bytes() = parts[which].second;
        }
        PersistentObjectManager manager(device.Get());
        ErrorCapture errors;
        if (!manager.LoadWorld(mutated.c_str(), GetParam(), u"DefaultScene"))
        {
            ++refused;
            EXPECT_FALSE(errors.messages.empty()) << "round " << round;
            EXPECT_TRUE(NodesOf(manager.World()).empty()) << "round " << round;
        }
    }
    // Fails if all 120 damaged files load, which would mean that the checks for a refused load
    // never ran.
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(PackageAndHostStorage, GeometryWorld, ::testing::Values(false, true));

} // namespace SerializationTests
