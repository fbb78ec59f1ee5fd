/*
 * Saves geometry objects and inspects the raw result, first as keyed records in a package, then as
 * an unkeyed run of values on a host stream. The package tests find the record of a class and
 * compare the listed keys' element types and counts. The stream tests read value after value, so a
 * read makes sense only if those before it had the right type and count. The boolean given to
 * SaveLinked and NewDriver goes with the form, false for the package and true for the stream. Cut
 * or foreign input must fail with a message.
 */
#include "tests/serialization/geometry/GeometryTestSupport.h"

namespace SerializationTests
{
using Data::data::metadata::IPrimitive;

// The stored form in a package: the keys, their element types and counts,
// and the names of the links and children.
class StoredForms : public LinkedObjects
{
protected:
    // The record of the object of that class in its store, after a save.
    SharedPtr<IContainer> RecordOf(UString* className)
    {
        // One load driver serves all the lookups of a test, so the save has to come before the
        // first of them.
        if (!load)
            load = NewDriver(eSerializerLoad, false);
        SerializationContext& ctx = load->GetSerializationContext();
        // The returned serializer is not used; the call is made before mTopContainer is read from
        // the context.
        load->GetSerializerCache()->GetSerializer(className);
        SharedPtr<IContainer> top = ctx.mTopContainer;
        for (size_t i = 0; top && i < top->childCount(); ++i)
        {
            SharedPtr<IContainer> c = top->child(i);
            WideString name;
            // The first node whose interface_id equals the class name wins, so a test that wants a
            // certain object saves just one of its class. Links at the top level are passed over.
            if (c->kind() == IContainer::eNODE &&
                GeneralSerializer::GetProperty(c.get(), u"interface_id", name, ctx) == eSerializerSuccess &&
                name == className->Text())
                return c;
        }
        return nullptr;
    }

    // An expected property. The count is of elements, not bytes: a centre of three doubles has
    // count 3.
    struct Key
    {
        const char16_t* name;
        int type;
        size_t count;
    };
    // Looks up the listed keys by name and ignores their order and any further keys, which is why
    // ExpectAbsent exists beside it. A failed ASSERT leaves this helper, not the calling test.
    static void ExpectKeys(IContainer* c, std::initializer_list<Key> keys)
    {
        ASSERT_NE(c, nullptr);
        for (const Key& k : keys)
        {
            SCOPED_TRACE(OS::Utf16ToUtf8(k.name));
            IPrimitive* p = c->property(k.name);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->type(), k.type);
            EXPECT_EQ(p->count(), k.count);
        }
    }
    static void ExpectAbsent(IContainer* c, std::initializer_list<const char16_t*> keys)
    {
        for (const char16_t* k : keys)
            EXPECT_EQ(c->property(k), nullptr) << OS::Utf16ToUtf8(k);
    }
};

// Element type numbers as IPrimitive::type() gives them, written out here so that a renumbering in
// the stored form makes the tests fail.
constexpr int kBool = 7, kInt = 12, kFloat = 16, kDouble = 17;

