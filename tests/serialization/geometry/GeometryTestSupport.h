/*
 * Turns geometry objects, nodes and whole worlds into text, so that a test can compare what it
 * saved with what it loaded as strings. Floating-point values are written as the hex of their
 * bytes, which leaves no room for rounding. Shapes builds the sample objects in float or double.
 * LinkedObjects saves objects through numbered links and loads them back through a second driver;
 * the package or the host storage outlives the first driver and carries the data between the two.
 */
#pragma once

#include "platform/objects/geometry/ClipPolyline.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/geometry/curves/Circle.h"
#include "platform/objects/geometry/curves/CircleArc.h"
#include "platform/objects/geometry/curves/Ellipse.h"
#include "platform/objects/geometry/curves/EllipseArc.h"
#include "platform/objects/geometry/curves/LineSegment.h"
#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/curves/XLine.h"
#include "platform/objects/geometry/surfaces/BoundedPlane.h"
#include "platform/objects/geometry/surfaces/Box.h"
#include "platform/objects/geometry/surfaces/Cone.h"
#include "platform/objects/geometry/surfaces/Cylinder.h"
#include "platform/objects/geometry/surfaces/Disk.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/geometry/surfaces/Torus.h"
#include "platform/storage/MemoryStorage.h"
#include "primitives/curves/ALineNode.h"
#include "primitives/curves/CircleArcNode.h"
#include "primitives/curves/CircleNode.h"
#include "primitives/curves/CurveNode.h"
#include "primitives/curves/EllipseArcNode.h"
#include "primitives/curves/EllipseNode.h"
#include "primitives/curves/LineSegmentNode.h"
#include "primitives/curves/PolylineNode.h"
#include "primitives/curves/RayNode.h"
#include "primitives/curves/XLineNode.h"
#include "primitives/surfaces/base/ASurfaceNode.h"
#include "primitives/surfaces/base/SurfaceStyle.h"
#include "primitives/surfaces/cones/ConeNode.h"
#include "primitives/surfaces/cones/CylinderNode.h"
#include "primitives/surfaces/curved/DiskNode.h"
#include "primitives/surfaces/curved/SphereNode.h"
#include "primitives/surfaces/curved/TorusNode.h"
#include "primitives/surfaces/planes/BoundedPlaneNode.h"
#include "primitives/surfaces/planes/PlaneNode.h"
#include "primitives/surfaces/solids/BoxNode.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "tests/serialization/SerializationTestSupport.h"

#include <set>
#include <typeinfo>

