/*
 * Saves an instance of an effect made from script fragments, loads it back and checks which effect
 * the loaded instance ends up on. SetUp makes two fragments, an effect of them and an instance
 * with one value set; the tests save such an instance, then change the device's effect cache or
 * the stored bytes and load again. A name found in the cache supplies the effect, and a name not
 * found there has it built from the stored fragments and cached. The refusal tests expect a null
 * instance, an error text and a cache left as it was.
 */
#include <filesystem>
#include <string>

#include "platform/devices/effects/FragmentEffect.h"
#include "platform/devices/effects/FragmentEffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/compiler/BaseShaderFragments.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "script/fragments/ScriptFragment.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
namespace fs = std::filesystem;
using Devices::AFragmentEffect;
using Devices::AFragmentEffectInstance;

// An instance of a fragment effect whose pixel fragment also serves as its
// second roughness fragment, with a value of its own.
class FragmentEffectPackages : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        // A folder left by an earlier run is removed, so files found in it come from this run.
        const fs::path extract = fs::path(OutputPath("fragment-effects")) / "extract";
        fs::remove_all(extract);
        Devices::Sys::FileHandler()->ExtractionFolder(Wide((extract / "").string()).c_str());
        // The running test's name becomes part of the three object names, because the object
        // factory and interned strings are shared by the whole process and one test's fragments
        // must not answer for another's.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (const char* part : {"Pixel", "Normal", "Effect"})
            names.push_back(Objects::Intern(Wide(std::string("LooksFx") + part + "_" + test)));
        pixel = Script(names[0], u"gloss", 0.5f);
        normal = Script(names[1], u"bump", 2.0f);
        effect = new AFragmentEffect(names[2], device.Get());
        // The pixel fragment is passed twice, as the first and as the thirteenth of the fifteen
        // arguments, so one fragment fills two roles. The other roles stay null, and the load has
        // to keep them null.
        ASSERT_TRUE(effect->Initialize(pixel.Get(), normal.Get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, pixel.Get(), nullptr,
                                       nullptr));
        instance = effect->NewInstance();
        // Overrides the pixel fragment's 0.5 for this instance. The normal fragment's bump is left
        // at 2.0, which lets the tests tell an instance's own value from one taken over from a
        // fragment.
        ASSERT_TRUE(instance->SetFloat(Objects::Intern(u"gloss"), 0.75f));
    }
    void TearDown() override
    {
        // A load registers the fragments it reads under these names, so they are removed here
        // whether or not the test got that far.
        for (Objects::UString* n : names)
            Objects::ObjModel::Factory()->RemoveObject(n);
        Devices::Sys::FileHandler()->ExtractionFolder(nullptr);
        // The instance goes before its effect and the effect before its fragments, all ahead of
        // the base TearDown, since the effect was made on the fixture's device.
        instance = nullptr;
        effect = nullptr;
        pixel = normal = nullptr;
        PackageFixture::TearDown();
    }

    // Makes a fragment with a single float input. The value given here is the one an instance
    // shows for that input until it sets its own.
    static AutoPtr<ScriptFragment> Script(Objects::UString* name, const char16_t* input, float value)
    {
        AutoPtr<ScriptFragment> f(new ScriptFragment());
        f->Name(name);
        AutoPtr<Devices::InParameter> in(
            new Devices::InParameter(f.Get(), Objects::Intern(input), Devices::AParameter::eFloat));
        in->AsFloat(value);
        f->Inputs().Add(in.Get());
        return f;
    }

    AFragmentEffectInstance* LoadInstance()
    {
        return As<AFragmentEffectInstance>(Load(AFragmentEffectInstance::InterfaceID()));
    }

    std::vector<Objects::UString*> names;
    AutoPtr<ScriptFragment> pixel, normal;
    AutoPtr<AFragmentEffect> effect;
    AutoPtr<Devices::EffectInstance> instance;
};

