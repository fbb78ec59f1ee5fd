/*
 * Checks how the loading serializers treat single records whose values are written by hand. Each
 * test calls Record to get an empty record for a class, fills in keys with SetProperty, and passes
 * the record to Load, which runs the serializer that Record remembered. Records of node classes
 * are then read through Model, and records of math objects through AsModel directly. The tests
 * cover values that are corrected, such as negative radii and low end angles, keys that are
 * missing, links between records, and values that must be refused with an error.
 */
#include "tests/serialization/geometry/GeometryTestSupport.h"

namespace SerializationTests
{

// Records made by hand in the stores of an empty package, loaded by the
// serializer of their class: what a reader makes of values that are
// missing, out of the ordinary or bad.
class HandmadeRecords : public LinkedObjects
{
protected:
    void SetUp() override
    {
        LinkedObjects::SetUp();
        load = NewDriver(eSerializerLoad, false);
    }

    // Asks the current driver each time, because the test of bad values replaces load for each
    // case and a stored reference would then dangle.
    SerializationContext& Ctx() { return load->GetSerializationContext(); }

    // A new empty record in the store of the class's serializer.
    SharedPtr<IContainer> Record(const char16_t* className)
    {
        // The lookup comes before mTopContainer is read, as the record has to land in the store
        // that belongs to this serializer.
        serializer = load->GetSerializerCache()->GetSerializer(Intern(std::u16string(className)));
        EXPECT_NE(serializer, nullptr) << OS::Utf16ToUtf8(className);
        SharedPtr<IContainer> top = Ctx().mTopContainer;
        EXPECT_TRUE(top);
        // The counter goes up first, so the records are named case1, case2 and so on, and several
        // records in one test do not clash. Without a top container the result is null, which Load
        // turns into a failure.
        return top ? top->create(IContainer::eNODE, GeneralSerializer::Numbered("case%d", ++made),
                                 WideString())
                   : nullptr;
    }

    // Loads the record with the serializer of the last Record call.
    IBaseInterface* Load(SharedPtr<IContainer>& record)
    {
        // The state stays in result so that a test can tell a refusal from a success. The
        // context's object is handed out on success only, so an object left from an earlier load
        // is not mistaken for this one.
        result = serializer && record ? serializer->DeSerialize(record, Ctx()) : eSerializerFailure;
        return result == eSerializerSuccess ? Ctx().mObject : nullptr;
    }

    // Gives the math object inside a loaded node, or null when the load failed or the object is
    // not a primitive node, so a test needs just one null check.
    template <class M> M* Model(IBaseInterface* node)
    {
        auto* p =
            node ? static_cast<APrimitiveNode*>(node->GetInterface(APrimitiveNode::InterfaceID())) : nullptr;
        return p ? AsModel<M>(p->Model()) : nullptr;
    }

    // Set by Record and used by Load, so each Load has to follow the Record call for its own
    // class.
    Serializer* serializer = nullptr;
    ESerializerState result = eSerializerFailure;
    int made = 0;
};

TEST_F(HandmadeRecords, RadiiAndHeightsStoredNegativeComeBackAsTheirMagnitude)
{
    SharedPtr<IContainer> c = Record(u"CircleNode<double>");
    const double circle[7] = {-2, 1, 2, 3, 0, 0, 1};
    GeneralSerializer::SetProperty(c.get(), u"circle", circle, 7, Ctx());
    auto* node = Model<Circle<double>>(Load(c));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Radius(), 2.0);

    // A longer "value" array gives its first seven numbers.
    c = Record(Circle<double>::InterfaceID()->Text());
    // Element 0 is the radius and elements 4 to 6 are the normal, so the 1 at index 5 is the value
    // expected from Norm().y below. The 99 is the surplus eighth number.
    const double value[8] = {-3, 1, 2, 3, 0, 1, 0, 99};
    GeneralSerializer::SetProperty(c.get(), u"value", value, 8, Ctx());
    auto* math = AsModel<Circle<double>>(Load(c));
    ASSERT_NE(math, nullptr);
    EXPECT_EQ(math->Radius(), 3.0);
    EXPECT_EQ(math->Norm().y, 1.0);

