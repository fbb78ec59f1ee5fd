/*
 * Saves a camera, a lighting scheme and in two tests a script fragment from one ViewManager and
 * loads them into another, through an in-memory package or a host stream. A shared fixture fills a
 * view with fixed values and checks a loaded view against the same values. Further tests load an
 * empty view, a missing view, null arguments and damaged parts, and tell the outcomes apart by the
 * return value and by which components were kept. Tests with a script fragment register one of the
 * same name in the process-wide factory before loading and remove it when loading is done.
 */
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/storage/MemoryStorage.h"
#include "script/fragments/ScriptFragment.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/views/ViewManager.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
using Devices::ARenderCamera;
using Devices::GraphicScheme;
using Devices::LightInstance;

// Fill and ExpectLikeFilled belong together: the translation, scale and light type are written out
// in both, so a change to one of them has to be made twice.
class ViewPersistence : public PersistenceFixture
{
protected:
    // Sets no fragment, so a view filled here holds a null one unless the test adds its own.
    void Fill(ViewManager& view)
    {
        // The view matrix is a translation and the projection a plain scaling, with a different
        // number on each axis. A load that swapped the two matrices or mixed up their axes would
        // therefore fail the comparison.
        AutoPtr<ARenderCamera> camera(
            new ARenderCamera(AutoPtr<Objects::SharedMatrix>(Moved(1, 2, 3)),
                              AutoPtr<Objects::SharedMatrix>(
                                  new Objects::SharedMatrix(Objects::ADevMatrix::Scaling(2, 3, 4)))));
        AutoPtr<GraphicScheme> lighting(new GraphicScheme());
        AutoPtr<LightInstance> sun(new LightInstance(Devices::BasicLightProperties::kSunLight));
        sun->LightProperties().Direction({0, 0, -1});
        lighting->AddLight(sun);
        view.Camera(camera);
        view.Lighting(lighting);
    }

    static void ExpectLikeFilled(const ViewManager& view)
    {
        // A fatal failure returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_NE(view.Camera(), nullptr);
        EXPECT_TRUE(view.Camera()->ViewMatrix()->Matrix() == Objects::ADevMatrix::Translation({1, 2, 3}));
        EXPECT_TRUE(view.Camera()->ProjectionMatrix()->Matrix() == Objects::ADevMatrix::Scaling(2, 3, 4));
        ASSERT_NE(view.Lighting(), nullptr);
        ASSERT_EQ(view.Lighting()->LightCount(), 1);
        EXPECT_EQ(view.Lighting()->Light(0)->Type(), Devices::BasicLightProperties::kSunLight);
    }
};

TEST_F(ViewPersistence, AViewLoadsFromAPackageAsSaved)
{
    AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
    ViewManager saved(device.Get());
    Fill(saved);
    ASSERT_TRUE(saved.SaveView(package.Get(), u"DefaultScene"));

    ViewManager loaded(device.Get());
    ASSERT_TRUE(loaded.LoadView(package.Get(), u"DefaultScene"));
    ExpectLikeFilled(loaded);
    // Fill gave the saved view no fragment, so loading must not produce one.
    EXPECT_EQ(loaded.Fragment(), nullptr);
}

namespace
{
// A script fragment of that name with one set input, "Exposure".
AutoPtr<ScriptFragment> ViewFragment(Objects::UString* name, float exposure)
{
    AutoPtr<ScriptFragment> f(new ScriptFragment());
    f->Name(name);
    AutoPtr<Devices::InParameter> input(
        new Devices::InParameter(f, Objects::Intern(u"Exposure"), Devices::AParameter::eFloat));
    f->Inputs().Add(input);
    f->AddCommand(u"Clear", u"Final");
    input->AsFloat(exposure);
    input->MarkSet();
    return f;
}
} // namespace

