/*
 * Fills a serializer factory with a float and a double prototype for each geometry type it lists.
 * RegisterGeometrySerializers is a flat list of type pairs, and each line goes through AddPair,
 * which makes the two serializers and files each under the interface id of the type it handles. No
 * state is kept here between calls; the factory passed in is what changes. A new geometry type
 * needs its headers above and one line in the list, and its serializer must exist for both float
 * and double.
 */
#include "serialization/geometry/GeometryRegistration.h"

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
#include "primitives/surfaces/cones/ConeNode.h"
#include "primitives/surfaces/cones/CylinderNode.h"
#include "primitives/surfaces/curved/DiskNode.h"
#include "primitives/surfaces/curved/SphereNode.h"
#include "primitives/surfaces/curved/TorusNode.h"
#include "primitives/surfaces/planes/BoundedPlaneNode.h"
#include "primitives/surfaces/planes/PlaneNode.h"
#include "primitives/surfaces/solids/BoxNode.h"
#include "serialization/geometry/base/ALineNodeSerializer.h"
#include "serialization/geometry/base/CurveSerializer.h"
#include "serialization/geometry/base/SurfaceNodeSerializer.h"
#include "serialization/geometry/curvenodes/CircleNodeSerializer.h"
#include "serialization/geometry/curvenodes/CircularArcNodeSerializer.h"
#include "serialization/geometry/curvenodes/CurveNodeSerializer.h"
#include "serialization/geometry/curvenodes/EllipseArcNodeSerializer.h"
#include "serialization/geometry/curvenodes/EllipseNodeSerializer.h"
#include "serialization/geometry/curvenodes/LineSegmentNodeSerializer.h"
#include "serialization/geometry/curvenodes/PolylineNodeSerializer.h"
#include "serialization/geometry/curvenodes/RayNodeSerializer.h"
#include "serialization/geometry/curvenodes/XLineNodeSerializer.h"
#include "serialization/geometry/curves/CircleArcSerializer.h"
#include "serialization/geometry/curves/CircleSerializer.h"
#include "serialization/geometry/curves/ClipPolylineSerializer.h"
#include "serialization/geometry/curves/EllipseArcSerializer.h"
#include "serialization/geometry/curves/EllipseSerializer.h"
#include "serialization/geometry/curves/LineSegmentSerializer.h"
#include "serialization/geometry/curves/ListOfCurvesSerializer.h"
#include "serialization/geometry/curves/PolylineSerializer.h"
#include "serialization/geometry/curves/RaySerializer.h"
#include "serialization/geometry/curves/XLineSerializer.h"
#include "serialization/geometry/planes/BoxSerializer.h"
#include "serialization/geometry/planes/XPlaneSerializer.h"
#include "serialization/geometry/planes/XPlaneSetSerializer.h"
#include "serialization/geometry/surfacenodes/BoundedPlaneNodeSerializer.h"
#include "serialization/geometry/surfacenodes/BoxNodeSerializer.h"
#include "serialization/geometry/surfacenodes/ConeNodeSerializer.h"
#include "serialization/geometry/surfacenodes/CylinderNodeSerializer.h"
#include "serialization/geometry/surfacenodes/DiskNodeSerializer.h"
#include "serialization/geometry/surfacenodes/PlaneNodeSerializer.h"
#include "serialization/geometry/surfacenodes/SphereNodeSerializer.h"
#include "serialization/geometry/surfacenodes/TorusNodeSerializer.h"
#include "serialization/geometry/surfaces/BoundedPlaneSerializer.h"
#include "serialization/geometry/surfaces/ConeSerializer.h"
#include "serialization/geometry/surfaces/CylinderSerializer.h"
#include "serialization/geometry/surfaces/DiskSerializer.h"
#include "serialization/geometry/surfaces/SphereSerializer.h"
#include "serialization/geometry/surfaces/TorusSerializer.h"