// Seven nodes of different classes share one package, so a class name leads RecordOf to a single
// record. Float and double nodes are mixed to show that the element type follows the node's
// precision, with the circle's own key as an exception: doubles even in a float node.
TEST_F(StoredForms, NodesStoreTheirKeysWithTheElementTypesOfTheirPrecision)
{
    AutoPtr<CircleNode<float>> circle(new CircleNode<float>(Shapes<float>::NewCircle()));
    AutoPtr<CircleArcNode<double>> arc(new CircleArcNode<double>(Shapes<double>::NewArc()));
    AutoPtr<PolylineNode<double>> polyline(new PolylineNode<double>(Shapes<double>::NewPolyline()));
    AutoPtr<EllipseArcNode<float>> ellipseArc(new EllipseArcNode<float>(Shapes<float>::NewEllipseArc()));
    AutoPtr<TorusNode<float>> torus(new TorusNode<float>(Shapes<float>::NewTorus()));
    AutoPtr<BoxNode<double>> box(new BoxNode<double>(Shapes<double>::NewBox()));
    AutoPtr<LineSegmentNode<double>> segment(new LineSegmentNode<double>(Shapes<double>::NewSegment()));
    // Goes from the node to ARefCounted and from there to IBaseInterface, which gives the
    // differing node types one element type for the list.
    auto ref = [](ARefCounted* o) -> IBaseInterface* { return o; };
    ASSERT_TRUE(SaveLinked({ref(circle.Get()), ref(arc.Get()), ref(polyline.Get()), ref(ellipseArc.Get()),
                            ref(torus.Get()), ref(box.Get()), ref(segment.Get())},
                           false));

    SharedPtr<IContainer> c = RecordOf(circle->ClassName());
    ExpectKeys(c.get(), {{u"Sampling", kInt, 1}, {u"Interval", kFloat, 2}, {u"circle", kDouble, 7}});
    double values[7];
    c->property(u"circle")->get(values, 7);
    // The comparison is exact. The shape holds floats, so the stored double is 1.1f widened, about
    // 1.10000002, and the plain literal 1.1 would not match.
    EXPECT_EQ(std::vector<double>(values, values + 7),
              (std::vector<double>{2.5, double(1.1f), double(2.2f), double(3.3f), 0, 0, 1}));
    ExpectKeys(RecordOf(arc->ClassName()).get(), {{u"Interval", kDouble, 2}, {u"arc", kDouble, 12}});
    // The points lie flat in a single key, so 12 counts doubles and not points.
    ExpectKeys(RecordOf(polyline->ClassName()).get(),
               {{u"IsClosed", kBool, 1}, {u"Count", kInt, 1}, {u"PointList", kDouble, 12}});
    ExpectKeys(RecordOf(ellipseArc->ClassName()).get(), {{u"Center", kFloat, 3},
                                                         {u"MinorRadius", kFloat, 1},
                                                         {u"MajorRadius", kFloat, 1},
                                                         {u"MinorAxis", kFloat, 3},
                                                         {u"MajorAxis", kFloat, 3},
                                                         {u"StartAngle", kFloat, 1},
                                                         {u"EndAngle", kFloat, 1}});
    ExpectKeys(RecordOf(torus->ClassName()).get(), {{u"SamplingU", kInt, 1},
                                                    {u"SamplingV", kInt, 1},
                                                    {u"IntervalU", kFloat, 2},
                                                    {u"IntervalV", kFloat, 2},
                                                    {u"MajorRadius", kFloat, 1},
                                                    {u"MinorRadius", kFloat, 1},
                                                    {u"Center", kFloat, 3},
                                                    {u"AxisOfSymmetry", kFloat, 3}});
    // A box node is no surface node.
    SharedPtr<IContainer> b = RecordOf(box->ClassName());
    ExpectKeys(b.get(), {{u"Center", kDouble, 3}, {u"Axes", kDouble, 9}, {u"Length", kDouble, 3}});
    // The surface keys have to be denied by name, since ExpectKeys would not notice them.
    ExpectAbsent(b.get(), {u"SamplingU", u"SamplingV", u"IntervalU", u"IntervalV", u"SurfaceStyle"});
    EXPECT_EQ(b->find(u"EffectInstance"), nullptr);
    ExpectKeys(RecordOf(segment->ClassName()).get(), {{u"Start", kDouble, 3}, {u"End", kDouble, 3}});
}

