/*
 * Asks the effect cache for effects that must fail and for files that must be found, and checks
 * both the pointer returned and the messages captured. A parameterized test runs a table of bad
 * effects, each followed by a draw with the stock effect. The other tests cover the line number in
 * a message, lookup by search path or by a given folder, and a miss while the warning log is off.
 * Effect files are written to the test output folder first, and a ReportCapture is set up before
 * the request whose reports it counts.
 */
#include <filesystem>
#include <fstream>

#include "platform/objects/model/ObjModel.h"

#include "platform/devices/system/FileHandler.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

// Bad effects are reported through Sys::Error with a message that names the
// problem, the cache answers null, and drawing with other effects goes on.
struct BadEffectCase
{
    // Serves as the effect's name, as text the report must contain and as the suffix of the test's
    // name, so it has to be unique and made of letters, digits or underscores.
    const char* name;
    const char* text;        // null: acquire a file that does not exist
    const char* messagePart; // what the report must say
};

class GLBadEffectTest : public GLDeviceTest, public ::testing::WithParamInterface<BadEffectCase>
{
};

TEST_P(GLBadEffectTest, IsReportedAndDrawingGoesOn)
{
    const BadEffectCase& c = GetParam();
    ReportCapture capture;
    ARenderEffect* effect = nullptr;
    // With a text the cache builds the effect from memory under the given name; with the name
    // alone it has to look for a file.
    if (c.text)
        effect = Device().Caches().Effects().Acquire(c.text, std::strlen(c.text),
                                                     Vyx::Objects::Intern(c.name), nullptr, 0);
    else
        effect = Device().Caches().Effects().Acquire(Vyx::Objects::Intern(c.name));
    EXPECT_EQ(effect, nullptr);
    // Stops the test on any other count, because the next line reads the first entry.
    ASSERT_EQ(capture.reports.size(), 1u) << capture.Joined();
    EXPECT_FALSE(capture.reports[0].isWarning);
    EXPECT_NE(capture.Joined().find(c.name), std::string::npos) << capture.Joined();
    EXPECT_NE(capture.Joined().find(c.messagePart), std::string::npos) << capture.Joined();

    // Asking again does not report again, and the stock effect still draws.
    if (!c.text)
    {
        // Only a name can be asked for again this way. The count at the end of the test shows that
        // this second miss added no report.
        EXPECT_EQ(Device().Caches().Effects().Acquire(Vyx::Objects::Intern(c.name)), nullptr);
    }
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}),
         Solid(Device(), 1, 0, 0));
    EXPECT_TRUE(IsColour(At(4, 8), 255, 0, 0));
    EXPECT_EQ(capture.reports.size(), 1u) << capture.Joined();
}

// The cases fail at successive stages: finding the file, reading the directives, checking that the
// pass is whole, compiling and linking. In BadLink each stage compiles by itself, but helper has
// no body and the vertex stage never writes the input the fragment stage reads, so the fault shows
// only at the link.
INSTANTIATE_TEST_SUITE_P(
    Effects, GLBadEffectTest,
    ::testing::Values(
        BadEffectCase{"NoSuchEffect", nullptr, "not found"},
        BadEffectCase{"UnknownDirective", "@technique Main\n@pass P0\n@vertx\n", "unknown directive"},
        BadEffectCase{"MissingStage", "@technique Main\n@pass P0\n@vertex\nvoid main() {}\n",
                      "needs a vertex and a fragment stage"},
        BadEffectCase{"BadGlsl",
                      "@technique Main\n@pass P0\n@vertex\nvoid main() { gl_Position = nope; }\n"
                      "@fragment\nout vec4 c;\nvoid main() { c = vec4(1); }\n",
                      "could not be compiled"},
        BadEffectCase{"BadLink",
                      "@technique Main\n@pass P0\n@vertex\nvoid main() { gl_Position = vec4(0); }\n"
                      "@fragment\nin vec4 never;\nout vec4 c;\nvoid helper();\n"
                      "void main() { helper(); c = never; }\n",
                      "does not link"}),
    [](const ::testing::TestParamInfo<BadEffectCase>& info) { return std::string(info.param.name); });