    c = Record(u"ConeNode<double>");
    // The literal's type decides the stored precision. A double class needs -2.0 here, as a float
    // under this key is refused (see the "radius of the other precision" case below).
    GeneralSerializer::SetProperty(c.get(), u"Radius", -2.0, Ctx());
    auto* cone = Model<Cone<double>>(Load(c));
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->Radius(), 2.0);
    EXPECT_EQ(cone->Height(), 0.0); // not stored

    c = Record(Torus<double>::InterfaceID()->Text());
    GeneralSerializer::SetProperty(c.get(), u"MajorRadius", -4.5, Ctx());
    auto* torus = AsModel<Torus<double>>(Load(c));
    ASSERT_NE(torus, nullptr);
    EXPECT_EQ(torus->MajorRadius(), 4.5);
    EXPECT_EQ(torus->MinorRadius(), 0.0); // not stored
}

TEST_F(HandmadeRecords, MissingKeysGiveTheDefaultsOfTheirTables)
{
    // Nothing is stored in this record, so each value checked below is a default, and a missing
    // key alone does not make the load fail.
    SharedPtr<IContainer> c = Record(u"EllipseArcNode<float>");
    auto* arc = Model<EllipseArc<float>>(Load(c));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(Bits(arc->Center()), Bits(vec3<float>{0, 0, 0}));
    // The major axis is the exception among these defaults: it falls back to ones, the other
    // values to zero.
    EXPECT_EQ(Bits(arc->MajorAxis()), Bits(vec3<float>{1, 1, 1}));
    EXPECT_EQ(Bits(arc->MinorAxis()), Bits(vec3<float>{0, 0, 0}));
    EXPECT_EQ(arc->MajorRadius(), 0.0f);
    EXPECT_EQ(arc->MinorRadius(), 0.0f);
    EXPECT_EQ(arc->StartAngle(), 0.0f);
    EXPECT_EQ(arc->EndAngle(), 0.0f);
    EXPECT_EQ(arc->ArcType(), EArcType(0));
    EXPECT_EQ(arc->SamplingCount(), 0);

    c = Record(u"SphereNode<float>");
    auto* sphere = Model<Sphere<float>>(Load(c));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->Radius(), 0.0f);

    c = Record(Ellipse<double>::InterfaceID()->Text());
    // With just one of the two radii stored, the other still gets its default, so defaults apply
    // key by key.
    GeneralSerializer::SetProperty(c.get(), u"MinorRadius", 1.5, Ctx());
    auto* ellipse = AsModel<Ellipse<double>>(Load(c));
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->MajorRadius(), 0.0);
    EXPECT_EQ(ellipse->MinorRadius(), 1.5);

    c = Record(Polyline<float>::InterfaceID()->Text());
    GeneralSerializer::SetProperty(c.get(), u"IsClosed", true, Ctx());
    // A count of zero needs no "PointList", and the closed flag is kept even without points.
    GeneralSerializer::SetProperty(c.get(), u"Count", 0, Ctx());
    auto* polyline = AsModel<Polyline<float>>(Load(c));
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(polyline->Count(), 0);
    EXPECT_TRUE(polyline->Closed());

    c = Record(ClipPolyline<double>::InterfaceID()->Text());
    auto* clip = AsModel<ClipPolyline<double>>(Load(c));
    ASSERT_NE(clip, nullptr);
    // A missing bound is accepted and gives an empty one, while a bound that is stored but too
    // short is refused in the test of bad values.
    EXPECT_TRUE(clip->Bound().IsEmpty());
    EXPECT_FALSE(clip->Invert());

    c = Record(XPlaneSet<float>::InterfaceID()->Text());
    auto* set = AsModel<XPlaneSet<float>>(Load(c));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Count(), 0);
}