TEST_F(StoredForms, ListsLinkTheirCurvesByIndexAndPlaneSetsHoldAChildPerPlane)
{
    AutoPtr<ListOfCurves<float>> list(Shapes<float>::NewList());
    AutoPtr<XPlaneSet<double>> set(Shapes<double>::NewPlaneSet(3, 5));
    AutoPtr<ClipPolyline<float>> clip(Shapes<float>::NewClipPolyline());
    ASSERT_TRUE(SaveLinked({list.Get(), set.Get(), clip.Get()}, false));

    SharedPtr<IContainer> l = RecordOf(list->ClassName());
    ExpectKeys(l.get(), {{u"CurveCount", kInt, 1}, {u"ObjectSaved", kBool, 1}});
    for (int i = 0; i < list->Count(); ++i)
    {
        // The children are named by position: a list of three curves has links "0", "1" and "2",
        // and the lookup of "3" after the loop must find nothing.
        SharedPtr<IContainer> link = l->find(GeneralSerializer::Numbered("%d", i));
        ASSERT_TRUE(link) << i;
        EXPECT_EQ(link->kind(), IContainer::eLINK);
    }
    EXPECT_FALSE(l->find(GeneralSerializer::Numbered("%d", list->Count())));

    SharedPtr<IContainer> s = RecordOf(set->ClassName());
    ExpectKeys(s.get(), {{u"PlaneCount", kInt, 1}});
    for (int i = 0; i < 3; ++i)
    {
        SharedPtr<IContainer> child = s->find(GeneralSerializer::Numbered("P::%d", i));
        ASSERT_TRUE(child) << i;
        ExpectKeys(child.get(), {{u"Enable", kBool, 1}, {u"Plane", kDouble, 4}});
        // Starts as false, so a read that delivers nothing fails for planes 0 and 2.
        bool enabled = false;
        child->property(u"Enable")->get(&enabled, 1);
        // The set was made with mask 5, binary 101: bit i switches plane i, so planes 0 and 2 are
        // enabled and plane 1 is not.
        EXPECT_EQ(enabled, i != 1);
    }
    EXPECT_FALSE(s->find(u"P::3"));

    // PointList follows the float precision of the polyline, while Bound is kept in doubles.
    ExpectKeys(RecordOf(clip->ClassName()).get(),
               {{u"PointList", kFloat, 9}, {u"Bound", kDouble, 6}, {u"Invert", kBool, 1}});
}

// A serializer handed a node of another class writes the base layers'
// keys, none of its own, and refuses.
TEST_F(StoredForms, ANodeSerializerHandedAnotherNodeClassWritesNoKeyOfItsOwn)
{
    AutoPtr<ConeNode<float>> cone(new ConeNode<float>(Shapes<float>::NewCone()));
    AutoPtr<IDataDriver> save(NewDriver(eSerializerSave, false));
    // The serializer is fetched by name and called directly, because a save through SaveLinked
    // would not pair a cone with the sphere's serializer.
    Serializer* sphere =
        save->GetSerializerCache()->GetSerializer(Intern(std::u16string(u"SphereNode<float>")));
    ASSERT_NE(sphere, nullptr);
    SerializationContext& ctx = save->GetSerializationContext();
    EXPECT_EQ(sphere->Serialize(static_cast<ARefCounted*>(cone.Get()), ctx), eSerializerFailure);
    // The container stays in the context after the refusal, so what the base layers wrote before
    // it can still be inspected.
    ASSERT_TRUE(ctx.mContainer);
    ExpectKeys(ctx.mContainer.get(), {{u"HasWorldMatrix", kBool, 1}, {u"SamplingU", kInt, 1}});
    ExpectAbsent(ctx.mContainer.get(), {u"Radius", u"Center"});
}