TEST_F(FragmentEffectPackages, TheEffectIsBuiltAgainFromItsFragments)
{
    ASSERT_TRUE(Save({instance.Get()}));
    // Making and saving the effect must not have cached it; otherwise the load below would find it
    // by name and the rebuilding would go untested.
    ASSERT_EQ(device->Caches().Effects().Find(names[2]), nullptr);
    AFragmentEffectInstance* loaded = LoadInstance();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(result, eSerializerSuccess);
    AFragmentEffect* built = loaded->FragmentEffect();
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built, effect.Get());
    EXPECT_EQ(built->Name(), names[2]);
    EXPECT_EQ(device->Caches().Effects().Find(names[2]), built);
    // Walks over the roles, the empty ones included. A role must be filled in the rebuilt effect
    // exactly when it was filled in the saved one, and by a fragment of the same name, which
    // covers the pixel fragment's second role too.
    for (int role = 0; role < AFragmentEffect::kShaderCount; ++role)
    {
        SCOPED_TRACE(role);
        Devices::AFragment* stored = effect->Shader(AFragmentEffect::EShader(role));
        Devices::AFragment* back = built->Shader(AFragmentEffect::EShader(role));
        ASSERT_EQ(back != nullptr, stored != nullptr);
        if (stored)
        {
            EXPECT_EQ(back->InternalName(), stored->InternalName());
        }
    }
    // The instance's own value, and the fragments' values where it set none.
    EXPECT_FLOAT_EQ(loaded->Parameter(Objects::Intern(u"gloss"))->AsFloat(), 0.75f);
    // Nothing was set for bump on the saved instance, so 2.0 can only come from the normal
    // fragment.
    EXPECT_FLOAT_EQ(loaded->Parameter(Objects::Intern(u"bump"))->AsFloat(), 2.0f);
}

TEST_F(FragmentEffectPackages, ACachedEffectOfTheNameIsUsedWithoutReadingTheFragments)
{
    ASSERT_TRUE(Save({instance.Get()}));
    // Has the stored effect's name but a different pixel fragment with gloss 0.1 and no second
    // pixel role, so the checks below can tell it from an effect built out of the package.
    AutoPtr<AFragmentEffect> cached = new AFragmentEffect(names[2], device.Get());
    AutoPtr<ScriptFragment> other = Script(Objects::Intern(u"LooksFxOther"), u"gloss", 0.1f);
    ASSERT_TRUE(cached->Initialize(other.Get(), normal.Get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(device->Caches().Effects().Add(cached.Get()));
    AFragmentEffectInstance* loaded = LoadInstance();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FragmentEffect(), cached.Get());
    EXPECT_EQ(loaded->FragmentEffect()->PixelShader(), other.Get());
    // The stored 0.75 is applied over the cached effect's 0.1: the instance's values are read even
    // though the fragments are passed over.
    EXPECT_FLOAT_EQ(loaded->Parameter(Objects::Intern(u"gloss"))->AsFloat(), 0.75f);
    // The stored fragments were not loaded, so not registered.
    EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(names[0]));
    EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(names[1]));
}

TEST_F(FragmentEffectPackages, ANameTheDeviceHoldsForAnotherEffectIsRefused)
{
    ASSERT_TRUE(Save({instance.Get()}));
    // Has to be in the cache before the load, as an effect that is not made of fragments; the
    // assertion below stops the test if it is not.
    Devices::ARenderEffect* material = device->Caches().Effects().Find(Objects::Intern(u"TestMaterial"));
    ASSERT_NE(material, nullptr);
    const std::u16string from = names[2]->Text(), to = u"TestMaterial";
    // Renames the effect inside the saved part. The text is stored as the hex of its UTF-16 units,
    // two bytes each, hence the size times two.
    EditPart(u"effectinstance", Hex(from.data(), from.size() * 2), Hex(to.data(), to.size() * 2));
    ErrorCapture errors;
    EXPECT_EQ(LoadInstance(), nullptr);
    EXPECT_EQ(result, eSerializerFailure);
    EXPECT_TRUE(errors.Mentions(u"another kind")) << errors.Text();
    EXPECT_EQ(device->Caches().Effects().Find(Objects::Intern(u"TestMaterial")), material);
}