TEST_F(HandmadeRecords, EndAnglesBelowTheStartAreRaisedByWholeSinglePrecisionTurns)
{
    struct Case
    {
        const char16_t* className;
        double start, end, expected;
    };
    // The turn is the float value 6.2831855f, which widens to 6.2831854820251465, also for double
    // arcs. Start 5 and end 1 give about 7.283 after one turn. Start 0 and end -15 pass through
    // about -8.717 and -2.434 to reach 3.850. An end that is already above its start, as in the
    // last case, stays as it is.
    const Case cases[] = {
        {u"EllipseArcNode<float>", 5, 1, double(1.0f + 6.2831855f)},
        {u"EllipseArcNode<double>", 0, -0.5, -0.5 + 6.2831854820251465},
        // Three turns, added one by one.
        {u"EllipseArcNode<double>", 0, -15,
         ((-15 + 6.2831854820251465) + 6.2831854820251465) + 6.2831854820251465},
        {u"EllipseArcNode<double>", 1, 2, 2},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.end);
        SharedPtr<IContainer> c = Record(k.className);
        // The angles have to be stored in the precision of the class, so the class name chooses
        // between float and double values.
        if (std::u16string(k.className).find(u"float") != std::u16string::npos)
        {
            GeneralSerializer::SetProperty(c.get(), u"StartAngle", float(k.start), Ctx());
            GeneralSerializer::SetProperty(c.get(), u"EndAngle", float(k.end), Ctx());
            auto* arc = Model<EllipseArc<float>>(Load(c));
            ASSERT_NE(arc, nullptr);
            EXPECT_EQ(arc->EndAngle(), float(k.expected));
        }
        else
        {
            GeneralSerializer::SetProperty(c.get(), u"StartAngle", k.start, Ctx());
            GeneralSerializer::SetProperty(c.get(), u"EndAngle", k.end, Ctx());
            auto* arc = Model<EllipseArc<double>>(Load(c));
            ASSERT_NE(arc, nullptr);
            EXPECT_EQ(arc->EndAngle(), k.expected);
        }
    }
}

TEST_F(HandmadeRecords, ABoundedPlanesNormalComesFromItsAxes)
{
    SharedPtr<IContainer> c = Record(u"BoundedPlaneNode<float>");
    // The cross product of these axes is (0, 0, 2), and the expected normal is that vector scaled
    // to length one.
    const vec3<float> u{1, 0, 0}, v{0, 2, 0};
    GeneralSerializer::SetProperty(c.get(), u"UAxis", &u, Ctx());
    GeneralSerializer::SetProperty(c.get(), u"VAxis", &v, Ctx());
    auto* plane = Model<BoundedPlane<float>>(Load(c));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(Bits(plane->Normal()), Bits(vec3<float>{0, 0, 1}));

    c = Record(BoundedPlane<double>::InterfaceID()->Text());
    // These axes are parallel, so their cross product is zero and has no direction. The load must
    // still succeed and give a zero normal, not the NaN that dividing by a zero length would
    // produce.
    const vec3<double> a{1, 1, 0}, b{2, 2, 0};
    GeneralSerializer::SetProperty(c.get(), u"UAxis", &a, Ctx());
    GeneralSerializer::SetProperty(c.get(), u"VAxis", &b, Ctx());
    auto* parallel = AsModel<BoundedPlane<double>>(Load(c));
    ASSERT_NE(parallel, nullptr);
    EXPECT_EQ(Bits(parallel->Normal()), Bits(vec3<double>{0, 0, 0}));
}