// On a host stream the same values follow one another in the writer's
// order, without keys.
class StreamForms : public LinkedObjects
{
protected:
    // Saves the object alone and opens the stream after its class id and
    // resource id.
    const Qs::IReadStreamBase* Stream(ARefCounted* object)
    {
        // A test calls this several times, so the state of the previous save is dropped first.
        Reset();
        EXPECT_TRUE(SaveLinked({object}, true));
        load = NewDriver(eSerializerLoad, true);
        load->GetSerializerCache()->GetSerializer(object->ClassName());
        SerializationContext& ctx = load->GetSerializationContext();
        bool saved = false;
        WideString id, resource;
        // The prefix is read in the order it was written: a flag that an object follows, the class
        // id, the resource id. Leaving one out would shift every later read. EXPECT is used
        // because ASSERT needs a function returning void.
        EXPECT_TRUE(ctx.mReadStream->ReadBools(&saved, 1) && saved);
        EXPECT_TRUE(read(ctx.mReadStream, id));
        EXPECT_EQ(id, object->ClassName()->Text());
        EXPECT_TRUE(read(ctx.mReadStream, resource));
        // The stream is reached through the context of `load`, so use it only until the next call
        // replaces that driver.
        return ctx.mReadStream;
    }
    static bool NextFlag(const Qs::IReadStreamBase* s)
    {
        bool flag = false;
        EXPECT_TRUE(s->ReadBools(&flag, 1));
        return flag;
    }
    // Reads n values of type T. Types other than float and double go to ReadInt32s. A failed read
    // is reported and the test goes on with what the vector holds, which was zero at the start.
    template <class T> static std::vector<T> Next(const Qs::IReadStreamBase* s, int n)
    {
        std::vector<T> v(static_cast<size_t>(n));
        bool ok;
        // The choice must be made at compile time: v.data() is a T*, and the calls for the other
        // types would not compile with it.
        if constexpr (std::is_same_v<T, float>)
            ok = s->ReadFloats(v.data(), n);
        else if constexpr (std::is_same_v<T, double>)
            ok = s->ReadDoubles(v.data(), n);
        else
            ok = s->ReadInt32s(v.data(), n);
        EXPECT_TRUE(ok);
        return v;
    }
};

// Each block reads its object to the end, and AtEnd then shows that the writer added nothing more.
// The package tests look keys up by name; here a change of order alone is a failure.
TEST_F(StreamForms, ValuesFollowInTheWritersOrderBaseValuesFirst)
{
    using F = std::vector<float>;
    using D = std::vector<double>;
    {
        AutoPtr<Ellipse<float>> e(Shapes<float>::NewEllipse());
        const Qs::IReadStreamBase* s = Stream(e);
        EXPECT_EQ(Next<int32_t>(s, 1)[0], 19);
        EXPECT_EQ(Next<float>(s, 2), (F{0.125f, 0.8125f}));
        EXPECT_EQ(Next<float>(s, 3), (F{0.5f, -1.5f, 2.25f}));
        EXPECT_EQ(Next<float>(s, 2), (F{1.3f, 3.75f})); // minor, then major
        EXPECT_EQ(Next<float>(s, 3), (F{0, 1, 0}));
        EXPECT_EQ(Next<float>(s, 3), (F{1, 0, 0}));
        EXPECT_TRUE(s->AtEnd());
    }
    {
        AutoPtr<Torus<double>> t(Shapes<double>::NewTorus());
        const Qs::IReadStreamBase* s = Stream(t);
        // Values of one kind stand together: two ints, two pairs of bounds, two radii. The larger
        // radius, 3.25, comes first here, while the ellipse above starts with the smaller, 1.3.
        EXPECT_EQ(Next<int32_t>(s, 2), (std::vector<int32_t>{30, 14}));
        EXPECT_EQ(Next<double>(s, 4), (D{0.1, 0.7, 0.2, 0.9}));
        EXPECT_EQ(Next<double>(s, 2), (D{3.25, 0.625}));
        EXPECT_EQ(Next<double>(s, 6), (D{0.5, 1, 1.5, 0, 0, 1}));
        EXPECT_TRUE(s->AtEnd());
    }
    {
        // Mask 2 is binary 10, so plane 0 is off and plane 1 on. A plane is its flag and four
        // floats, and the last float, 0.5 or 1.75, tells the two planes apart.
        AutoPtr<XPlaneSet<float>> set(Shapes<float>::NewPlaneSet(2, 2));
        const Qs::IReadStreamBase* s = Stream(set);
        EXPECT_EQ(Next<int32_t>(s, 1)[0], 2);
        EXPECT_FALSE(NextFlag(s));
        EXPECT_EQ(Next<float>(s, 4), (F{0.6f, 0.8f, 0, 0.5f}));
        EXPECT_TRUE(NextFlag(s));
        EXPECT_EQ(Next<float>(s, 4), (F{0.6f, 0.8f, 0, 1.75f}));
        EXPECT_TRUE(s->AtEnd());
    }
    {
        AutoPtr<Circle<float>> c(Shapes<float>::NewCircle());
        const Qs::IReadStreamBase* s = Stream(c);
        // Read only to get past the values in front of the seven doubles. They match the circle's
        // Sampling and Interval keys in type and count.
        Next<int32_t>(s, 1);
        Next<float>(s, 2);
        EXPECT_EQ(Next<double>(s, 7), (D{2.5, double(1.1f), double(2.2f), double(3.3f), 0, 0, 1}));
        EXPECT_TRUE(s->AtEnd());
    }
}