TEST_F(GLDeviceTest, SyntaxErrorsNameTheLine)
{
    ReportCapture capture;
    const char text[] =
        "@technique Main\n@pass P0\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n@bogus\n";
    // The size less one leaves the terminating zero out of the effect's text.
    EXPECT_EQ(Device().Caches().Effects().Acquire(text, sizeof(text) - 1, Vyx::Objects::Intern(u"Lined"),
                                                  nullptr, 0),
              nullptr);
    EXPECT_NE(capture.Joined().find("line 7"), std::string::npos) << capture.Joined();
}

TEST_F(GLDeviceTest, EffectFilesAreFoundInTheDeviceFolderAndOnSearchPaths)
{
    // The stock effect comes from data/effects/VirtualDeviceGL4/.
    ARenderEffect* solid = Device().Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid"));
    ASSERT_NE(solid, nullptr);
    EffectInstance* instance = solid->NewInstance();
    instance->AddRef();
    // The instance was made through the general effect interface, so this shows that the stock
    // effect still creates the solid kind.
    EXPECT_NE(instance->GetInterface(SolidEffectInstance::InterfaceID()), nullptr);
    instance->ReleaseRef();

    // A file of our own under an added search path, with a macro and a technique chosen.
    const std::string folder = VYX_TEST_OUTPUT_DIR;
    {
        // The inner block ends the stream's life, which writes out and closes the file before the
        // cache reads it.
        std::ofstream out(folder + "/Tinted.vyxfx");
        // TINT is declared nowhere in this text, so the fragment stage compiles only if the macro
        // passed to Acquire reaches it.
        out << "@common\nuniform mat4 WorldViewProjection;\n@technique Plain\n@pass P0\n@vertex\n"
               "layout(location = 0) in vec3 POSITION;\n"
               "void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }\n"
               "@fragment\nout vec4 c;\nvoid main() { c = vec4(TINT, 1.0); }\n";
    }
    Sys::FileHandler()->AddSearchPath(Vyx::OS::Utf8ToUtf16(folder).c_str());
    const ShaderMacro macros[1] = {{"TINT", "vec3(0.0, 1.0, 1.0)"}};
    ARenderEffect* tinted = Device().Caches().Effects().Acquire(u"Tinted", "Plain", macros, 1);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->GetPassCount(), 1);
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}),
         tinted->NewInstance());
    // The macro's vec3(0.0, 1.0, 1.0) comes out as 0, 255, 255, so the colour proves that its
    // value was used.
    EXPECT_TRUE(IsColour(At(4, 8), 0, 255, 255));
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, AcquireEffectLooksInTheFolderGivenAndStaysQuietWithTheWarningLogOff)
{
    const std::string folder = std::string(VYX_TEST_OUTPUT_DIR) + "/shaders";
    // An output stream does not create missing folders, so the folder has to exist before the file
    // is opened.
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder + "/Flat.vyxfx");
        out << "@common\nuniform mat4 WorldViewProjection;\n@technique Main\n@pass P0\n@vertex\n"
               "layout(location = 0) in vec3 POSITION;\n"
               "void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }\n"
               "@fragment\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.5, 0.0, 1.0); }\n";
    }
    ARenderEffect* flat =
        AcquireEffect(&Device(), u"Flat", nullptr, 0, nullptr, Vyx::OS::Utf8ToUtf16(folder).c_str());
    ASSERT_NE(flat, nullptr);
    // The helper must hand out the very object the cache holds under that name, not a second
    // effect.
    EXPECT_EQ(AcquireEffect(&Device(), Vyx::Objects::Intern(u"Stock_Solid")),
              Device().Caches().Effects().Find(Vyx::Objects::Intern(u"Stock_Solid")));

    ReportCapture capture;
    // The call returns the former setting, which is put back after the quiet request so that the
    // change does not leak into what follows.
    const bool log = Vyx::Objects::ObjModel::WarningLogEnabled(false);
    EXPECT_EQ(AcquireEffect(&Device(), u"Absent", nullptr, 0, nullptr, nullptr), nullptr);
    Vyx::Objects::ObjModel::WarningLogEnabled(log);
    EXPECT_TRUE(capture.reports.empty()) << capture.Joined();
    // With the log on again the same miss is reported.
    EXPECT_EQ(AcquireEffect(&Device(), u"Absent", nullptr, 0, nullptr, nullptr), nullptr);
    // The quiet miss must not count as already reported: the same name, asked for again with the
    // log on, gives exactly one report.
    EXPECT_EQ(capture.reports.size(), 1u);
}

} // namespace DeviceTests
