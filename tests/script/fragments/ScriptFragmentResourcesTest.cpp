/*
 * Checks which files a script fragment reports for the effects and images its commands name. Each
 * test that expects files makes a folder of tiny ones, adds commands that point at them and
 * compares the entries of GetResourceFiles with the expected file and device names. Entries follow
 * the order of the commands, and a command can add an entry, add nothing, or add nothing and leave
 * a message. The files hold a single letter, since the tests go by names and places and not by
 * contents.
 */
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/devices/effects/ResourceFile.h"
#include "platform/devices/effects/ResourceFileIterator.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
namespace
{
namespace fs = std::filesystem;

// A folder of its own under the test output, emptied first.
fs::path Folder(const char* name)
{
    // Files left by an earlier run would be found by the scan and change the lists. Give each test
    // a name of its own here, as a second call with the same name empties the folder of the first.
    const fs::path folder = fs::path(VYX_TEST_OUTPUT_DIR) / "script_resources" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void Touch(const fs::path& file)
{
    // An ofstream creates no folders, so the parent has to exist first. The stream is a temporary
    // that closes at the end of its statement, so the file is complete when Touch returns.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

std::u16string Wide(const fs::path& p)
{
    // Callers that pass c_str() of the result straight on rely on the temporary living to the end
    // of that statement. Store the string first if the text is needed later, as with path in the
    // first test.
    return OS::Utf8ToUtf16(p.string());
}

std::vector<std::string> Files(const Devices::AResourceFile& r)
{
    // Gives one text per file, such as "Blur.fxo@VirtualDeviceDx9". The folder is cut off so that
    // the expected texts do not depend on the output directory, and a null device name is shown as
    // "any" and kept out of the conversion.
    std::vector<std::string> files;
    for (int i = 0; i < r.Count(); ++i)
        files.push_back(fs::path(Utf8(r.File(i))).filename().string() + "@" +
                        (r.DeviceName(i) ? Utf8(r.DeviceName(i)) : std::string("any")));
    return files;
}
} // namespace

using ScriptFragmentResourcesTest = ScriptTest;

TEST_F(ScriptFragmentResourcesTest, EffectFilesPerDeviceCompiledFirst)
{
    const fs::path folder = Folder("perDevice");
    // Blur.fx and Blur.fxo both exist, and only the compiled Blur.fxo is expected for Dx9. The 10
    // in Blur10.fx and the extension .vyxfx lead to the other two devices.
    for (const char* f : {"Blur.fx", "Blur.fxo", "Blur10.fx", "Blur.vyxfx"})
        Touch(folder / f);
    const std::u16string path = Wide(folder / "Blur");
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"p", u"string", u"Nothing");
    f->AddCommand(u"Declare", u"p", u"string", path.c_str()); // the last declaration counts
    // The path argument p is the name of a declared string, so its value is used: the folder's
    // "Blur", without an extension, which makes the scan look for a file per device.
    f->AddCommand(u"SetEffect", u"fx", u"p");
    f->AddCommand(u"SetEffect", u"fx2", u"@p");
    // The caller owns the iterator. It can be null, hence the ASSERT before it is used.
    std::unique_ptr<Devices::ResourceFileIterator> it(f->GetResourceFiles());
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(it->Count(), 2);
    const Devices::AResourceFile* blur = it->At(0);
    EXPECT_EQ(blur->Type(), Devices::eResourceEffect);
    EXPECT_EQ(Files(*blur),
              (std::vector<std::string>{"Blur.fxo@VirtualDeviceDx9", "Blur10.fx@VirtualDeviceDx10",
                                        "Blur.vyxfx@VirtualDeviceGLCore"}));
    EXPECT_EQ(blur->Name(), U(path.c_str()));
    EXPECT_EQ(it->At(1)->Count(), 0) << "the path preceded by @ is not substituted and names no file";
}

TEST_F(ScriptFragmentResourcesTest, ExplicitExtensionsAndDeviceFolders)
{
    const fs::path folder = Folder("folders");
    Touch(folder / "Glow.FX");
    Touch(folder / "effects" / "VirtualDeviceDx12" / "Wave12.hlsl");
    ScriptFragment* f = Script();
    // With this mode the device's name is a folder below the effect folder: "Wave" is found as
    // effects/VirtualDeviceDx12/Wave12.hlsl.
    f->ResourceFolderMode(1);
    f->EffectFolder(U((Wide(folder / "effects") + u"/").c_str()));
    // A path with an extension names one file, which is listed for any device. The extension may
    // be in upper case.
    f->AddCommand(u"SetEffect", u"a", (Wide(folder / "Glow.FX")).c_str());
    f->AddCommand(u"SetEffect", u"b", u"Wave");
    Reports reports;
    f->AddCommand(u"SetEffect", u"c", (Wide(folder / "Missing.vyxfx")).c_str());
    std::unique_ptr<Devices::ResourceFileIterator> it(f->GetResourceFiles());
    ASSERT_NE(it, nullptr);
    // Three commands but two entries: a missing file with an explicit extension adds no entry,
    // just the message checked below.
    ASSERT_EQ(it->Count(), 2);
    EXPECT_EQ(Files(*it->At(0)), (std::vector<std::string>{"Glow.FX@any"}));
    EXPECT_EQ(Files(*it->At(1)), (std::vector<std::string>{"Wave12.hlsl@VirtualDeviceDx12"}));
    EXPECT_TRUE(reports.Has("The resource file is not found."));
}

TEST_F(ScriptFragmentResourcesTest, ImagesAndNothingToList)
{
    const fs::path folder = Folder("images");
    Touch(folder / "tex.png");
    ScriptFragment* none = Script(u"None");
    none->AddCommand(u"Clear");
    // A fragment whose commands name no file gives a null pointer and not an empty iterator.
    EXPECT_EQ(none->GetResourceFiles(), nullptr);

    ScriptFragment* f = Script();
    f->AddCommand(u"SetTexture", u"fx", u"t", nullptr, Wide(folder / "tex.png").c_str());
    f->AddCommand(u"SetTexture", u"fx", u"t", nullptr, u"@input");
    // This variable is used below as the second argument of SetTexture and not as its image, so
    // its value is not looked for. The one message expected at the end leaves no room for a second
    // one about nowhere.png.
    f->AddCommand(u"Declare", u"img", u"string", u"nowhere.png");
    Reports reports;
    f->AddCommand(u"SetTexture", u"fx", u"img", nullptr, u"missing.png");
    std::unique_ptr<Devices::ResourceFileIterator> it(f->GetResourceFiles());
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(it->Count(), 1);
    EXPECT_EQ(it->At(0)->Type(), Devices::eResourceImage);
    EXPECT_TRUE(reports.Has("Could not find specified image file."));
    EXPECT_EQ(reports.messages.size(), 1u) << "the @ image that is no file gives no warning";
}

// SetEffect with a name alone loads the file of that name into a variable of
// the same name, unless an earlier command loaded that variable: the scan
// lists what the interpreter will load.
TEST_F(ScriptFragmentResourcesTest, ANameAloneListsTheEffectFileItLoads)
{
    const fs::path folder = Folder("nameAlone");
    Touch(folder / "Glow.fx");
    Touch(folder / "Wave.vyxfx");
    const std::u16string glow = Wide(folder / "Glow.fx");
    const std::u16string wave = Wide(folder / "Wave");
    ScriptFragment* f = Script();
    f->AddCommand(u"SetEffect", glow.c_str());
    f->AddCommand(u"SetEffect", glow.c_str()); // activates the variable again
    f->AddCommand(u"SetEffect", wave.c_str());
    f->AddCommand(u"SetEffect", u"w", wave.c_str());
    f->AddCommand(u"SetEffect", u"w"); // the variable loaded above
    Reports reports;
    f->AddCommand(u"SetEffect", u"NoSuchEffect.fx"); // may be a variable set elsewhere
    std::unique_ptr<Devices::ResourceFileIterator> it(f->GetResourceFiles());
    ASSERT_NE(it, nullptr);
    // Six commands give three entries: the repeated path, the second "w" and the unknown name add
    // none. Wave is listed twice because it is loaded into two variables, one named by its path
    // and one named "w".
    ASSERT_EQ(it->Count(), 3);
    EXPECT_EQ(Files(*it->At(0)), (std::vector<std::string>{"Glow.fx@any"}));
    EXPECT_EQ(it->At(0)->Name(), U(glow.c_str()));
    EXPECT_EQ(Files(*it->At(1)), (std::vector<std::string>{"Wave.vyxfx@VirtualDeviceGLCore"}));
    EXPECT_EQ(Files(*it->At(2)), (std::vector<std::string>{"Wave.vyxfx@VirtualDeviceGLCore"}));
    EXPECT_TRUE(reports.messages.empty());
}

// A fragment loaded from a package lists effect files inside its shader
// folder and the effect folders only; a path that leads out is refused with
// a message and lists nothing.
TEST_F(ScriptFragmentResourcesTest, AFragmentFromAPackageListsFilesInsideItsFoldersOnly)
{
    const fs::path folder = Folder("package");
    Touch(folder / "Shader" / "Glow.fx");
    Touch(folder / "Shader" / "VirtualDeviceGLCore" / "Wave.vyxfx");
    Touch(folder / "elsewhere" / "Away.fx");
    // eLoaded marks the fragment as one that came from a package, which is what limits the folders
    // its paths may lead to.
    Objects::AutoPtr<ScriptFragment> f(new ScriptFragment(Devices::AProcFragment::eLoaded));
    f->Name(U(u"FromPackage"));
    f->EffectFolder(U((Wide(folder / "Shader") + u"/").c_str()));
    f->AddCommand(u"SetEffect", u"Glow.fx");
    f->AddCommand(u"SetEffect", u"w", u"Wave");
    // This file is not among those made above, so the test needs a copy.fx in the common effect
    // folders.
    f->AddCommand(u"SetEffect", u"c", u"copy.fx"); // in the effect folders
    Reports reports;
    // Three ways to lead out: an absolute path, steps upwards with "..", and a drive letter.
    // Away.fx does exist, so the first is refused for its place and not because the file is
    // missing.
    f->AddCommand(u"SetEffect", u"a", Wide(folder / "elsewhere" / "Away.fx").c_str());
    f->AddCommand(u"SetEffect", u"b", u"..\\elsewhere\\Away.fx");
    f->AddCommand(u"SetEffect", u"d", u"C:\\elsewhere\\Away.fx");
    std::unique_ptr<Devices::ResourceFileIterator> it(f->GetResourceFiles());
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(it->Count(), 3);
    // The whole path is compared, as the file name alone would not show which folder it was found
    // in. The expected side is made absolute and normal to get the same spelling.
    EXPECT_EQ(fs::path(Utf8(it->At(0)->File(0))),
              fs::absolute(folder / "Shader" / "Glow.fx").lexically_normal());
    EXPECT_EQ(Files(*it->At(1)), (std::vector<std::string>{"Wave.vyxfx@VirtualDeviceGLCore"}));
    EXPECT_EQ(Files(*it->At(2)), (std::vector<std::string>{"copy.fx@any"}));
    EXPECT_EQ(reports.messages.size(), 3u);
    EXPECT_TRUE(
        reports.Has("An effect path of a fragment loaded from a package leads out of its effect folders."));
}
} // namespace ScriptTests
