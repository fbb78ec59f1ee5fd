/*
 * Asks the serializer factory for each geometry key and checks the serializer it answers. Two
 * tables, one for nodes and one for math objects, pair a float key and a double key with the
 * expected data store. A shared lambda runs the checks on each key and collects the keys and the
 * serializer classes, whose totals are compared at the end. The factory is used between the
 * system's Initialize and Shutdown.
 */
#include "serialization/core/SerializerCache.h"
#include "tests/serialization/geometry/GeometryTestSupport.h"

namespace SerializationTests
{

// Every key of the geometry family answers a fresh clone of its own class,
// with the schema path and data store of its branch; the surface base is
// not registered.
TEST(GeometryRegistration, EveryKeyAnswersAFreshCloneWithItsSchemaAndStore)
{
    Devices::Sys::Initialize();
    // One row covers both precisions of a class; they are expected to use the same store.
    struct Row
    {
        const char16_t* floatKey;
        const char16_t* doubleKey;
        const char16_t* store;
    };
    // Node keys are spelled out as text, so a changed key fails here. A few carry the Vyx.Graphics
    // prefix and must keep it.
    const Row nodes[] = {
        {u"LineSegmentNode<float>", u"LineSegmentNode<double>", u"world"},
        {u"RayNode<float>", u"RayNode<double>", u"world"},
        {u"XLineNode<float>", u"XLineNode<double>", u"world"},
        {u"CircleNode<float>", u"CircleNode<double>", u"world"},
        {u"CircleArcNode<float>", u"CircleArcNode<double>", u"world"},
        {u"EllipseNode<float>", u"EllipseNode<double>", u"world"},
        {u"EllipseArcNode<float>", u"EllipseArcNode<double>", u"world"},
        {u"Vyx.Graphics.ALineNode<float>", u"Vyx.Graphics.ALineNode<double>", u"world"},
        {u"PolylineNode<float>", u"PolylineNode<double>", u"world"},
        {u"Vyx.Graphics.ASurfaceNode<float>", u"Vyx.Graphics.ASurfaceNode<double>", u"world"},
        {u"CylinderNode<float>", u"CylinderNode<double>", u"world"},
        {u"ConeNode<float>", u"ConeNode<double>", u"world"},
        {u"SphereNode<float>", u"SphereNode<double>", u"world"},
        {u"BoxNode<float>", u"BoxNode<double>", u"world"},
        {u"TorusNode<float>", u"TorusNode<double>", u"world"},
        {u"PlaneNode<float>", u"PlaneNode<double>", u"world"},
        {u"BoundedPlaneNode<float>", u"BoundedPlaneNode<double>", u"world"},
        {u"DiskNode<float>", u"DiskNode<double>", u"world"},
        {u"Vyx.Graphics.CurveNode<float>", u"Vyx.Graphics.CurveNode<double>", u"world"},
    };
    // Math keys are taken from the classes themselves. The store varies within this table: curves
    // and surfaces have theirs, while a box goes to "misc" and a plane set to "primitive".
    const Row math[] = {
        {XPlaneSet<float>::InterfaceID()->Text(), XPlaneSet<double>::InterfaceID()->Text(), u"primitive"},
        {LineSegment<float>::InterfaceID()->Text(), LineSegment<double>::InterfaceID()->Text(), u"curve"},
        {Ray<float>::InterfaceID()->Text(), Ray<double>::InterfaceID()->Text(), u"curve"},
        {XLine<float>::InterfaceID()->Text(), XLine<double>::InterfaceID()->Text(), u"curve"},
        {Circle<float>::InterfaceID()->Text(), Circle<double>::InterfaceID()->Text(), u"curve"},
        {CircleArc<float>::InterfaceID()->Text(), CircleArc<double>::InterfaceID()->Text(), u"curve"},
        {Ellipse<float>::InterfaceID()->Text(), Ellipse<double>::InterfaceID()->Text(), u"curve"},
        {EllipseArc<float>::InterfaceID()->Text(), EllipseArc<double>::InterfaceID()->Text(), u"curve"},
        {Curve<float>::InterfaceID()->Text(), Curve<double>::InterfaceID()->Text(), u"curve"},
        {Polyline<float>::InterfaceID()->Text(), Polyline<double>::InterfaceID()->Text(), u"curve"},
        {ClipPolyline<float>::InterfaceID()->Text(), ClipPolyline<double>::InterfaceID()->Text(), u"curve"},
        {ListOfCurves<float>::InterfaceID()->Text(), ListOfCurves<double>::InterfaceID()->Text(), u"curve"},
        {Cylinder<float>::InterfaceID()->Text(), Cylinder<double>::InterfaceID()->Text(), u"surface"},
        {Cone<float>::InterfaceID()->Text(), Cone<double>::InterfaceID()->Text(), u"surface"},
        {Sphere<float>::InterfaceID()->Text(), Sphere<double>::InterfaceID()->Text(), u"surface"},
        {Box<float>::InterfaceID()->Text(), Box<double>::InterfaceID()->Text(), u"misc"},
        {Torus<float>::InterfaceID()->Text(), Torus<double>::InterfaceID()->Text(), u"surface"},
        {XPlane<float>::InterfaceID()->Text(), XPlane<double>::InterfaceID()->Text(), u"surface"},
        {BoundedPlane<float>::InterfaceID()->Text(), BoundedPlane<double>::InterfaceID()->Text(), u"surface"},
        {Disk<float>::InterfaceID()->Text(), Disk<double>::InterfaceID()->Text(), u"surface"},
    };
    SerializerFactory* factory = SerializerFactory::Instance();
    // Keys are counted by address, which works because interning gives equal texts the same
    // UString. A row entered twice would therefore leave the total short.
    std::set<UString*> keys;
    std::set<std::string> classes;
    auto check = [&](const char16_t* key, const char16_t* store, bool node)
    {
        SCOPED_TRACE(OS::Utf16ToUtf8(key));
        UString* name = Intern(std::u16string(key));
        keys.insert(name);
        // Both answers are held at the same time. Were the first released before the second was
        // made, a new object could land on its address and look like the same one.
        AutoPtr<Serializer> first(factory->GetSerializer(name));
        AutoPtr<Serializer> second(factory->GetSerializer(name));
        // A fatal failure leaves just this call of the lambda; the loops go on with the next key.
        ASSERT_NE(first.Get(), nullptr);
        ASSERT_NE(first.Get(), second.Get());
        // Dereferencing makes typeid report the class of the object itself, not Serializer.
        EXPECT_EQ(typeid(*first.Get()), typeid(*second.Get()));
        classes.insert(typeid(*first.Get()).name());
        EXPECT_EQ(std::u16string(first->GetSchemaPath()), node ? u"vyx.node.render" : u"vyx.base");
        // Asked with no object at hand, so the store has to follow from the serializer alone.
        EXPECT_EQ(std::u16string(first->GetDataStoreID(nullptr)->Text()), store);
    };
    for (const Row& r : nodes)
    {
        check(r.floatKey, r.store, true);
        check(r.doubleKey, r.store, true);
    }
    for (const Row& r : math)
    {
        check(r.floatKey, r.store, false);
        check(r.doubleKey, r.store, false);
    }
    // The 19 node rows and 20 math rows make 39, and two keys each give 78. A class total of 78 as
    // well means that no two keys share a serializer class, not even the float and double of one
    // row.
    EXPECT_EQ(keys.size(), 78u);
    EXPECT_EQ(classes.size(), 78u);
    EXPECT_FALSE(factory->Has(Surface<float>::InterfaceID()));
    EXPECT_FALSE(factory->Has(Surface<double>::InterfaceID()));
    // By now the serializers have been released, as their AutoPtrs ended with each call of the
    // lambda.
    Devices::Sys::Shutdown();
}

} // namespace SerializationTests