// The curves of a list are the targets of its links "0", "1", ... by name,
// whatever else the list's container holds and in whatever order.
TEST_F(HandmadeRecords, ACurveListFollowsItsLinksByNameInIndexOrder)
{
    SharedPtr<IContainer> list = Record(ListOfCurves<float>::InterfaceID()->Text());
    // The count tells the reader how many links to look for, here "0" and "1". The two curve nodes
    // are children of the same container but do not count as entries.
    GeneralSerializer::SetProperty(list.get(), u"CurveCount", 2, Ctx());
    auto curve = [&](const char16_t* name, double radius)
    {
        SharedPtr<IContainer> c = list->create(IContainer::eNODE, name, WideString());
        GeneralSerializer::SetProperty(c.get(), u"interface_id", Circle<float>::InterfaceID()->Text(), Ctx());
        // The numbers are stored as double although the circle is a float one, so for this key the
        // array type does not follow the class's precision.
        const double value[7] = {radius, 0, 0, 0, 0, 0, 1};
        GeneralSerializer::SetProperty(c.get(), u"value", value, 7, Ctx());
        return c;
    };
    auto link = [&](const char16_t* name, SharedPtr<IContainer>& target)
    {
        SharedPtr<IContainer> l = list->create(IContainer::eLINK, name, WideString());
        // A link refers to its curve by path, so the target has to exist before the link is made.
        l->target(target->path());
        GeneralSerializer::SetProperty(l.get(), u"interface_id", Circle<float>::InterfaceID()->Text(), Ctx());
    };
    // Both the curves and their links are created in reverse. Reading them in creation order would
    // give radius 2 first, while following the link names gives radius 1 at index 0.
    SharedPtr<IContainer> second = curve(u"second", 2.0);
    SharedPtr<IContainer> first = curve(u"first", 1.0);
    link(u"1", second);
    link(u"0", first);
    auto* loaded = AsModel<ListOfCurves<float>>(Load(list));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ(AsModel<Circle<float>>((*loaded)[0])->Radius(), 1.0f);
    EXPECT_EQ(AsModel<Circle<float>>((*loaded)[1])->Radius(), 2.0f);
}

TEST_F(HandmadeRecords, APlaneSetTakesItsEnableBitsFromItsChildren)
{
    SharedPtr<IContainer> c = Record(XPlaneSet<double>::InterfaceID()->Text());
    GeneralSerializer::SetProperty(c.get(), u"PlaneCount", 3, Ctx());
    for (int i = 0; i < 3; ++i)
    {
        SharedPtr<IContainer> p =
            c->create(IContainer::eNODE, GeneralSerializer::Numbered("P::%d", i), WideString());
        // Planes 0 and 2 are enabled and plane 1 is not, so the mask expected below is 1 + 4 = 5,
        // with bit i standing for plane i.
        GeneralSerializer::SetProperty(p.get(), u"Enable", i != 1, Ctx());
        // The index goes into w, so the check on plane 2 also shows that the children were read in
        // the right order.
        const vec4<double> plane{0, 0, 1, double(i)};
        GeneralSerializer::SetProperty(p.get(), u"Plane", &plane, Ctx());
    }
    auto* set = AsModel<XPlaneSet<double>>(Load(c));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Count(), 3);
    EXPECT_EQ(set->EnableMask(), 5);
    EXPECT_EQ(set->Plane(2).Coefficients().w, 2.0);
}