// A stored effect whose shader fragments do not compile (a vertex-stage
// fragment in the pixel role) is refused, and nothing of it is cached.
TEST_F(FragmentEffectPackages, AnEffectWhoseShaderFragmentsDoNotCompileIsRefusedAndNotCached)
{
    Objects::UString* name = Objects::Intern(u"LooksFxUncompiled");
    // Registers the built-in fragments, among them the "inflate" prototype that Create copies on
    // the next line.
    Devices::CreateBaseShaderFragments();
    AutoPtr<Devices::AFragment> inflate(
        dynamic_cast<Devices::AFragment*>(Objects::ObjModel::Factory()->Create(Objects::Intern(u"inflate"))));
    ASSERT_TRUE(inflate);
    AutoPtr<AFragmentEffect> uncompiled = new AFragmentEffect(name, device.Get());
    {
        // Takes the error messages that initializing gives rise to here, so that the later capture
        // holds those of the load alone.
        ErrorCapture ignored;
        ASSERT_TRUE(uncompiled->Initialize(inflate.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    // Initialize returns true although the shaders did not compile; IsCompiled is what tells the
    // two states apart.
    ASSERT_FALSE(uncompiled->IsCompiled());
    AutoPtr<Devices::EffectInstance> stored = uncompiled->NewInstance();
    ASSERT_TRUE(Save({stored.Get()}));
    ErrorCapture errors;
    EXPECT_EQ(LoadInstance(), nullptr);
    EXPECT_TRUE(errors.Mentions(u"cannot be compiled")) << errors.Text();
    EXPECT_EQ(device->Caches().Effects().Find(name), nullptr);
}

// A host stream holds an instance's values before the fragments of its
// effect: both are read in that order, for an effect built from the
// fragments and for one the first instance put into the cache, and the
// records after them still read.
TEST_F(FragmentEffectPackages, HostStreamsReadTheValuesAndFragmentsInTheOrderWritten)
{
    // Shares the effect with the fixture's instance but sets both inputs, so the two are told
    // apart by their pairs: gloss 0.75 with bump 2.0, and gloss 0.25 with bump 3.5.
    AutoPtr<Devices::EffectInstance> second = effect->NewInstance();
    ASSERT_TRUE(second->SetFloat(Objects::Intern(u"gloss"), 0.25f));
    ASSERT_TRUE(second->SetFloat(Objects::Intern(u"bump"), 3.5f));
    // An ordinary material is added last. If the reader took too many or too few bytes for the
    // fragment effects before it, its Mode of 3 would not come back.
    AutoPtr<Devices::EffectInstance> material(NewMaterial(0.5f, 3));
    AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
    const std::u16string path = Wide(OutputPath("fragment-effect.zip"));
    {
        PersistentObjectManager saving(device.Get());
        saving.World()->Add(Geometry(mesh, instance, 1.0f));
        saving.World()->Add(Geometry(mesh, second, 2.0f));
        saving.World()->Add(Geometry(mesh, material, 3.0f));
        ErrorCapture errors;
        ASSERT_TRUE(saving.SaveWorld(path.c_str(), true, u"DefaultScene")) << errors.Text();
    }
    // With the name absent from the cache, the first instance read has to build the effect and the
    // second one finds it there, so one load covers both paths.
    ASSERT_EQ(device->Caches().Effects().Find(names[2]), nullptr);
    PersistentObjectManager loaded(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), true, u"DefaultScene")) << errors.Text();
    EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    std::vector<ARenderNode*> nodes = NodesOf(loaded.World());
    ASSERT_EQ(nodes.size(), 3u);
    std::vector<std::pair<float, float>> values;
    int materials = 0;
    for (ARenderNode* n : nodes)
    {
        auto* node = static_cast<GeometryNode*>(n->GetInterface(GeometryNode::InterfaceID()));
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->EffectInst(), nullptr);
        if (auto* fx = As<AFragmentEffectInstance>(node->EffectInst()))
        {
            // Both instances must share the one cached effect.
            EXPECT_EQ(fx->FragmentEffect(), device->Caches().Effects().Find(names[2]));
            values.emplace_back(fx->Parameter(Objects::Intern(u"gloss"))->AsFloat(),
                                fx->Parameter(Objects::Intern(u"bump"))->AsFloat());
        }
        else if (Devices::AParameter* mode = node->EffectInst()->Parameter(Objects::Intern(u"Mode")))
        {
            EXPECT_EQ(mode->AsInt(), 3);
            ++materials;
        }
    }
    // Sorted so that the check does not depend on the order of the nodes. The pairs are compared
    // exactly, which works because 0.25, 0.75, 2.0 and 3.5 have exact float values.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::pair<float, float>>{{0.25f, 3.5f}, {0.75f, 2.0f}}));
    EXPECT_EQ(materials, 1);
}

} // namespace SerializationTests
