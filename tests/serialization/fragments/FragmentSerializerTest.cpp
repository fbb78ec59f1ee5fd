/*
 * Checks that a script fragment travels in a package together with its effect file, the headers
 * that file includes and the image it names, and that loading registers the fragment and writes
 * those files to the extraction folder. SetUp lays out a small source tree, partly outside the
 * effect's folder, and a fragment that refers to it. Most tests save the fragment, sometimes alter
 * the package through its assets and parts, then load and compare XML texts, files on disk and the
 * factory's contents. A fragment already registered under the name is cloned instead of being
 * read. The last test drives the library serializer directly.
 */
#include <filesystem>
#include <fstream>

#include "platform/data/Asset.h"
#include "platform/data/Part.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/StringBuilder.h"
#include "script/fragments/ScriptFragment.h"
#include "serialization/fragments/FragmentLibrarySerializer.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "tests/serialization/LooksTestSupport.h"
#include "tests/serialization/effects/CompiledEffectFiles.h"

namespace SerializationTests
{
namespace fs = std::filesystem;

namespace
{
std::string TextHex(const std::u16string& text)
{
    return Hex(text.data(), text.size() * 2);
}

// Creates the folders on the way. Binary mode keeps line ends as given, so the text can be
// compared byte for byte after its trip through the package.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing it with a file that has
// content fails rather than throws.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string XmlOf(Devices::AFragment& f)
{
    Objects::StringBuilderA xml;
    f.ToXML(xml);
    return std::string(xml.Text(), static_cast<size_t>(xml.Length()));
}
} // namespace

// A script fragment whose effect file includes one header in quotes and one
// in angle brackets and names an image, with files outside the effect's
// folder that the effect tries to reach.
class FragmentPackages : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        root = fs::path(OutputPath("fragments"));
        // The whole tree is removed first, so that sources and extracted files of an earlier test
        // do not count in this one.
        fs::remove_all(root);
        source = root / "source" / "fx";
        extract = root / "extract";
        WriteText(source / "common.fxh", "float4 Common() { return 1; }\n");
        WriteText(source / "lighting.fxh", "float4 Light() { return 2; }\n");
        WriteText(source / "brick.png", "not really a png, bytes travel as they are");
        // Lies one level above the effect's folder. Its text is unlike that of the other files, so
        // a search of the package shows whether it was taken in.
        WriteText(root / "source" / "secret.fxh", "outside the effect's folder\n");
        WriteText(root / "source" / "secret.png", "outside the effect's folder\n");
        // Covers the ways an effect names other files: an include in quotes, one in angle
        // brackets, and images named in ResourceName comments. One include and one image climb out
        // of the folder with "../" and must be left out.
        effectText = "@effect Glow\n"
                     "#include \"common.fxh\"\n"
                     "#include <lighting.fxh>\n"
                     "#include \"../secret.fxh\"\n"
                     "// ResourceName = \"brick.png\"\n"
                     "// ResourceName = \"../secret.png\"\n"
                     "@technique Main\n@pass P0\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
        WriteText(source / "Glow.vyxfx", effectText);
        Devices::Sys::FileHandler()->ExtractionFolder(Wide((extract / "").string()).c_str());
        name = Objects::Intern(Wide(
            "LooksGlow_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
        fragment = MakeFragment(u"Glow");
    }
    void TearDown() override
    {
        // Loads register the fragment under this name, and some tests do so themselves; left
        // there, it would outlive the test.
        Objects::ObjModel::Factory()->RemoveObject(name);
        Devices::Sys::FileHandler()->ExtractionFolder(nullptr);
        fragment = nullptr;
        PackageFixture::TearDown();
    }

    // The technique goes into the SetEffect command and so into the fragment's XML. Two fragments
    // of the same name made with different techniques can therefore be told apart by their text.
    AutoPtr<ScriptFragment> MakeFragment(const char16_t* technique)
    {
        AutoPtr<ScriptFragment> f(new ScriptFragment());
        f->Name(name);
        f->AddCommand(u"SetEffect", u"fx", Wide((source / "Glow.vyxfx").string()).c_str(), technique);
        f->AddCommand(u"SetTexture", u"fx", u"Surface", nullptr,
                      Wide((source / "brick.png").string()).c_str());
        f->AddKeyword(Objects::Intern(u"glow"));
        return f;
    }

    // Gives null when the scene holds no such child, so callers test the result before using it.
    SharedPtr<GeneralSerializer::IAsset> SceneAsset(const std::u16string& child)
    {
        auto scene = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        return scene ? scene->findAsset(child) : nullptr;
    }

    // Every byte stored anywhere in the package.
    std::string AllBytes()
    {
        std::string all;
        // A std::function rather than plain auto, because the lambda calls itself by name to go
        // down into child assets.
        std::function<void(const GeneralSerializer::IAsset&)> walk = [&](const GeneralSerializer::IAsset& a)
        {
            for (const auto& p : a.parts())
                all.append(p->bytes()->begin(), p->bytes()->end());
            for (const auto& c : a.assets())
                walk(*c);
        };
        walk(*package->Package()->findAsset(u"Vyx"));
        return all;
    }

    Objects::UString* name = nullptr;
    fs::path root, source, extract;
    std::string effectText;
    AutoPtr<ScriptFragment> fragment;
};

TEST_F(FragmentPackages, AFragmentTravelsWithItsEffectHeadersAndImage)
{
    ASSERT_TRUE(Save({fragment.Get()}));
    const std::string stored = AllBytes();
    // The package holds the effect, both headers and the image as plain bytes, so a search for a
    // piece of their text finds them.
    EXPECT_NE(stored.find(effectText), std::string::npos);
    EXPECT_NE(stored.find("float4 Common()"), std::string::npos);
    EXPECT_NE(stored.find("float4 Light()"), std::string::npos);
    EXPECT_NE(stored.find("not really a png"), std::string::npos);
    // Nothing from outside the effect's folder tree went in.
    EXPECT_EQ(stored.find("outside the effect's folder"), std::string::npos);
    // The header is stored under a name in which a marker stands for the dot: "common.fxh" becomes
    // "common", the marker and "fxh".
    EXPECT_NE(stored.find(TextHex(u"common_95784gbhyz30162df_fxh")), std::string::npos);

    // Saving must not register the fragment; if it did, the load would clone that one and leave
    // the package unread.
    ASSERT_FALSE(Objects::ObjModel::Factory()->Contains(name));
    auto* loaded = As<Devices::AFragment>(Load(Objects::Intern(u"ScriptFragment")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(result, eSerializerSuccess);
    EXPECT_TRUE(Objects::ObjModel::Factory()->Contains(name));
    EXPECT_EQ(XmlOf(*loaded), XmlOf(*fragment));
    EXPECT_EQ(loaded->InternalName(), name);

    // The effect and its headers are written under "Shader/", with the dot
    // restored, and the image under "Texture/".
    EXPECT_EQ(ReadText(extract / "Shader" / "Glow.vyxfx"), effectText);
    EXPECT_EQ(ReadText(extract / "Shader" / "common.fxh"), ReadText(source / "common.fxh"));
    EXPECT_EQ(ReadText(extract / "Shader" / "lighting.fxh"), ReadText(source / "lighting.fxh"));
    EXPECT_EQ(ReadText(extract / "Texture" / "brick.png"), ReadText(source / "brick.png"));
    EXPECT_FALSE(fs::exists(extract / "Shader" / "secret.fxh"));
    // Both sides are interned strings compared by address. The empty path component gives the
    // folder its closing separator, without which the two texts would differ.
    EXPECT_EQ(Objects::Intern(Wide((extract / "Shader" / "").string())), loaded->EffectFolder());
    // Only "Shader/" and "Texture/" were written.
    for (const auto& entry : fs::directory_iterator(extract))
        EXPECT_TRUE(entry.path().filename() == "Shader" || entry.path().filename() == "Texture")
            << entry.path();
}

// A host stream has no place for files: a fragment with an effect file is
// refused with an error, and the save fails.
TEST_F(FragmentPackages, AFragmentWithFilesIsRefusedOnAHostStream)
{
    ErrorCapture errors;
    EXPECT_FALSE(SaveToStream({fragment.Get()}));
    EXPECT_TRUE(errors.Mentions(u"host stream")) << errors.Text();
    ASSERT_NE(StreamBytes(), nullptr);
    // The refusal comes before anything is written, so no half record is left in the stream.
    EXPECT_TRUE(StreamBytes()->empty());
}

TEST_F(FragmentPackages, ACompiledEffectIsScannedInItsDecipheredText)
{
    using namespace CompiledEffectFiles;
    // The same effect text as in the fixture, but enciphered. The names of its headers and image
    // can be found only after deciphering it.
    const std::string compiled =
        CompiledFile("BaseR2", kKey, kIV, Base64(Encipher("BaseR2", kKey, effectText)));
    WriteText(source / "GlowC.vyxfxo", compiled);
    AutoPtr<ScriptFragment> f(new ScriptFragment());
    f->Name(name);
    f->AddCommand(u"SetEffect", u"fx", Wide((source / "GlowC.vyxfxo").string()).c_str(), u"Main");
    ASSERT_TRUE(Save({f.Get()}));
    const std::string stored = AllBytes();
    // The file itself is stored as it was, still enciphered. The headers and image beside it show
    // that the scan worked on the deciphered text.
    EXPECT_NE(stored.find(compiled), std::string::npos);
    EXPECT_NE(stored.find("float4 Common()"), std::string::npos);
    EXPECT_NE(stored.find("float4 Light()"), std::string::npos);
    EXPECT_NE(stored.find("not really a png"), std::string::npos);
    EXPECT_EQ(stored.find("outside the effect's folder"), std::string::npos);
}

TEST_F(FragmentPackages, ARegisteredFragmentIsClonedAndTheStoredOneNotRead)
{
    ASSERT_TRUE(Save({fragment.Get()}));
    // The package's copy is damaged; the process holds another fragment of
    // that name, which wins.
    auto fragments = SceneAsset(u"Fragments");
    ASSERT_TRUE(fragments && !fragments->assets().empty());
    // Fills the parts of the stored fragment with 200 "<" characters, which is no readable XML, so
    // a load that tried to read it would fail.
    for (const auto& p : fragments->assets().front()->parts())
        p->bytes()->assign(200, '<');
    // The technique "Other" gives it a text that differs from the stored fragment's, which shows
    // below which of the two was used.
    AutoPtr<ScriptFragment> registered = MakeFragment(u"Other");
    ASSERT_TRUE(Objects::ObjModel::Factory()->AddObject(name, registered.Get()));
    auto* loaded = As<Devices::AFragment>(Load(Objects::Intern(u"ScriptFragment")));
    ASSERT_NE(loaded, nullptr);
    // The load returns a clone and not the prototype, so changes to the loaded fragment do not
    // reach the registered one.
    EXPECT_NE(loaded, registered.Get());
    EXPECT_EQ(XmlOf(*loaded), XmlOf(*registered));
    EXPECT_NE(XmlOf(*loaded), XmlOf(*fragment));
    // The effect file is not extracted either, since nothing of the stored fragment is used.
    EXPECT_FALSE(fs::exists(extract / "Shader" / "Glow.vyxfx"));
    // The registered prototype is still the process's one.
    EXPECT_EQ(Objects::ObjModel::Factory()->Find(name)->prototype,
              static_cast<Objects::IClone*>(registered.Get()));
}

TEST_F(FragmentPackages, AStoredFragmentNestedTooDeepIsRefusedNotParsed)
{
    // A long description makes room in the stored size for 40000 nested
    // commands, which would overflow the stack of TinyXML's parser.
    fragment->Description(Objects::Intern(std::u16string(240000, u'x').c_str()));
    ASSERT_TRUE(Save({fragment.Get()}));
    auto fragments = SceneAsset(u"Fragments");
    ASSERT_TRUE(fragments && !fragments->assets().empty());
    std::string deep = "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\"><implementation><scriptCommands>";
    for (int i = 0; i < 40000; ++i)
        deep += "<Nop>";
    int replaced = 0;
    for (const auto& p : fragments->assets().front()->parts())
    {
        std::vector<uint8_t>& bytes = *p->bytes();
        // Picks the part that holds the fragment's XML. The size is tested first, which also makes
        // sure there are nine characters to compare.
        if (bytes.size() < deep.size() || std::string(bytes.begin(), bytes.begin() + 9) != "<fragment")
            continue;
        // The part keeps its size: spaces fill it, and the nested text is then laid over its
        // start, leaving only white space behind it.
        std::fill(bytes.begin(), bytes.end(), uint8_t(' '));
        std::copy(deep.begin(), deep.end(), bytes.begin());
        ++replaced;
    }
    // Exactly one part must have been replaced, or the load would be reading XML that was not
    // altered.
    ASSERT_EQ(replaced, 1);
    ErrorCapture errors;
    EXPECT_EQ(Load(Objects::Intern(u"ScriptFragment")), nullptr);
    EXPECT_EQ(result, eSerializerFailure);
    EXPECT_TRUE(errors.Mentions(u"The XML of a stored fragment cannot be read.")) << errors.Text();
    EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(name));
}

TEST_F(FragmentPackages, StoredNamesThatLeadOutOfTheShaderFolderAreRefused)
{
    const std::u16string effectPath = Wide((source / "Glow.vyxfx").string());
    // A text in the stored part, what it is replaced with, and the name that the error message
    // must then mention.
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
        const char16_t* named;
    };
    // In the folder cases the new text goes in right behind the opening tag, ahead of whatever the
    // value held. The first header case writes the dot's marker twice, so the name looks harmless
    // as stored and turns into "../escape" only once the dots are restored.
    const std::vector<Case> cases = {
        {"parent as the effect file name", TextHex(effectPath), TextHex(u"/tmp/.."), u"/tmp/.."},
        {"drive as the effect file name", TextHex(effectPath), TextHex(u"C:"), u"C:"},
        {"folder with a separator", "n=\"Folder\" t=\"3\">", "n=\"Folder\" t=\"3\">" + TextHex(u"../up"),
         u"../up"},
        {"parent as the folder", "n=\"Folder\" t=\"3\">", "n=\"Folder\" t=\"3\">" + TextHex(u".."), u".."},
        {"header name with a separator", TextHex(u"common_95784gbhyz30162df_fxh"),
         TextHex(u"_95784gbhyz30162df__95784gbhyz30162df_/escape"), u"../escape"},
        {"absolute header name", TextHex(u"lighting_95784gbhyz30162df_fxh"), TextHex(u"/etc/lighting"),
         u"/etc/lighting"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removed for each case, so the checks on written files see only what this load wrote.
        fs::remove_all(extract);
        // A new save undoes the edit of the case before.
        ASSERT_TRUE(Save({fragment.Get()}));
        EditPart(u"fragments", c.from, c.to);
        ErrorCapture errors;
        EXPECT_EQ(Load(Objects::Intern(u"ScriptFragment")), nullptr);
        EXPECT_EQ(result, eSerializerFailure);
        EXPECT_TRUE(errors.Mentions(c.named)) << errors.Text();
        // Not registered, and nothing written beside the shader folder.
        EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(name));
        EXPECT_FALSE(fs::exists(extract / "up"));
        EXPECT_FALSE(fs::exists(extract / "escape"));
        EXPECT_FALSE(fs::exists(root / "escape"));
        // A refused load may not have created the folder at all. With an error code the iterator
        // is then simply empty instead of throwing.
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(extract, none))
            EXPECT_TRUE(entry.path().filename() == "Shader" || entry.path().filename() == "Texture")
                << entry.path();
    }
}

