/*
 * Saves math objects without nodes around them through links, loads them again and compares text
 * descriptions from before and after. Objects builds the samples for one precision, and
 * RoundTripEachAlone sends each through SaveLinked and LoadLinked by itself. The last test saves
 * an object that is reached by several routes and checks that it comes back as one. The bool
 * parameter selects package (false) or host storage (true).
 */
#include "tests/serialization/geometry/GeometryTestSupport.h"

namespace SerializationTests
{

inline std::string DescribeObject(IBaseInterface* object)
{
    if (!object)
        return "(nothing)";
    // Plane sets have a describer of their own, so they are sorted out before the rest is treated
    // as primitives.
    if (auto* set = static_cast<APlaneSetBase*>(object->GetInterface(APlaneSetBase::InterfaceID())))
        return DescribePlanes(set);
    return DescribeModel(static_cast<APrimitive*>(object->GetInterface(APrimitive::InterfaceID())));
}

class MathObjects : public LinkedObjects, public ::testing::WithParamInterface<bool>
{
protected:
    template <class T> std::vector<AutoPtr<ARefCounted>> Objects()
    {
        using S = Shapes<T>;
        std::vector<AutoPtr<ARefCounted>> out;
        auto add = [&](ARefCounted* o) { out.emplace_back(o); };
        add(S::NewCircle());
        add(S::NewArc());
        add(S::NewEllipse());
        add(S::NewEllipseArc());
        add(S::NewSegment());
        add(S::NewRay());
        add(S::NewLine());
        add(S::NewPolyline());
        add(S::NewClipPolyline());
        add(S::NewList());
        add(S::NewBoundedPlane());
        add(S::NewCone());
        add(S::NewCylinder());
        add(S::NewDisk());
        add(S::NewSphere());
        add(S::NewTorus());
        add(S::NewPlane());
        add(S::NewBox());
        add(S::NewPlaneSet(8, 0x5A));
        // An empty set is included as the lower limit, next to the full one of eight planes.
        add(S::NewPlaneSet(0, 0));
        return out;
    }

    template <class T> void RoundTripEachAlone()
    {
        for (AutoPtr<ARefCounted>& object : Objects<T>())
        {
            const std::string before = DescribeObject(object.Get());
            SCOPED_TRACE(before.substr(0, 60));
            // Clears the previous object's state, so that each one is written and read on its own.
            Reset();
            ErrorCapture errors;
            // A failed ASSERT leaves this helper at once, so the objects after it are not tried.
            ASSERT_TRUE(SaveLinked({object.Get()}, GetParam())) << errors.Text();
            std::vector<IBaseInterface*> loaded = LoadLinked(object->ClassName(), 1, GetParam());
            ASSERT_EQ(loaded.size(), 1u);
            EXPECT_EQ(results[0], eSerializerSuccess);
            ASSERT_NE(loaded[0], nullptr) << errors.Text();
            // The original is still alive, so a different address proves that a new object was
            // made and the comparison below is not of an object with itself.
            EXPECT_NE(loaded[0], static_cast<IBaseInterface*>(object.Get()));
            EXPECT_EQ(OS::Utf16ToUtf8(loaded[0]->ClassName()->Text()),
                      OS::Utf16ToUtf8(object->ClassName()->Text()));
            EXPECT_EQ(DescribeObject(loaded[0]), before);
            EXPECT_TRUE(errors.messages.empty()) << errors.Text();
            if (GetParam())
            {
                // The host stream must be used up exactly. Bytes left over would mean that reader
                // and writer disagree about the object's layout, even if its values look right.
                EXPECT_TRUE(load->GetSerializationContext().mReadStream->AtEnd());
            }
        }
    }
};

TEST_P(MathObjects, EveryFloatObjectWrittenAloneThroughALinkComesBackBitForBit)
{
    RoundTripEachAlone<float>();
}

TEST_P(MathObjects, EveryDoubleObjectWrittenAloneThroughALinkComesBackBitForBit)
{
    RoundTripEachAlone<double>();
}

// An object linked twice is written once and loads as one object; a list
// holding one curve twice holds the one loaded curve twice.
TEST_P(MathObjects, AnObjectLinkedTwiceLoadsAsOneObject)
{
    AutoPtr<Circle<double>> circle(Shapes<double>::NewCircle());
    AutoPtr<ListOfCurves<double>> list(new ListOfCurves<double>());
    list->Add(circle);
    list->Add(circle);
    // The circle is reached three times: twice as an entry of the list and once through its own
    // link.
    ASSERT_TRUE(SaveLinked({list.Get(), circle.Get()}, GetParam()));
    std::vector<IBaseInterface*> loaded = LoadLinked(list->ClassName(), 2, GetParam());
    ASSERT_EQ(loaded.size(), 2u);
    auto* back = AsModel<ListOfCurves<double>>(loaded[0]);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Count(), 2);
    // Equal descriptions would not reveal separate copies, so the pointers themselves are
    // compared, between the two entries and then with the object loaded through the second link.
    EXPECT_EQ((*back)[0], (*back)[1]);
    EXPECT_EQ(static_cast<IBaseInterface*>((*back)[0]), loaded[1]);
    EXPECT_EQ(DescribeModel(back), DescribeModel(list));
}

INSTANTIATE_TEST_SUITE_P(PackageAndHostStorage, MathObjects, ::testing::Values(false, true));

} // namespace SerializationTests