// Bad values are refused with an error that names the key; nothing past
// the stored values is read.
TEST_F(HandmadeRecords, BadValuesAreRefusedNamingTheirKey)
{
    // One refused record: fill writes the bad values, and key is the name the error text must
    // mention, or null when the fault lies in the class and not in a value.
    struct Case
    {
        const char* name;
        const char16_t* className;
        std::function<void(IContainer*, SerializationContext&)> fill;
        const char16_t* key;
    };
    // Shared by the lambdas that capture by reference, so it has to live as long as cases does.
    const double six[6] = {0, 1, 2, 3, 4, 5};
    // Most cases break one rule each. The circle and arc arrays have five or six numbers where
    // more are needed, and the bound has five. An end angle of -1e30 is so large that adding a
    // turn leaves it unchanged, so adding turns until it passes the start would never finish. NaN
    // compares false with any number, so a plain less-than test would let it through. The 1000
    // curves have no links at all.
    const Case cases[] = {
        {"line-node base", u"Vyx.Graphics.ALineNode<float>", [](IContainer*, SerializationContext&) {},
         nullptr},
        {"surface-node base", u"Vyx.Graphics.ASurfaceNode<double>", [](IContainer*, SerializationContext&) {},
         nullptr},
        {"curve base", Curve<float>::InterfaceID()->Text(), [](IContainer*, SerializationContext&) {},
         nullptr},
        {"plane count above eight", XPlaneSet<float>::InterfaceID()->Text(),
         [](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"PlaneCount", 9, x); },
         u"PlaneCount"},
        {"negative plane count", XPlaneSet<double>::InterfaceID()->Text(),
         [](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"PlaneCount", -1, x); },
         u"PlaneCount"},
        {"negative point count", u"PolylineNode<float>",
         [](IContainer* c, SerializationContext& x) { GeneralSerializer::SetProperty(c, u"Count", -1, x); },
         u"Count"},
        {"count beyond the point list", Polyline<double>::InterfaceID()->Text(),
         [&](IContainer* c, SerializationContext& x)
         {
             // Six numbers make two points, so a count of five would read past the end of the
             // list.
             GeneralSerializer::SetProperty(c, u"Count", 5, x);
             GeneralSerializer::SetProperty(c, u"PointList", six, 6, x);
         },
         u"Count"},
        {"point list of the other precision", Polyline<float>::InterfaceID()->Text(),
         [&](IContainer* c, SerializationContext& x)
         {
             // The count fits the six numbers here, which leaves the double values in a float
             // polyline as the reason for the refusal.
             GeneralSerializer::SetProperty(c, u"Count", 2, x);
             GeneralSerializer::SetProperty(c, u"PointList", six, 6, x);
         },
         u"PointList"},
        {"short circle", u"CircleNode<float>",
         [&](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"circle", six, 6, x); },
         u"circle"},
        {"short arc", u"CircleArcNode<double>",
         [&](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"arc", six, 6, x); },
         u"arc"},
        {"short circle value", Circle<double>::InterfaceID()->Text(),
         [&](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"value", six, 5, x); },
         u"value"},
        {"short arc value", CircleArc<float>::InterfaceID()->Text(),
         [&](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"value", six, 6, x); },
         u"value"},
        {"short bound", ClipPolyline<float>::InterfaceID()->Text(),
         [&](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"Bound", six, 5, x); },
         u"Bound"},
        {"end angle no turn reaches", u"EllipseArcNode<double>",
         [](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"EndAngle", -1e30, x); },
         u"EndAngle"},
        {"end angle not a number", u"EllipseArcNode<float>",
         [](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"EndAngle", std::nanf(""), x); },
         u"EndAngle"},
        {"radius of the other precision", u"SphereNode<double>",
         [](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"Radius", 2.0f, x); },
         u"Radius"},
        {"curve count beyond its links", ListOfCurves<double>::InterfaceID()->Text(),
         [](IContainer* c, SerializationContext& x)
         { GeneralSerializer::SetProperty(c, u"CurveCount", 1000, x); },
         u"CurveCount"},
        {"box of parallel axes", Box<float>::InterfaceID()->Text(),
         [](IContainer* c, SerializationContext& x)
         {
             // The first two axes, (1, 0, 0) and (2, 0, 0), point the same way, so the three do
             // not span a box.
             const float axes[9] = {1, 0, 0, 2, 0, 0, 0, 0, 1};
             GeneralSerializer::SetProperty(c, u"Axes", axes, 9, x);
         },
         u"Axes"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        ErrorCapture errors;
        // A new driver for each case keeps errors of earlier cases out of the count checked below.
        // It has to be in place before Record, which takes the serializer and the store from it.
        load = NewDriver(eSerializerLoad, false);
        SharedPtr<IContainer> c = Record(k.className);
        k.fill(c.get(), Ctx());
        EXPECT_EQ(Load(c), nullptr);
        EXPECT_EQ(result, eSerializerFailure);
        // Load also reports a failure when there is no serializer or no record, so the error count
        // shows that the input itself was refused.
        EXPECT_GT(load->InputErrorCount(), 0);
        if (k.key)
        {
            EXPECT_TRUE(errors.Mentions(k.key)) << errors.Text();
        }
    }
}

} // namespace SerializationTests