TEST_F(FragmentPackages, AMissingFragmentAssetIsAFailure)
{
    ASSERT_TRUE(Save({fragment.Get()}));
    auto fragments = SceneAsset(u"Fragments");
    ASSERT_TRUE(fragments);
    ASSERT_FALSE(fragments->assets().empty());
    // The asset is renamed away by dropping its parts.
    for (const auto& a : fragments->assets())
        while (!a->parts().empty())
            a->removePart(a->parts().front()->name());
    ErrorCapture errors;
    EXPECT_EQ(Load(Objects::Intern(u"ScriptFragment")), nullptr);
    EXPECT_EQ(result, eSerializerFailure);
    EXPECT_FALSE(errors.messages.empty());
    EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(name));
}

TEST_F(FragmentPackages, TheLibraryHoldsOneEntryPerFragment)
{
    package = new DataPackage(u"", ePackageCreate);
    manager = std::make_unique<PersistentObjectManager>(device.Get());
    {
        // The saving driver lives in a scope of its own and has committed its data before the
        // loading driver below opens the same package.
        AutoPtr<DataDriver> save(new DataDriver(eSerializerSave, package.Get(), manager.get(),
                                                manager->DrawContext(), nullptr, u"DefaultScene"));
        Serializer* library =
            save->GetSerializerCache()->GetSerializer(FragmentLibrarySerializer::InterfaceID());
        ASSERT_NE(library, nullptr);
        SerializationContext& ctx = save->GetSerializationContext();
        EXPECT_EQ(library->Serialize(fragment.Get(), ctx), eSerializerSuccess);
        // The same fragment is handed over a second time. Both calls succeed, but the container
        // still has one child, so the second call added no entry.
        library = save->GetSerializerCache()->GetSerializer(FragmentLibrarySerializer::InterfaceID());
        EXPECT_EQ(library->Serialize(fragment.Get(), ctx), eSerializerSuccess);
        EXPECT_EQ(ctx.mTopContainer->childCount(), 1u);
        ASSERT_TRUE(save->Commit());
    }
    load = new DataDriver(eSerializerLoad, package.Get(), manager.get(), manager->DrawContext(), nullptr,
                          u"DefaultScene");
    Serializer* library = load->GetSerializerCache()->GetSerializer(FragmentLibrarySerializer::InterfaceID());
    SerializationContext& ctx = load->GetSerializationContext();
    // The top container can be null when nothing was stored, so it is tested before its child is
    // asked for; the assertion then reports either case.
    SharedPtr<IContainer> entry = ctx.mTopContainer ? ctx.mTopContainer->child(0) : nullptr;
    ASSERT_TRUE(entry);
    EXPECT_EQ(library->DeSerialize(entry, ctx), eSerializerSuccess);
    // Reading the entry registers the fragment, so the test gets it from the factory and not from
    // the serializer.
    ASSERT_TRUE(Objects::ObjModel::Factory()->Contains(name));
    std::unique_ptr<Objects::IClone> clone(Objects::ObjModel::Factory()->Create(name));
    auto* made = dynamic_cast<Devices::AFragment*>(clone.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(XmlOf(*made), XmlOf(*fragment));
    // Released before the AutoPtr takes the object, so that it has one owner and is not freed
    // twice.
    clone.release();
    AutoPtr<Devices::AFragment> hold(made);
}

} // namespace SerializationTests
