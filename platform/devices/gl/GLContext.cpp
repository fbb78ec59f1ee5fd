/*
 * Opens an EGL display, makes an OpenGL 4.5 core context on it and keeps the handles for later use
 * on the thread that made them. Create runs the whole sequence (display, API, config, context,
 * surface, make current) and stores the handles once the last step has worked, so a failed Create
 * leaves the object empty. MakeCurrent and Destroy then work from the stored handles. Both test
 * the context handle first and do nothing on an empty object.
 */
#include "platform/devices/gl/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstring>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace Vyx::Devices
{

namespace
{

// Matches whole words of a space-separated list. Looking for EGL_KHR_image in "EGL_KHR_image_base
// EGL_KHR_image", the first hit is followed by '_' and is passed over; the search goes on behind
// it to the second, which ends the string and counts.
bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

EGLDisplay OpenDisplay()
{
    // Without a display EGL answers with its client extensions, or with null where it cannot;
    // HasExtension takes null as an empty list. eglGetProcAddress may return a pointer even for a
    // function that is not supported, so the extension is tested as well.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay && HasExtension(clientExt, "EGL_MESA_platform_surfaceless"))
    {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
            return d;
    }
    if (getPlatformDisplay && HasExtension(clientExt, "EGL_EXT_platform_device"))
    {
        auto queryDevices =
            reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (queryDevices && queryDevices(8, devices, &count))
        {
            // The first device whose display initializes is taken; one that cannot be opened is
            // passed over.
            for (EGLint i = 0; i < count; ++i)
            {
                EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
                    return d;
            }
        }
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
        return d;
    return EGL_NO_DISPLAY;
}

} // namespace

GLContext::~GLContext()
{
    Destroy();
}

bool GLContext::Create(std::string& error)
{
    // A second Create replaces the context, so the old one is given back first.
    Destroy();
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        error = "no EGL display could be opened";
        return false;
    }
    // EGL starts a thread on OpenGL ES; eglCreateContext makes a context of the API bound here.
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        error = "EGL does not offer desktop OpenGL";
        eglTerminate(display);
        return false;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // configCount stays 0 when nothing matches, and the context is then asked for without a
    // config.
    eglChooseConfig(display, configAttribs, &config, 1, &configCount);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     4,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     5,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, configCount > 0 ? config : EGL_NO_CONFIG_KHR,
                                          EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT)
    {
        // eglGetError reports on the latest EGL call, so it is read before eglTerminate.
        error =
            "no OpenGL 4.5 core context could be created (EGL error " + std::to_string(eglGetError()) + ")";
        eglTerminate(display);
        return false;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    const char* displayExt = eglQueryString(display, EGL_EXTENSIONS);
    // Drawing goes to framebuffer objects, so a surface is needed just where EGL cannot make a
    // context current without one; 1 x 1 pixel is enough.
    if (!HasExtension(displayExt, "EGL_KHR_surfaceless_context") && configCount > 0)
    {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
    }
    if (!eglMakeCurrent(display, surface, surface, context))
    {
        error = "the OpenGL context could not be made current";
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    mDisplay = display;
    mContext = context;
    mSurface = surface;
    mOwner = std::this_thread::get_id();
    const GLubyte* renderer = glGetString(GL_RENDERER);
    mRenderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
    return true;
}

void GLContext::Destroy()
{
    if (!mContext)
        return;
    EGLDisplay display = static_cast<EGLDisplay>(mDisplay);
    // EGL keeps a destroyed context alive for as long as it is current, so it is unbound first.
    if (eglGetCurrentContext() == static_cast<EGLContext>(mContext))
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (mSurface)
        eglDestroySurface(display, static_cast<EGLSurface>(mSurface));
    eglDestroyContext(display, static_cast<EGLContext>(mContext));
    // The display is shared by every context of the process; it stays initialized.
    mContext = nullptr;
    mSurface = nullptr;
    mDisplay = nullptr;
}

bool GLContext::MakeCurrent()
{
    if (!mContext)
        return false;
    // The device asks for this ahead of its GL work, so the switch is skipped where it would
    // change nothing.
    if (eglGetCurrentContext() == static_cast<EGLContext>(mContext))
        return true;
    return eglMakeCurrent(static_cast<EGLDisplay>(mDisplay), static_cast<EGLSurface>(mSurface),
                          static_cast<EGLSurface>(mSurface), static_cast<EGLContext>(mContext)) == EGL_TRUE;
}

} // namespace Vyx::Devices