namespace SerializationTests
{
using namespace Vyx::Serialization;
using namespace Vyx::Objects;

// Takes the bytes as they lie in memory, so two values match only if they are identical: 0.0 and
// -0.0 differ, and a float gives 4 bytes where a double gives 8. Meant for plain values; a type
// holding pointers would print addresses.
template <class V> std::string Bits(const V& v)
{
    return Hex(&v, sizeof v);
}

// The part common to the curves, put after the class name by DescribeModelOf. The interval is
// written in bits, the count as a decimal number.
template <class T> std::string DescribeCurveBase(Curve<T>& c)
{
    return " sampling=" + std::to_string(c.SamplingCount()) + " interval=" + Bits(c.Interval().LowerUpper());
}

// Counterpart of DescribeCurveBase for surfaces, with a count and an interval for each of the two
// directions.
template <class T> std::string DescribeSurfaceBase(Surface<T>& s)
{
    return " uv=" + std::to_string(s.SamplingCountU()) + "," + std::to_string(s.SamplingCountV()) +
           " iu=" + Bits(s.IntervalU()) + " iv=" + Bits(s.IntervalV());
}

// Declared ahead because the two functions call each other: DescribeModel tries both precisions,
// and a list of curves describes its members through DescribeModel.
template <class T> std::string DescribeModelOf(APrimitive* p);

// Every value of a math object, bit for bit, with its class.
inline std::string DescribeModel(APrimitive* p)
{
    if (!p)
        return "(no model)";
    // An empty text means that no float class matched, and the double classes are tried next. An
    // object that matches neither gives an empty text, while a null pointer gives "(no model)".
    const std::string single = DescribeModelOf<float>(p);
    return single.empty() ? DescribeModelOf<double>(p) : single;
}

// Asks the object itself through GetInterface, so the static_cast is made on a pointer already
// meant for M. Null goes in and comes out as null, which lets the callers chain their tests.
template <class M> M* AsModel(IBaseInterface* p)
{
    return p ? static_cast<M*>(p->GetInterface(M::InterfaceID())) : nullptr;
}

// Tries one class after another and returns at the first that answers. Where one kind has the
// fields of another and more, the fuller one stands first: ClipPolyline before Polyline,
// EllipseArc before Ellipse. In the other order, an object answering to both would lose its bound
// and invert flag, or its angles, from the text.
template <class T> std::string DescribeModelOf(APrimitive* p)
{
    // The class name leads each description, so objects with equal values but different classes
    // still differ.
    std::string out = OS::Utf16ToUtf8(p->ClassName()->Text());
    if (auto* m = AsModel<ClipPolyline<T>>(p))
        return out + DescribeCurveBase<T>(*m) + " closed=" + std::to_string(m->Closed()) +
               " points=" + Hex(m->Points(), sizeof(vec3<T>) * size_t(m->Count())) +
               " bound=" + Bits(m->Bound().mMin) + Bits(m->Bound().mMax) +
               " invert=" + std::to_string(m->Invert());
    if (auto* m = AsModel<Polyline<T>>(p))
        return out + DescribeCurveBase<T>(*m) + " closed=" + std::to_string(m->Closed()) +
               " points=" + Hex(m->Points(), sizeof(vec3<T>) * size_t(m->Count()));
    if (auto* m = AsModel<Circle<T>>(p))
        return out + DescribeCurveBase<T>(*m) + " r=" + Bits(m->Radius()) + " c=" + Bits(m->Center()) +
               " n=" + Bits(m->Norm());
    if (auto* m = AsModel<CircleArc<T>>(p))
        return out + DescribeCurveBase<T>(*m) + " c=" + Bits(m->Center()) + " s=" + Bits(m->StartPoint()) +
               " n=" + Bits(m->Norm()) + " a=" + Bits(m->Angle());
    if (auto* m = AsModel<EllipseArc<T>>(p))
        return out + DescribeCurveBase<T>(*m) + " c=" + Bits(m->Center()) + " major=" + Bits(m->MajorAxis()) +
               " minor=" + Bits(m->MinorAxis()) + " r=" + Bits(m->MajorRadius()) + Bits(m->MinorRadius()) +
               " angles=" + Bits(m->StartAngle()) + Bits(m->EndAngle());
    if (auto* m = AsModel<Ellipse<T>>(p))
        return out + DescribeCurveBase<T>(*m) + " c=" + Bits(m->Center()) + " major=" + Bits(m->MajorAxis()) +
               " minor=" + Bits(m->MinorAxis()) + " r=" + Bits(m->MajorRadius()) + Bits(m->MinorRadius());
    if (auto* m = AsModel<LineSegment<T>>(p))
        return out + DescribeCurveBase<T>(*m) + " start=" + Bits(m->Start()) + " end=" + Bits(m->End());
    if (auto* m = AsModel<Ray<T>>(p))
        return out + DescribeCurveBase<T>(*m) + " o=" + Bits(m->Origin()) + " d=" + Bits(m->Direction());
    if (auto* m = AsModel<XLine<T>>(p))
        return out + DescribeCurveBase<T>(*m) + " p=" + Bits(m->Point()) + " d=" + Bits(m->Direction());
    // Members go through DescribeModel and so may be any kind, another list included. Their order
    // is part of the text.
    if (auto* m = AsModel<ListOfCurves<T>>(p))
    {
        out += DescribeCurveBase<T>(*m) + " [";
        for (int i = 0; i < m->Count(); ++i)
            out += DescribeModel((*m)[i]) + "; ";
        return out + "]";
    }
    if (auto* m = AsModel<BoundedPlane<T>>(p))
    {
        // Axes fills in both vectors. The cast to const selects the const form of the call.
        vec3<T> u, v;
        static_cast<const BoundedPlane<T>*>(m)->Axes(u, v);
        return out + DescribeSurfaceBase<T>(*m) + " o=" + Bits(m->Origin()) + " u=" + Bits(u) +
               " v=" + Bits(v);
    }
    // Cone and Cylinder print the same fields; the class name in front is what tells them apart.
    if (auto* m = AsModel<Cone<T>>(p))
        return out + DescribeSurfaceBase<T>(*m) + " r=" + Bits(m->Radius()) +
               " b=" + Bits(m->BottomCenter()) + " d=" + Bits(m->HeightDir()) + " h=" + Bits(m->Height());
    if (auto* m = AsModel<Cylinder<T>>(p))
        return out + DescribeSurfaceBase<T>(*m) + " r=" + Bits(m->Radius()) +
               " b=" + Bits(m->BottomCenter()) + " d=" + Bits(m->HeightDir()) + " h=" + Bits(m->Height());
    if (auto* m = AsModel<Disk<T>>(p))
        return out + DescribeSurfaceBase<T>(*m) + " r=" + Bits(m->Radius()) + " c=" + Bits(m->Center()) +
               " n=" + Bits(m->Normal());
    if (auto* m = AsModel<Sphere<T>>(p))
        return out + DescribeSurfaceBase<T>(*m) + " r=" + Bits(m->Radius()) + " c=" + Bits(m->Center());
    if (auto* m = AsModel<Torus<T>>(p))
        return out + DescribeSurfaceBase<T>(*m) + " R=" + Bits(m->MajorRadius()) +
               " r=" + Bits(m->MinorRadius()) + " c=" + Bits(m->Center()) + " a=" + Bits(m->Axis());
    if (auto* m = AsModel<XPlane<T>>(p))
        return out + DescribeSurfaceBase<T>(*m) + " plane=" + Bits(m->Coefficients());
    // A box is described without the sampling counts and intervals that the surfaces above it
    // print.
    if (auto* m = AsModel<Box<T>>(p))
        return out + " c=" + Bits(m->Center()) + " axes=" + Bits(m->Axis(0)) + Bits(m->Axis(1)) +
               Bits(m->Axis(2)) + " l=" + Bits(m->Length(0)) + Bits(m->Length(1)) + Bits(m->Length(2));
    // Drops the class name gathered in out, because an empty text is how DescribeModel learns that
    // this precision does not fit.
    return std::string();
}

inline std::string DescribePlanes(APlaneSetBase* set)
{
    // A missing set reads "none" and so differs from a set with no planes, which still prints its
    // class, count and mask.
    if (!set)
        return "none";
    std::string out = OS::Utf16ToUtf8(set->ClassName()->Text()) + " n=" + std::to_string(set->Count()) +
                      " mask=" + std::to_string(set->EnableMask());
    for (int i = 0; i < set->Count(); ++i)
    {
        // The set is either float or double, and its planes are written in that precision. A set
        // answering to neither would show just its header.
        if (auto* f = AsModel<XPlaneSet<float>>(set))
            out += " " + Bits(f->Plane(i).Coefficients());
        else if (auto* d = AsModel<XPlaneSet<double>>(set))
            out += " " + Bits(d->Plane(i).Coefficients());
    }
    return out;
}

inline std::string DescribeStyle(SurfaceStyle* style)
{
    // A missing style is a value of its own here, so losing the style on the way shows as "none".
    return style ? "view=" + std::to_string(style->ViewType()) + " fx={" +
                       DescribeEffect(style->EffectInst()) + "}"
                 : "none";
}

// A primitive node with its render-node values, its effect instance and
// surface style, and its model.
inline std::string DescribePrimitiveNode(ARenderNode* n)
{
    std::ostringstream out;
    out << OS::Utf16ToUtf8(n->ClassName()->Text());
    // A node without a world matrix has no "m=" part at all, so a matrix that appears or vanishes
    // on loading changes the text.
    if (SharedMatrix* m = n->WorldMatrix())
        out << " m=" << Hex(m->Matrix().Data(), 64);
    out << " planes={" << DescribePlanes(n->ClippingPlanes()) << "}";
    auto* primitive = static_cast<APrimitiveNode*>(n->GetInterface(APrimitiveNode::InterfaceID()));
    // The fields after this point need the primitive interface; other nodes end here with a
    // marker.
    if (!primitive)
        return out.str() + " (not primitive)";
    out << " fx={" << DescribeEffect(primitive->EffectInst()) << "}";
    // Both precisions of the surface interface are asked for, as the node's own is not known here.
    // A node that is no surface gets no style part.
    if (auto* s = static_cast<ASurfaceNode<float>*>(n->GetInterface(ASurfaceNode<float>::InterfaceID())))
        out << " style={" << DescribeStyle(s->SurfaceStyles()) << "}";
    if (auto* s = static_cast<ASurfaceNode<double>*>(n->GetInterface(ASurfaceNode<double>::InterfaceID())))
        out << " style={" << DescribeStyle(s->SurfaceStyles()) << "}";
    out << " model={" << DescribeModel(primitive->Model()) << "}";
    return out.str();
}

// The world's nodes, each node once however often the world holds it.
inline std::string DescribePrimitiveWorld(IWorld* world)
{
    std::vector<ARenderNode*> nodes = NodesOf(world);
    // Sorting by address brings repeated nodes together, which std::unique needs. Nodes held as a,
    // b, a become a, a, b and then a, b.
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    std::vector<std::string> lines;
    for (ARenderNode* n : nodes)
        lines.push_back(DescribePrimitiveNode(n));
    // Addresses change from one load to the next, so the lines are sorted by their text before
    // joining. Two separate nodes with the same text still give two lines, so a lost twin shows.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// Math objects and nodes with values that are no round numbers, so that a
// value narrowed, widened or taken from the wrong key shows.
template <class T> struct Shapes
{
    // Coordinates are written once as doubles and narrowed here, so both precisions are built from
    // the same source numbers.
    static vec3<T> V(double x, double y, double z) { return {T(x), T(y), T(z)}; }
    // Sets the curve values that the constructors are not given and returns the same pointer with
    // its own type, so a call can wrap the new expression. Callers pass different counts, which
    // exposes values swapped between objects. The interval ends, 0.125 and 0.8125, are exact in
    // float as well as double.
    template <class C> static C* Sampled(C* c, int n)
    {
        c->SamplingCount(n);
        c->Interval().LowerUpper({T(0.125), T(0.8125)});
        return c;
    }
    // Does for surfaces what Sampled does for curves. The ends 0.1, 0.7, 0.2 and 0.9 have no exact
    // binary form, so a double that went through float comes back with other bits.
    template <class S> static S* Gridded(S* s, int u, int v)
    {
        s->SamplingCountU(u);
        s->SamplingCountV(v);
        s->IntervalU({T(0.1), T(0.7)});
        s->IntervalV({T(0.2), T(0.9)});
        return s;
    }

    static Circle<T>* NewCircle() { return Sampled(new Circle<T>(V(1.1, 2.2, 3.3), T(2.5), V(0, 0, 1)), 21); }
    static CircleArc<T>* NewArc()
    {
        return Sampled(new CircleArc<T>(V(1, 2, 3), V(3.5, 2, 3), V(0, 0, 1), T(1.234567)), 17);
    }
    static Ellipse<T>* NewEllipse()
    {
        return Sampled(new Ellipse<T>(V(0.5, -1.5, 2.25), V(1, 0, 0), V(0, 0, 1), T(3.75), T(1.3)), 19);
    }
    static EllipseArc<T>* NewEllipseArc()
    {
        return Sampled(
            new EllipseArc<T>(V(-0.5, 1.5, 2.25), V(0, 1, 0), V(1, 0, 0), T(2.75), T(1.1), T(0.3), T(2.9)),
            13);
    }
    static LineSegment<T>* NewSegment()
    {
        return Sampled(new LineSegment<T>(V(0.5, 1.25, -2), V(4.5, 3.25, 6)), 2);
    }
    static Ray<T>* NewRay() { return Sampled(new Ray<T>(V(1.7, -0.3, 0.9), V(0.6, 0.8, 0.1)), 3); }
    static XLine<T>* NewLine() { return Sampled(new XLine<T>(V(-1.7, 0.3, 0.9), V(0.1, 0.6, 0.8)), 4); }
    // Each point has three unlike coordinates. With scale 1.5 and i = 2 they are 3.1, 5.7 and 0.2;
    // the divisor i + 3 is never zero.
    static ListOfPoints3D<T> Points(int n, double scale)
    {
        ListOfPoints3D<T> points;
        for (int i = 0; i < n; ++i)
            points.Add(V(scale * i + 0.1, scale * i * i - 0.3, 1.0 / (i + 3)));
        return points;
    }
    static Polyline<T>* NewPolyline() { return Sampled(new Polyline<T>(Points(4, 1.5), true), 5); }
    static ClipPolyline<T>* NewClipPolyline()
    {
        auto* c = Sampled(new ClipPolyline<T>(Points(3, 0.7), false), 6);
        // Bound and invert flag are what DescribeModelOf prints for a clip polyline beyond a
        // polyline's fields.
        c->Bound(SBox3({-1.25, -2.5, -3.75}, {4.125, 5.25, 6.375}));
        c->Invert(true);
        return c;
    }
    // A list of every curve kind, clip polylines included.
    static ListOfCurves<T>* NewList()
    {
        auto* list = Sampled(new ListOfCurves<T>(), 9);
        Curve<T>* curves[] = {NewCircle(), NewArc(),  NewEllipse(),  NewEllipseArc(),  NewSegment(),
                              NewRay(),    NewLine(), NewPolyline(), NewClipPolyline()};
        for (Curve<T>* c : curves)
        {
            // Lets go of the new curve at the end of each round, so it lives on through the
            // reference the list keeps.
            AutoPtr<Curve<T>> hold(c);
            list->Add(c);
        }
        return list;
    }

    static BoundedPlane<T>* NewBoundedPlane()
    {
        return Gridded(new BoundedPlane<T>(V(0.5, 0.25, -1), V(2, 0, 0), V(0, 3.5, 0)), 3, 4);
    }
    // The direction 0, 0.6, 0.8 has length 1, since 0.36 + 0.64 = 1; the cylinder's is built the
    // same way.
    static Cone<T>* NewCone()
    {
        return Gridded(new Cone<T>(V(1, 2, 3), V(0, 0.6, 0.8), T(4.5), T(1.75)), 24, 3);
    }
    static Cylinder<T>* NewCylinder()
    {
        return Gridded(new Cylinder<T>(V(-1, 2, -3), V(0.8, 0, 0.6), T(2.5), T(0.75)), 20, 2);
    }
    static Disk<T>* NewDisk() { return Gridded(new Disk<T>(V(3, 1, 2), T(1.375), V(0, 1, 0)), 18, 2); }
    static Sphere<T>* NewSphere() { return Gridded(new Sphere<T>(V(1, 2, 3), T(2.5)), 16, 12); }
    static Torus<T>* NewTorus()
    {
        return Gridded(new Torus<T>(V(0.5, 1, 1.5), T(3.25), T(0.625), V(0, 0, 1)), 30, 14);
    }
    static XPlane<T>* NewPlane()
    {
        return Gridded(new XPlane<T>(vec4<T>{T(0.6), T(0), T(0.8), T(-2.5)}), 2, 3);
    }
    static Box<T>* NewBox()
    {
        // The first two axes are unit vectors at a right angle: 0.6 * -0.8 + 0.8 * 0.6 = 0. The
        // three lengths differ, so axes exchanged on the way would show.
        return new Box<T>(V(1, -2, 3), V(0.6, 0.8, 0), V(-0.8, 0.6, 0), V(0, 0, 1), T(1.5), T(2.5), T(3.5));
    }
    // At most 8 planes, the size of the local array. They are parallel and differ in the last
    // coefficient alone, 0.5, 1.75, 3.0 and so on, so a change in their order can be seen.
    static XPlaneSet<T>* NewPlaneSet(int count, uint16_t mask)
    {
        XPlane<T> planes[8];
        for (int i = 0; i < count; ++i)
            planes[i] = XPlane<T>(vec4<T>{T(0.6), T(0.8), T(0), T(0.5 + i * 1.25)});
        auto* set = new XPlaneSet<T>(count, planes);
        set->EnableMask(mask);
        return set;
    }
};

// Saves objects through a link on a package driver or a host-storage
// driver and loads them back through a new driver of the same kind.
class LinkedObjects : public PersistenceFixture
{
protected:
    void SetUp() override
    {
        PersistenceFixture::SetUp();
        // Made after the base SetUp, which provides the device.
        manager = std::make_unique<PersistentObjectManager>(device.Get());
    }
    void TearDown() override
    {
        // Released from the user down to the used: the load driver was built on the package and
        // the manager, so it goes first, and the base fixture comes last.
        load = nullptr;
        package = nullptr;
        manager = nullptr;
        PersistenceFixture::TearDown();
    }

    // Returns a new driver for the caller to hold. The package is created on first use and then
    // kept, so a load driver reads what the save driver wrote; host storage is a member for the
    // same reason. The manager is the same for saving and loading.
    IDataDriver* NewDriver(ESerializerOperation operation, bool hostStream)
    {
        if (hostStream)
            return new QuilletDataDriver(operation, host.get(), manager.get(), manager->DrawContext(),
                                         nullptr, u"DefaultScene");
        if (!package)
            package = new DataPackage(u"", ePackageCreate);
        return new DataDriver(operation, package.Get(), manager.get(), manager->DrawContext(), nullptr,
                              u"DefaultScene");
    }

    // Writes each object through a link "L<index>" of the first object's
    // data store; false when one is refused.
    bool SaveLinked(std::initializer_list<IBaseInterface*> objects, bool hostStream)
    {
        AutoPtr<IDataDriver> save(NewDriver(eSerializerSave, hostStream));
        SerializationContext& ctx = save->GetSerializationContext();
        // The list must not be empty and its first object must not be null. This lookup comes
        // before mTopContainer is read, and LoadLinked keeps the same order, so both sides work in
        // the first object's store.
        if (!save->GetSerializerCache()->GetSerializer((*objects.begin())->ClassName()))
            return false;
        SharedPtr<IContainer> top = ctx.mTopContainer;
        int i = 0;
        bool ok = true;
        for (IBaseInterface* object : objects)
        {
            const WideString name = GeneralSerializer::Numbered("L%d", i++);
            // After one refusal the && skips the remaining objects. Links are numbered by
            // position: L0, L1, L2.
            ok = ok && GeneralSerializer::SerializeLink(top, name.c_str(), object, ctx) == eSerializerSuccess;
        }
        // Commit stands first and so runs even after a refusal; the result is true only if both
        // went well.
        return save->Commit() && ok;
    }

    // Loads the objects of the links, in order (null for one not loaded).
    std::vector<IBaseInterface*> LoadLinked(UString* firstClass, size_t count, bool hostStream)
    {
        // Kept in a member, unlike the save driver, so it is still there while the test looks at
        // the loaded objects. The next load, Reset or TearDown replaces or drops it.
        load = NewDriver(eSerializerLoad, hostStream);
        SerializationContext& ctx = load->GetSerializationContext();
        std::vector<IBaseInterface*> out;
        // An unknown class gives an empty vector, not count nulls, so a test should check the size
        // before indexing.
        if (!load->GetSerializerCache()->GetSerializer(firstClass))
            return out;
        SharedPtr<IContainer> top = ctx.mTopContainer;
        for (size_t i = 0; i < count; ++i)
        {
            // The names must match those of SaveLinked. Without a top container the link is null
            // and is still passed on, so each index gets a state and an entry.
            SharedPtr<IContainer> link =
                top ? top->find(GeneralSerializer::Numbered("L%d", static_cast<int>(i))) : nullptr;
            IBaseInterface* loaded = nullptr;
            // States are appended, and LoadLinked does not clear older ones: two loads of 3
            // objects without a Reset leave 6.
            results.push_back(GeneralSerializer::DeserializeLinkContainer(loaded, top, link, ctx));
            out.push_back(loaded);
        }
        return out;
    }

    std::unique_ptr<PersistentObjectManager> manager;
    // Starts again with nothing saved.
    void Reset()
    {
        // The driver goes before the storage it was built on. With package null, the next package
        // driver creates an empty one; the manager stays as it is.
        load = nullptr;
        package = nullptr;
        host = std::make_unique<Qs::MemoryStorage>();
        results.clear();
    }

    // Stands in for the host's storage in memory, and stays in place from the save to the load.
    std::unique_ptr<Qs::MemoryStorage> host = std::make_unique<Qs::MemoryStorage>();
    AutoPtr<DataPackage> package;
    AutoPtr<IDataDriver> load;
    // One state per link asked for, in the order of the links, for tests that expect a load to
    // fail.
    std::vector<ESerializerState> results;
};

} // namespace SerializationTests