TEST_F(ViewPersistence, TheRenderingFragmentComesBackWithItsInputs)
{
    // Intern gives one string object for equal text, so the name check after loading can compare
    // pointers.
    Objects::UString* name = Objects::Intern(u"LooksViewFragment");
    AutoPtr<ScriptFragment> fragment = ViewFragment(name, 2.5f);

    AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
    ViewManager saved(device.Get());
    Fill(saved);
    saved.Fragment(fragment);
    ASSERT_TRUE(saved.SaveView(package.Get(), u"DefaultScene"));

    // The process holds a fragment of that name with another value: the view
    // gets a clone of it, with the view's value, and the prototype keeps its own.
    AutoPtr<ScriptFragment> registered = ViewFragment(name, 0.5f);
    ASSERT_TRUE(Objects::ObjModel::Factory()->AddObject(name, registered.Get()));
    ViewManager loaded(device.Get());
    ASSERT_TRUE(loaded.LoadView(package.Get(), u"DefaultScene"));
    ExpectLikeFilled(loaded);
    // Three objects share the name by now: the saved fragment with 2.5, the registered one with
    // 0.5 and the loaded one. The loaded one has to be neither of the others and read 2.5, while
    // the registered one still reads 0.5.
    ASSERT_NE(loaded.Fragment(), nullptr);
    EXPECT_NE(loaded.Fragment(), registered.Get());
    EXPECT_EQ(registered->Input(Objects::Intern(u"Exposure"))->AsFloat(), 0.5f);
    EXPECT_NE(loaded.Fragment(), fragment.Get());
    EXPECT_EQ(loaded.Fragment()->InternalName(), name);
    Devices::AParameter* input = loaded.Fragment()->Input(Objects::Intern(u"Exposure"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->AsFloat(), 2.5f);
    // The factory is shared by the whole process, so the entry is taken out before later tests
    // run.
    Objects::ObjModel::Factory()->RemoveObject(name);
}

TEST_F(ViewPersistence, TheRenderingFragmentComesBackWithItsInputsFromAHostStream)
{
    // The stream holds the fragment's input values before the fragment, and
    // names the fragment's class where a package names the instance serializer.
    Objects::UString* name = Objects::Intern(u"LooksStreamViewFragment");
    // Registered with 0.5 before anything is saved. The fragment written below carries 2.5, so a
    // loaded 2.5 can only have come from the stream.
    AutoPtr<ScriptFragment> registered = ViewFragment(name, 0.5f);
    ASSERT_TRUE(Objects::ObjModel::Factory()->AddObject(name, registered.Get()));
    Qs::MemoryStorage host;
    {
        // The inner block lets go of the saving view and its driver before a second driver opens
        // the same storage for loading.
        ViewManager saved(device.Get());
        Fill(saved);
        saved.Fragment(ViewFragment(name, 2.5f));
        AutoPtr<QuilletDataDriver> driver(
            new QuilletDataDriver(eSerializerSave, &host, nullptr, nullptr, nullptr, u"DefaultScene"));
        ASSERT_TRUE(saved.SaveView(driver.Get()));
    }
    ViewManager loaded(device.Get());
    {
        AutoPtr<QuilletDataDriver> driver(
            new QuilletDataDriver(eSerializerLoad, &host, nullptr, nullptr, nullptr, u"DefaultScene"));
        // EXPECT lets the test go on when loading fails, so the RemoveObject call below still
        // runs.
        EXPECT_TRUE(loaded.LoadView(driver.Get()));
    }
    // The local pointer keeps its own reference, so the prototype's value can still be read at the
    // end of the test.
    Objects::ObjModel::Factory()->RemoveObject(name);
    ExpectLikeFilled(loaded);
    ASSERT_NE(loaded.Fragment(), nullptr);
    EXPECT_NE(loaded.Fragment(), registered.Get());
    EXPECT_EQ(loaded.Fragment()->InternalName(), name);
    Devices::AParameter* input = loaded.Fragment()->Input(Objects::Intern(u"Exposure"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->AsFloat(), 2.5f);
    EXPECT_EQ(registered->Input(Objects::Intern(u"Exposure"))->AsFloat(), 0.5f);
}

TEST_F(ViewPersistence, AnEmptyViewLoadsBackEmptyAndReplacesEveryComponent)
{
    AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
    ViewManager empty(device.Get());
    // An empty view still saves successfully and leaves a record. That record makes the later load
    // clear the camera and lighting; a package with no record leaves them alone, as the next test
    // shows.
    ASSERT_TRUE(empty.SaveView(package.Get(), u"DefaultScene"));

    ViewManager loaded(device.Get());
    // Filled first, so that null components afterwards show a replacement and not just an
    // untouched new view.
    Fill(loaded);
    ASSERT_TRUE(loaded.LoadView(package.Get(), u"DefaultScene"));
    EXPECT_EQ(loaded.Camera(), nullptr);
    EXPECT_EQ(loaded.Lighting(), nullptr);
    EXPECT_EQ(loaded.Fragment(), nullptr);
}

TEST_F(ViewPersistence, APackageWithoutAViewLeavesTheViewAsItWas)
{
    AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
    ViewManager view(device.Get());
    Fill(view);
    ARenderCamera* camera = view.Camera();
    // A package with no such view counts as success with nothing to do: the result is true and the
    // very same camera object stays.
    EXPECT_TRUE(view.LoadView(package.Get(), u"DefaultScene"));
    EXPECT_EQ(view.Camera(), camera);
    // A null source or target is a failure, unlike a missing view. The casts give null a pointer
    // type and so name the overload that is tested.
    EXPECT_FALSE(view.LoadView(static_cast<DataPackage*>(nullptr), u"DefaultScene"));
    EXPECT_FALSE(view.SaveView(static_cast<IDataDriver*>(nullptr)));
}

// A view whose package reports an error on any of its parts (a store that
// is not well formed, the scene's root among them, so that the view's links
// point nowhere) is refused, and the view keeps what it held.
TEST_F(ViewPersistence, AViewWhosePackageReportsAnErrorIsRefusedAndKeepsWhatItHeld)
{
    std::vector<std::u16string> parts;
    {
        AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
        ViewManager saved(device.Get());
        Fill(saved);
        ASSERT_TRUE(saved.SaveView(package.Get(), u"DefaultScene"));
        // The scene is an asset inside the asset "Vyx", and its parts are the separate stores.
        // Their names are copied into strings because this package is gone when the block ends.
        for (const auto& part : package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene")->parts())
            parts.push_back(part->name());
    }
    // Also keeps the loop below from passing without having tested a single part.
    ASSERT_GE(parts.size(), 4u) << "the scene's root, the view, its camera and its lighting";
    for (const std::u16string& name : parts)
    {
        SCOPED_TRACE(OS::Utf16ToUtf8(name));
        // A new package is saved for each name, so exactly one part is damaged at a time.
        AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
        ViewManager saved(device.Get());
        Fill(saved);
        ASSERT_TRUE(saved.SaveView(package.Get(), u"DefaultScene"));
        auto part = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findPart(name);
        ASSERT_TRUE(part);
        // The text ends inside the second tag and closes neither element, so it cannot be parsed
        // as XML.
        const std::string broken = "<store><c n=\"x\"";
        part->bytes()->assign(broken.begin(), broken.end());

        ViewManager view(device.Get());
        Fill(view);
        ARenderCamera* camera = view.Camera();
        GraphicScheme* lighting = view.Lighting();
        // Created after the save, so that the text it gathers belongs to the load.
        ErrorCapture errors;
        EXPECT_FALSE(view.LoadView(package.Get(), u"DefaultScene"));
        EXPECT_TRUE(errors.Mentions(name)) << errors.Text();
        // Pointers are compared: the view must keep the same objects, not equal copies.
        EXPECT_EQ(view.Camera(), camera);
        EXPECT_EQ(view.Lighting(), lighting);
    }
}

TEST_F(ViewPersistence, AViewRoundTripsThroughAHostStream)
{
    Qs::MemoryStorage host;
    {
        ViewManager saved(device.Get());
        Fill(saved);
        AutoPtr<QuilletDataDriver> driver(
            new QuilletDataDriver(eSerializerSave, &host, nullptr, nullptr, nullptr, u"DefaultScene"));
        ASSERT_TRUE(saved.SaveView(driver.Get()));
    }
    ViewManager loaded(device.Get());
    {
        AutoPtr<QuilletDataDriver> driver(
            new QuilletDataDriver(eSerializerLoad, &host, nullptr, nullptr, nullptr, u"DefaultScene"));
        ASSERT_TRUE(loaded.LoadView(driver.Get()));
    }
    ExpectLikeFilled(loaded);

    // A stream that holds no view record reads nothing and says so.
    Qs::MemoryStorage blank;
    {
        AutoPtr<QuilletDataDriver> driver(
            new QuilletDataDriver(eSerializerSave, &blank, nullptr, nullptr, nullptr, u"DefaultScene"));
        // Commits without a view having been saved, which gives a stream a driver has written but
        // which holds no view.
        ASSERT_TRUE(driver->Commit());
    }
    ViewManager untouched(device.Get());
    Fill(untouched);
    ARenderCamera* camera = untouched.Camera();
    AutoPtr<QuilletDataDriver> driver(
        new QuilletDataDriver(eSerializerLoad, &blank, nullptr, nullptr, nullptr, u"DefaultScene"));
    // Here a missing view gives false, whereas a package without one gives true; in both cases the
    // view keeps its components.
    EXPECT_FALSE(untouched.LoadView(driver.Get()));
    EXPECT_EQ(untouched.Camera(), camera);
}

} // namespace SerializationTests