// A host stream cut short anywhere is refused with an error, never read
// past its end.
TEST_F(StreamForms, StreamsCutShortAnywhereAreRefused)
{
    AutoPtr<ListOfCurves<double>> list(Shapes<double>::NewList());
    AutoPtr<XPlaneSet<float>> set(Shapes<float>::NewPlaneSet(4, 9));
    ASSERT_TRUE(SaveLinked({list.Get(), set.Get()}, true));
    Qs::IReadStreamBase* whole =
        host->OpenStorage(u"Vyx", false)->OpenStorage(u"DefaultScene", false)->OpenReadStream(u"world");
    ASSERT_NE(whole, nullptr);
    // Remaining() is asked before the first read, when it still covers the whole stream. The bytes
    // are copied, so they outlast the Reset in the loop.
    std::vector<uint8_t> bytes(static_cast<size_t>(whole->Remaining()));
    ASSERT_TRUE(whole->ReadBytes(bytes.data(), static_cast<unsigned>(bytes.size())));
    // Keeps the loop from passing on next to no data: more than 100 bytes give at least 34 cut
    // lengths.
    ASSERT_GT(bytes.size(), 100u);
    // Three shares no factor with 4 or 8, so the cuts fall at changing offsets within four-byte
    // and eight-byte values. The full length is never tried, as it would load.
    for (size_t length = 0; length < bytes.size(); length += 3)
    {
        SCOPED_TRACE(length);
        Reset();
        Qs::IWriteStreamBase* w =
            host->OpenStorage(u"Vyx", true)->OpenStorage(u"DefaultScene", true)->CreateWriteStream(u"world");
        w->WriteBytes(bytes.data(), static_cast<unsigned>(length));
        w->CloseWrite();
        // Starts after the write, so the messages it holds come from the load.
        ErrorCapture errors;
        std::vector<IBaseInterface*> loaded = LoadLinked(list->ClassName(), 2, true);
        ASSERT_EQ(loaded.size(), 2u);
        // Either object may be the one that fails: a cut near the start hits the first, while one
        // near the end can leave the first whole and break only the second.
        EXPECT_TRUE(results[0] == eSerializerFailure || results[1] == eSerializerFailure);
        EXPECT_FALSE(errors.messages.empty());
    }
}

} // namespace SerializationTests

namespace SerializationTests
{

// A link on a host stream naming a class without a serializer is refused
// with its name, and nothing after it is read.
TEST_F(StreamForms, ALinkNamingAnUnknownClassIsRefused)
{
    // Builds by hand the prefix that Stream reads, a flag, a class name and a resource id, and
    // ends there without any values.
    Qs::IWriteStreamBase* w =
        host->OpenStorage(u"Vyx", true)->OpenStorage(u"DefaultScene", true)->CreateWriteStream(u"world");
    const bool saved = true;
    w->WriteBools(&saved, 1);
    write(w, u"NoSuchCurve<float>");
    write(w, u"0x1");
    w->CloseWrite();
    ErrorCapture errors;
    std::vector<IBaseInterface*> loaded = LoadLinked(Circle<float>::InterfaceID(), 1, true);
    // A refused link keeps its place in the result as a null entry, so loaded and results can be
    // read by the same index.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], nullptr);
    EXPECT_EQ(results[0], eSerializerFailure);
    EXPECT_TRUE(errors.Mentions(u"NoSuchCurve<float>")) << errors.Text();
}

} // namespace SerializationTests
