// Watches the OpenGL debug output while device events and markers are issued. Collect appends
// application messages to gMessages, and GroupDepth asks the context how many groups are open. The
// fixture installs the callback only after the base SetUp, since it needs a current context. The
// define has to precede the GL header, which otherwise declares no function prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
namespace
{
std::vector<std::pair<GLenum, std::string>> gMessages;

void APIENTRY Collect(GLenum source, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* message,
                      const void*)
{
    // Messages from the driver itself are dropped, because the tests compare the list exactly.
    if (source == GL_DEBUG_SOURCE_APPLICATION)
        gMessages.emplace_back(type, std::string(message, length > 0 ? size_t(length) : 0));
}

GLint GroupDepth()
{
    GLint depth = -1;
    glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
    return depth;
}
} // namespace

// Reads the context's debug output: the device's calls made the context
// current on this thread, which owns it.
class GLDebugEventsTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        gMessages.clear();
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output runs Collect inside the GL call, so gMessages needs no lock and is
        // complete when a device call returns.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        glDebugMessageCallback(&Collect, nullptr);
        // Errors left by setup would otherwise surface in the tests' own glGetError checks.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }
    void TearDown() override
    {
        glDebugMessageCallback(nullptr, nullptr);
        glDisable(GL_DEBUG_OUTPUT);
    }
};

TEST_F(GLDebugEventsTest, EventsBecomeNestedDebugGroupsAndMarkersBecomeMessages)
{
    const GLint base = GroupDepth();
    Device().BeginEvent(u"Outer");
    EXPECT_EQ(GroupDepth(), base + 1);
    Device().SetMarker(u"Script: Render");
    Device().BeginEvent(u"Inner");
    EXPECT_EQ(GroupDepth(), base + 2);
    Device().EndEvent();
    Device().EndEvent();
    EXPECT_EQ(GroupDepth(), base);
    Device().EndEvent(); // nothing open: pops nothing of the context's own
    EXPECT_EQ(GroupDepth(), base);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // GL repeats a group's text when popping it, so Inner closes before Outer. The surplus
    // EndEvent adds no entry.
    const std::vector<std::pair<GLenum, std::string>> expected = {
        {GL_DEBUG_TYPE_PUSH_GROUP, "Outer"}, {GL_DEBUG_TYPE_MARKER, "Script: Render"},
        {GL_DEBUG_TYPE_PUSH_GROUP, "Inner"}, {GL_DEBUG_TYPE_POP_GROUP, "Inner"},
        {GL_DEBUG_TYPE_POP_GROUP, "Outer"},
    };
    EXPECT_EQ(gMessages, expected);
}

TEST_F(GLDebugEventsTest, LongTextsAndDeepNestingStayWithinTheContextsLimits)
{
    GLint longest = 0, deepest = 0;
    glGetIntegerv(GL_MAX_DEBUG_MESSAGE_LENGTH, &longest);
    glGetIntegerv(GL_MAX_DEBUG_GROUP_STACK_DEPTH, &deepest);
    ASSERT_GT(longest, 1);
    ASSERT_GT(deepest, 1);

    // The limit counts the terminating null: with 4096, a text of 4136 characters is cut to 4095.
    std::u16string text(size_t(longest) + 40, u'x');
    Device().SetMarker(text.c_str());
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].second.size(), size_t(longest) - 1);

    const GLint base = GroupDepth();
    ASSERT_EQ(base, 1) << "only the context's default group is open";
    // With a limit of 64, 74 events open only 63 groups above the default one, so 11 ends must pop
    // nothing.
    const int events = deepest + 10;
    for (int i = 0; i < events; ++i)
        Device().BeginEvent(u"Deep");
    EXPECT_EQ(GroupDepth(), deepest) << "as deep as the stack allows";
    for (int i = 0; i < events; ++i)
        Device().EndEvent();
    EXPECT_EQ(GroupDepth(), base);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "no stack overflow or underflow";
}
} // namespace DeviceTests