namespace Vyx
{
namespace Serialization
{
namespace
{
// Registers Serializer<float> under Key<float>'s id, then the double pair.
template <template <class> class S, template <class> class Key> void AddPair(SerializerFactory& factory)
{
    // The new object is held as a Serializer pointer, so S<float> has to convert to that base,
    // while Key serves only to supply ids. For example, AddPair<RayNodeSerializer, RayNode> makes
    // a RayNodeSerializer<float> here and files it under RayNode<float>::InterfaceID().
    Objects::AutoPtr<Serializer> single(new S<float>());
    // The id is that of the type being saved, not of the serializer. Nothing ties S to Key at
    // compile time: AddPair<RaySerializer, XLine> would also build, and would file the ray
    // serializer under the id of XLine.
    factory.AddSerializer(Key<float>::InterfaceID(), single);
    // Key<float> and Key<double> are unrelated types to the compiler, so the double form needs a
    // prototype and an id of its own. A serializer works in one precision:
    // CurveSerializer<double>, for instance, asks its object for the Curve<double> interface.
    Objects::AutoPtr<Serializer> twice(new S<double>());
    factory.AddSerializer(Key<double>::InterfaceID(), twice);
}
} // namespace

// No two lines below name the same key type, so none relies on an earlier one having run. The
// using directives let the list name types of Graphics and Objects without a prefix; a listed name
// that both namespaces declared would be ambiguous and stop the build.
void RegisterGeometrySerializers(SerializerFactory& f)
{
    using namespace Graphics;
    using namespace Objects;
    AddPair<LineSegmentNodeSerializer, LineSegmentNode>(f);
    AddPair<RayNodeSerializer, RayNode>(f);
    AddPair<XLineNodeSerializer, XLineNode>(f);
    AddPair<CircleNodeSerializer, CircleNode>(f);
    // The serializer says CircularArc where the node says CircleArc, so a pairing cannot be
    // derived from the names alone.
    AddPair<CircularArcNodeSerializer, CircleArcNode>(f);
    AddPair<EllipseNodeSerializer, EllipseNode>(f);
    AddPair<EllipseArcNodeSerializer, EllipseArcNode>(f);
    // A base serializer under the base node's id: it can write a node's curve values, but its
    // DeSerialize needs a node already present in ctx.mObject.
    AddPair<ALineNodeSerializer, ALineNode>(f);
    AddPair<PolylineNodeSerializer, PolylineNode>(f);
    AddPair<SurfaceNodeSerializer, ASurfaceNode>(f);
    AddPair<CylinderNodeSerializer, CylinderNode>(f);
    AddPair<ConeNodeSerializer, ConeNode>(f);
    AddPair<SphereNodeSerializer, SphereNode>(f);
    AddPair<BoxNodeSerializer, BoxNode>(f);
    AddPair<TorusNodeSerializer, TorusNode>(f);
    AddPair<PlaneNodeSerializer, PlaneNode>(f);
    AddPair<BoundedPlaneNodeSerializer, BoundedPlaneNode>(f);
    AddPair<DiskNodeSerializer, DiskNode>(f);
    AddPair<CurveNodeSerializer, CurveNode>(f);

    // From here on the keys are math types instead of scene nodes. A shape and its node are
    // separate entries, as with LineSegment here and LineSegmentNode above.
    AddPair<XPlaneSetSerializer, XPlaneSet>(f);
    AddPair<LineSegmentSerializer, LineSegment>(f);
    AddPair<RaySerializer, Ray>(f);
    AddPair<XLineSerializer, XLine>(f);
    AddPair<CircleSerializer, Circle>(f);
    AddPair<CircleArcSerializer, CircleArc>(f);
    AddPair<EllipseSerializer, Ellipse>(f);
    AddPair<EllipseArcSerializer, EllipseArc>(f);
    AddPair<CurveSerializer, Curve>(f);
    AddPair<PolylineSerializer, Polyline>(f);
    AddPair<ClipPolylineSerializer, ClipPolyline>(f);
    AddPair<ListOfCurvesSerializer, ListOfCurves>(f);
    AddPair<CylinderSerializer, Cylinder>(f);
    AddPair<ConeSerializer, Cone>(f);
    AddPair<SphereSerializer, Sphere>(f);
    AddPair<BoxSerializer, Box>(f);
    AddPair<TorusSerializer, Torus>(f);
    AddPair<XPlaneSerializer, XPlane>(f);
    AddPair<BoundedPlaneSerializer, BoundedPlane>(f);
    // The list ends with 20 math pairs after 19 node pairs: 39 pairs of two precisions make the 78
    // prototypes that the header states, so that number changes with the list.
    AddPair<DiskSerializer, Disk>(f);
}

} // namespace Serialization
} // namespace Vyx
