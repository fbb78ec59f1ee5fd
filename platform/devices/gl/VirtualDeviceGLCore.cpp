/*
 * Implements the virtual device on an OpenGL core context. Calls that draw, copy or read back
 * first pass Ready, which checks the thread, makes the context current and deletes the names
 * queued for this device. GL objects are made on first use, kept in the GpuHandle of the object
 * they stand for, and filled again when its revision differs. A draw runs through BeginEffect
 * (programs), BeginPass (uniforms, textures, states) and then DrawMesh, DrawMeshIndirect or
 * Dispatch, which rely on the program BeginPass left in mProgram. Framebuffers are cached by their
 * attachments, uniform lookups by program and name.
 */
#include "platform/devices/gl/VirtualDeviceGLCore.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInputElements.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/gl/GLProgram.h"
#include "platform/devices/gl/GpuReleaseQueue.h"
#include "platform/devices/meshes/MultiDrawIndirectInventory.h"
#include "platform/devices/schemes/IBLInstance.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/model/AMemoryMonitor.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// Attribute locations by field usage: effects declare their inputs with these.
// The location a field is bound at: the table effects declare their inputs by.
int AttributeLocation(int usage, int index)
{
    return InputLocation(usage, index);
}

// An unknown code becomes GL_ONE. eBlendFactor and its inverse read the constant colour that
// ApplyStates sets with glBlendColor, and the Src1 factors read the fragment shader's second
// colour output.
GLenum BlendFactor(int b)
{
    switch (b)
    {
    case eBlendZero:
        return GL_ZERO;
    case eBlendOne:
        return GL_ONE;
    case eBlendSrcColor:
        return GL_SRC_COLOR;
    case eBlendInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case eBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case eBlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case eBlendDestAlpha:
        return GL_DST_ALPHA;
    case eBlendInvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case eBlendDestColor:
        return GL_DST_COLOR;
    case eBlendInvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case eBlendSrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    case eBlendFactor:
        return GL_CONSTANT_COLOR;
    case eBlendInvFactor:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    case eBlendSrc1Color:
        return GL_SRC1_COLOR;
    case eBlendInvSrc1Color:
        return GL_ONE_MINUS_SRC1_COLOR;
    case eBlendSrc1Alpha:
        return GL_SRC1_ALPHA;
    case eBlendInvSrc1Alpha:
        return GL_ONE_MINUS_SRC1_ALPHA;
    default:
        return GL_ONE;
    }
}

// An unknown code adds. GL_MIN and GL_MAX compare the unscaled colours: the blend factors have no
// effect with them.
GLenum BlendOp(int op)
{
    switch (op)
    {
    case eBlendOpSubtract:
        return GL_FUNC_SUBTRACT;
    case eBlendOpRevSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case eBlendOpMin:
        return GL_MIN;
    case eBlendOpMax:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// An unknown code lets everything pass, so a depth or stencil test with such a code behaves as if
// it were off.
GLenum CompareFunc(int c)
{
    switch (c)
    {
    case eCompareNever:
        return GL_NEVER;
    case eCompareLess:
        return GL_LESS;
    case eCompareEqual:
        return GL_EQUAL;
    case eCompareLessEqual:
        return GL_LEQUAL;
    case eCompareGreater:
        return GL_GREATER;
    case eCompareNotEqual:
        return GL_NOTEQUAL;
    case eCompareGreaterEqual:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// The Sat forms stop at the ends of the range, the plain ones wrap: an 8-bit value of 255 stays
// 255 with GL_INCR and becomes 0 with GL_INCR_WRAP. An unknown code keeps the value.
GLenum StencilOp(int op)
{
    switch (op)
    {
    case eStencilZero:
        return GL_ZERO;
    case eStencilReplace:
        return GL_REPLACE;
    case eStencilIncrSat:
        return GL_INCR;
    case eStencilDecrSat:
        return GL_DECR;
    case eStencilInvert:
        return GL_INVERT;
    case eStencilIncr:
        return GL_INCR_WRAP;
    case eStencilDecr:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// 0 means that the device has no storage for the format, and the callers refuse the target or
// texture on it. A format known here may still have no upload layout: EnsureTexture also asks
// UploadFormat, which covers fewer formats.
GLenum InternalFormat(Vyx::Objects::EFormat f)
{
    using namespace Vyx::Objects;
    switch (f)
    {
    // The byte orders share one storage format; the order matters where bytes are uploaded or read
    // back. CopyRegion compares these storage formats, so it copies between a B8G8R8A8 and an
    // R8G8B8A8 target.
    case EFORMAT_B8G8R8A8_UNORM:
    case EFORMAT_R8G8B8A8_UNORM:
    case EFORMAT_B8G8R8X8_UNORM:
        return GL_RGBA8;
    case EFORMAT_R8G8B8A8_UNORM_SRGB:
    case EFORMAT_B8G8R8A8_UNORM_SRGB:
        return GL_SRGB8_ALPHA8;
    // A core context has no alpha-only storage, so the coverage byte is kept in red; EnsureTexture
    // sets a swizzle that moves it back to alpha for sampling.
    case EFORMAT_R8_UNORM:
    case EFORMAT_A8_UNORM:
        return GL_R8;
    case EFORMAT_R8G8_UNORM:
        return GL_RG8;
    case EFORMAT_R16_FLOAT:
        return GL_R16F;
    case EFORMAT_R16G16_FLOAT:
        return GL_RG16F;
    case EFORMAT_R32_FLOAT:
        return GL_R32F;
    case EFORMAT_R32_UINT:
        return GL_R32UI;
    case EFORMAT_R32G32_FLOAT:
        return GL_RG32F;
    case EFORMAT_R16G16B16A16_FLOAT:
        return GL_RGBA16F;
    case EFORMAT_R32G32B32A32_FLOAT:
        return GL_RGBA32F;
    case EFORMAT_R10G10B10A2_UNORM:
        return GL_RGB10_A2;
    case EFORMAT_D24_UNORM_S8_UINT:
        return GL_DEPTH24_STENCIL8;
    case EFORMAT_D32_FLOAT_S8X24_UINT:
        return GL_DEPTH32F_STENCIL8;
    case EFORMAT_D32_FLOAT:
        return GL_DEPTH_COMPONENT32F;
    case EFORMAT_D16_UNORM:
        return GL_DEPTH_COMPONENT16;
    case EFORMAT_D24_UNORM_X8_UINT:
        return GL_DEPTH_COMPONENT24;
    default:
        return 0;
    }
}

// Decides how a depth target is attached and cleared: a combined format goes to the depth-stencil
// attachment point, the others to the depth point, where a stencil clear is left out.
bool HasStencil(Vyx::Objects::EFormat f)
{
    return f == Vyx::Objects::EFORMAT_D24_UNORM_S8_UINT || f == Vyx::Objects::EFORMAT_D32_FLOAT_S8X24_UINT;
}

// Forgets errors of earlier calls (a bounded loop: a lost context keeps answering).
void ClearGLErrors()
{
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

// Deletes one name on the context that is current, so it must run on the thread that owns the
// name's device. A kind without a case is ignored.
void ReleaseGL(int kind, unsigned name)
{
    switch (kind)
    {
    case GpuReleaseQueue::eBuffer:
        glDeleteBuffers(1, &name);
        break;
    case GpuReleaseQueue::eTexture:
        glDeleteTextures(1, &name);
        break;
    case GpuReleaseQueue::eProgram:
        DeleteGLProgram(name);
        break;
    case GpuReleaseQueue::eFramebuffer:
        glDeleteFramebuffers(1, &name);
        break;
    case GpuReleaseQueue::eQuery:
        glDeleteQueries(1, &name);
        break;
    case GpuReleaseQueue::eSampler:
        glDeleteSamplers(1, &name);
        break;
    default:
        break;
    }
}

// Textures released in the current drain, so that framebuffers naming them go too.
std::vector<unsigned>* gReleasedTextures = nullptr;

// Drain takes a plain function pointer with no room for a context argument, so the list of
// released textures reaches this function through a global, which DrainReleases sets for the
// length of one drain.
void ReleaseAndNote(int kind, unsigned name)
{
    if (kind == GpuReleaseQueue::eTexture && gReleasedTextures)
        gReleasedTextures->push_back(name);
    ReleaseGL(kind, name);
}

// Bytes of device memory one texel of a format takes (4 where the read-back
// table does not know the format, as for the packed depth formats).
int64_t TexelBytes(Vyx::Objects::EFormat format)
{
    // 32 bits of depth, 8 of stencil and 24 unused make 8 bytes, which the fallback of 4 would
    // halve.
    if (format == Vyx::Objects::EFORMAT_D32_FLOAT_S8X24_UINT)
        return 8;
    const int bytes = ATarget::BytesPerPixel(format);
    return bytes > 0 ? bytes : 4;
}

// Bytes of device memory a texture's levels take.
int64_t TextureBytes(const ASimpleTexture& texture, int faces, bool volume)
{
    const int64_t texel = texture.BytesPerPixel() > 0 ? texture.BytesPerPixel() : TexelBytes(texture.Format());
    int64_t total = 0;
    // Each level halves the sides but keeps at least 1 texel. A 4 x 2 texture with 3 levels has 8
    // + 2 + 1 = 11 texels, so 44 bytes at 4 bytes a texel, and 264 as a cube of 6 faces. The depth
    // is halved for volumes alone.
    for (int level = 0; level < texture.MipLevels(); ++level)
    {
        const int64_t w = std::max(1, texture.Width() >> level);
        const int64_t h = std::max(1, texture.Height() >> level);
        const int64_t d = volume ? std::max(1, texture.Depth() >> level) : 1;
        total += w * h * d * faces * texel;
    }
    return total;
}

// Brings a buffer's GL copy up to date and returns false when there is no GL name. The callers
// hold the buffer's lock around this call, so that data, size and revision belong together while
// they are read.
bool UploadBuffer(GpuHandle& h, uint64_t owner, uint64_t revision, const void* data, size_t bytes)
{
    // A name of another device means nothing in this context. It goes to its owner's queue, and a
    // new one is made here.
    if (h.name && h.owner != owner)
        h.Release();
    if (!h.name)
    {
        glCreateBuffers(1, &h.name);
        h.owner = owner;
        h.kind = GpuReleaseQueue::eBuffer;
        h.revision = 0;
    }
    if (h.revision != revision)
    {
        // Replaces the whole store instead of writing into it, so a buffer may grow or shrink
        // between revisions. The revision is noted afterwards, and the next call with the same one
        // uploads nothing.
        glNamedBufferData(h.name, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
        h.revision = revision;
        h.Holds(static_cast<int64_t>(bytes));
    }
    return h.name != 0;
}
} // namespace

VirtualDeviceGLCore::VirtualDeviceGLCore(int width, int height) : AVirtualDevice(width, height)
{
    mCaps.multiThreadedTraversal = true;
    mCaps.multisampledDepthTextures = true;
    mCaps.occlusionQueries = true;
    // Eight is also the length of the colour arrays in FramebufferFor and the number of blend
    // slots ApplyStates sets; a change here must be made there too.
    mCaps.simultaneousTargets = 8;
    mCaps.targetsDifferentFormat = true;
    // Matches the eight plane slots that BeginPass fills and the eight clip distances it switches
    // on.
    mCaps.clippingPlaneLimit = 8;
    // Holds because Start sets the clip origin to the upper left.
    mCaps.topOrigin = true;
    mCaps.textureOriginTop = true;
    mCaps.pixelCenter = 0.5f;
}

// Returns a started device, or null after reporting why. The sizes are tested before anything is
// built; a device whose Start fails is deleted, and its destructor skips the GL calls if no
// context came up.
VirtualDeviceGLCore* VirtualDeviceGLCore::Create(int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        const std::string asked =
            "VirtualDeviceGLCore::Create(" + std::to_string(width) + ", " + std::to_string(height) + ")";
        Sys::Error("The device's width and height must be positive (at least 1 pixel).", asked.c_str());
        return nullptr;
    }
    VirtualDeviceGLCore* device = new VirtualDeviceGLCore(width, height);
    if (!device)
        return nullptr;
    std::string error;
    if (!device->Start(error))
    {
        Sys::Error(("The OpenGL-core device cannot start: " + error).c_str(), "VirtualDeviceGLCore");
        delete device;
        return nullptr;
    }
    return device;
}

// The context must exist before the first GL call here, and the clip convention is set before the
// first target is drawn to. On false the caller deletes the device, so nothing is undone here.
bool VirtualDeviceGLCore::Start(std::string& error)
{
    if (!mContext.Create(error))
        return false;
    // Direct3D conventions: depth from 0 to 1, and window row 0 at the top, so that
    // read-backs and pixel rectangles have their origin at the top-left corner.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Cube maps are sampled across their face edges.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // A core context refuses to draw without a vertex array object. This one serves the whole life
    // of the device; BindMeshStreams describes its buffers and attributes anew for each mesh.
    glCreateVertexArrays(1, &mVao);
    glBindVertexArray(mVao);
    // Rows are packed without padding. With GL's default alignment of 4, a row of 3 one-byte
    // texels would take 4 bytes, and the rows after it would be shifted.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDisable(GL_FRAMEBUFFER_SRGB);
    // Makes the first targets and their framebuffer at once, so that a driver that cannot provide
    // them fails the start and not the first draw.
    if (!EnsureTarget(mTarget0) || !EnsureTarget(mDepth0) || !BindDrawFramebuffer())
    {
        error = "the render targets cannot be made";
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Known only now: the constructor fills in the other limits without a context, but this one
    // has to be asked of the driver.
    mCaps.maxTextureSize = maxSize;
    ReportDeviceMemoryLimit();
    // Asks the cache for this effect while the context is current. The result is not looked at, so
    // a failure here does not stop the device.
    Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid"));
    return true;
}

void VirtualDeviceGLCore::ReportDeviceMemoryLimit()
{
    // The driver's own figure where it gives one; otherwise the machine's
    // memory, which a software rasterizer or shared graphics memory draws on.
    constexpr GLenum kTotalAvailableMemoryNVX = 0x9048; // kibibytes
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // A core context lists its extensions one by one; the single long string of older contexts is
    // an error there.
    for (GLint i = 0; i < extensions; ++i)
    {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, "GL_NVX_gpu_memory_info") == 0)
        {
            GLint kib = 0;
            glGetIntegerv(kTotalAvailableMemoryNVX, &kib);
            if (kib > 0)
            {
                // Widened before the product: 8388608 KiB times 1024 is 8589934592 bytes, which
                // does not fit 32 bits.
                Vyx::Objects::ObjModel::mMemoryMonitor->DeviceMemoryLimit(int64_t(kib) * 1024);
                return;
            }
        }
    }
    // sysconf gives -1 for a value it does not know, and no limit is reported then. With both
    // known, 4194304 pages of 4096 bytes give 17179869184 bytes.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        Vyx::Objects::ObjModel::mMemoryMonitor->DeviceMemoryLimit(int64_t(pages) * int64_t(page));
}

VirtualDeviceGLCore::~VirtualDeviceGLCore()
{
    // GL calls are possible on the owning thread alone. A device deleted elsewhere skips them and
    // leaves its objects to the end of the context.
    if (mContext.IsValid() && mContext.IsOwningThread() && mContext.MakeCurrent())
    {
        // Comes before the loop, since draining also removes cached framebuffers that name
        // released textures; the loop then deletes those that are left.
        DrainReleases();
        for (Framebuffer& f : mFramebuffers)
            glDeleteFramebuffers(1, &f.name);
        if (mVao)
            glDeleteVertexArrays(1, &mVao);
        if (mIndirectBuffer)
            glDeleteBuffers(1, &mIndirectBuffer);
    }
    // Outside the test above, so that the memory monitor's count is balanced even when no GL call
    // could be made.
    CountIndirectBytes(0);
    // GL objects still named by device objects die with the context.
    mContext.Destroy();
    // Comes last: names queued up to the end of the context are dropped too, as no later drain
    // would ask for this device's names.
    GpuReleaseQueue::Forget(DeviceID());
}

// The indirect buffer belongs to the device and has no GpuHandle, so its bytes are counted here,
// by the difference to the last size. 0 gives the whole count back, as the destructor does.
void VirtualDeviceGLCore::CountIndirectBytes(int64_t bytes)
{
    Vyx::Objects::AMemoryMonitor& monitor = *Vyx::Objects::ObjModel::mMemoryMonitor;
    if (bytes > mIndirectBytes)
        monitor.DeviceMemoryAllocated(bytes - mIndirectBytes);
    else
        monitor.DeviceMemoryFreed(mIndirectBytes - bytes);
    mIndirectBytes = bytes;
}

Vyx::Objects::UString* VirtualDeviceGLCore::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"VirtualDeviceGLCore");
    return id;
}

Vyx::Objects::UString* VirtualDeviceGLCore::ClassName()
{
    return InterfaceID();
}

void* VirtualDeviceGLCore::GetInterface(Vyx::Objects::UString* id)
{
    // Compares pointers, not text, so the caller must pass an interned string; other ids go on to
    // the base class.
    if (id == InterfaceID())
        return this;
    return AVirtualDevice::GetInterface(id);
}

Vyx::Objects::UString* VirtualDeviceGLCore::Name()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"OpenGL");
    return n;
}

// The gate in front of the device's GL work: false means that the caller must not touch GL. The
// thread is tested before the context is made current, so a foreign thread does not try to take
// the context over. The complaint about a wrong thread is made once per device, as a draw loop
// would repeat it without end.
bool VirtualDeviceGLCore::Ready()
{
    if (!mContext.IsValid())
        return false;
    if (!mContext.IsOwningThread())
    {
        if (!mWarnedThread)
        {
            mWarnedThread = true;
            Sys::Error("The OpenGL-core device was asked to draw off the thread that owns its context.",
                       "VirtualDeviceGLCore");
        }
        return false;
    }
    if (!mContext.MakeCurrent())
        return false;
    // Names released since the last call are deleted here, so a released object lives on until the
    // device is next used.
    DrainReleases();
    return true;
}

void VirtualDeviceGLCore::DrainReleases()
{
    // The list is local and the global points to it during the drain alone, so ReleaseAndNote has
    // nowhere to write once this drain is over.
    std::vector<unsigned> released;
    gReleasedTextures = &released;
    GpuReleaseQueue::Drain(DeviceID(), &ReleaseAndNote);
    gReleasedTextures = nullptr;
    if (released.empty())
        return;
    // GL hands out freed names again. A cached framebuffer that names a deleted texture could
    // later match a new texture of the same name and be bound without its image, so it is deleted
    // together with the texture.
    for (size_t i = 0; i < mFramebuffers.size();)
    {
        bool stale = false;
        for (unsigned t : released)
        {
            stale = stale || mFramebuffers[i].depth == t;
            // An empty colour slot holds 0 and is no match.
            for (unsigned c : mFramebuffers[i].colours)
                stale = stale || (c && c == t);
        }
        if (stale)
        {
            // The last entry takes the place of the stale one and i stays, so that it is tested
            // too. If the deleted framebuffer was bound, GL falls back to 0, and
            // BindDrawFramebuffer binds a valid one before the next draw or clear.
            glDeleteFramebuffers(1, &mFramebuffers[i].name);
            mFramebuffers[i] = mFramebuffers.back();
            mFramebuffers.pop_back();
        }
        else
            ++i;
    }
}

// Makes sure that a target has storage on this device. A null target counts as ready, since an
// unused slot or a missing depth buffer is no error; false means that the target cannot be drawn
// to and has been reported or has no usable texture.
bool VirtualDeviceGLCore::EnsureTarget(ATarget* target)
{
    if (!target)
        return true;
    // A target that is a view of a texture has no GL object of its own: the name is in the
    // texture's handle, and FramebufferFor and TargetImage look for it there.
    if (ASimpleTexture* texture = target->SourceTexture())
    {
        if (!InternalFormat(texture->Format()))
        {
            Sys::Error("The OpenGL-core device cannot render into this target format.", "VirtualDeviceGLCore");
            return false;
        }
        return EnsureTexture(texture) != 0;
    }
    GpuHandle& h = target->Gpu();
    if (h.name && h.owner == DeviceID())
        return true;
    // The name was made by another device, since the test above has dealt with this one's own.
    if (h.name)
        h.Release();
    const GLenum internal = InternalFormat(target->Format());
    if (!internal || !target->IsValid())
    {
        Sys::Error("The OpenGL-core device cannot render into this target format.", "VirtualDeviceGLCore");
        return false;
    }
    if (target->SampleCount() > 1)
    {
        GLint maxSamples = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // GL refuses storage with more samples than it supports, so a request for 16 on a driver
        // with 8 gets 8.
        const GLsizei samples = target->SampleCount() < maxSamples ? target->SampleCount() : maxSamples;
        glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &h.name);
        glTextureStorage2DMultisample(h.name, samples, internal, target->Width(), target->Height(), GL_TRUE);
    }
    else
    {
        glCreateTextures(GL_TEXTURE_2D, 1, &h.name);
        glTextureStorage2D(h.name, 1, internal, target->Width(), target->Height());
        glTextureParameteri(h.name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(h.name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    h.owner = DeviceID();
    h.kind = GpuReleaseQueue::eTexture;
    // The width is widened to 64 bits before the product. A target of 800 x 600 with 4-byte texels
    // and 4 samples counts 7680000 bytes.
    h.Holds(int64_t(target->Width()) * target->Height() * TexelBytes(target->Format()) *
            (target->SampleCount() > 1 ? target->SampleCount() : 1));
    return true;
}

// Describes the wanted attachments in a key, returns the cached framebuffer with the same key and
// builds one if there is none. 0 means failure. The targets get their storage first, because the
// key is made of their GL names.
unsigned VirtualDeviceGLCore::FramebufferFor(ATarget* const* colours, int count, ATarget* depth)
{
    Framebuffer want;
    // A texture target attaches one level and, for cubes and volumes, one layer.
    auto attachment = [](ATarget* t, int& level, int& layer)
    {
        ASimpleTexture* texture = t->SourceTexture();
        // Layer -1 stands for a plain 2D image. A target without a texture behind it has one
        // level, so its level is 0.
        level = texture ? t->Level() : 0;
        layer = texture && texture->RasterKind() != eRasterKind2D ? t->Layer() : -1;
        return texture ? texture->Gpu().name : t->Gpu().name;
    };
    for (int i = 0; i < count && i < 8; ++i)
    {
        // An empty slot keeps its place with the name 0, so the targets after it are not moved up.
        if (colours[i] && !EnsureTarget(colours[i]))
            return 0;
        want.colours[i] = colours[i] ? attachment(colours[i], want.levels[i], want.layers[i]) : 0;
    }
    if (depth && !EnsureTarget(depth))
        return 0;
    want.depth = depth ? attachment(depth, want.depthLevel, want.depthLayer) : 0;
    for (const Framebuffer& f : mFramebuffers)
        if (std::memcmp(f.colours, want.colours, sizeof(want.colours)) == 0 &&
            std::memcmp(f.levels, want.levels, sizeof(want.levels)) == 0 &&
            std::memcmp(f.layers, want.layers, sizeof(want.layers)) == 0 && f.depth == want.depth &&
            f.depthLevel == want.depthLevel && f.depthLayer == want.depthLayer)
            return f.name;
    auto attach = [](unsigned fbo, GLenum point, unsigned name, int level, int layer)
    {
        // Without a layer, a cube or volume would be attached as a whole, and the drawing would
        // not be limited to the face or slice the target stands for.
        if (layer >= 0)
            glNamedFramebufferTextureLayer(fbo, point, name, level, layer);
        else
            glNamedFramebufferTexture(fbo, point, name, level);
    };
    glCreateFramebuffers(1, &want.name);
    // Slot i goes to shader output i, gaps included: with targets in slots 0 and 2 the list begins
    // with attachment 0, none, attachment 2. With a depth target alone it is none throughout,
    // which is what a depth-only pass needs.
    GLenum draw[8];
    for (int i = 0; i < 8; ++i)
    {
        draw[i] = want.colours[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (want.colours[i])
            attach(want.name, GL_COLOR_ATTACHMENT0 + i, want.colours[i], want.levels[i], want.layers[i]);
    }
    glNamedFramebufferDrawBuffers(want.name, 8, draw);
    // The attachment point has to suit the format: GL does not accept a depth-only texture as
    // depth-stencil, and a combined one at the depth point would leave the stencil test without a
    // buffer.
    if (want.depth)
        attach(want.name, HasStencil(depth->Format()) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
               want.depth, want.depthLevel, want.depthLayer);
    // An incomplete framebuffer is not cached, so the next call with these targets tries again and
    // reports again.
    if (glCheckNamedFramebufferStatus(want.name, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        glDeleteFramebuffers(1, &want.name);
        Sys::Error("The bound targets do not make a complete framebuffer.", "VirtualDeviceGLCore");
        return 0;
    }
    try
    {
        mFramebuffers.push_back(want);
    }
    catch (...)
    {
        // Out of memory: the framebuffer is not cached and is given back; the caller hears 0 and binds
        // nothing.
        glDeleteFramebuffers(1, &want.name);
        return 0;
    }
    return want.name;
}

// Called again before draws and clears and not just when targets change, because a drain in
// between may have deleted the framebuffer that was bound.
bool VirtualDeviceGLCore::BindDrawFramebuffer()
{
    const unsigned fbo = FramebufferFor(mBound, mBoundCount, mBoundDepth);
    if (!fbo)
        return false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    return true;
}

bool VirtualDeviceGLCore::BindTargets(int count, ATarget* const* targets, ATarget* depthStencil)
{
    // What draws wrote into the buffers bound with the old targets.
    if (!mTargetStorage.empty() && Ready())
    {
        // Shader writes to storage buffers are not ordered with later reads by themselves; without
        // the barrier the read-back below could fetch the bytes from before the draws.
        glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        ReadBackStorage(mTargetStorage);
    }
    if (!AVirtualDevice::BindTargets(count, targets, depthStencil))
        return false;
    if (!Ready())
        return false;
    // Binding at once shows an unusable set of targets here, to the caller who chose it, and not
    // at the first draw.
    if (!BindDrawFramebuffer())
        return false;
    // What is drawn into a texture target now lives on the device.
    for (int i = 0; i < count && i < 8 && targets; ++i)
        if (targets[i] && targets[i]->SourceTexture())
            targets[i]->SourceTexture()->MarkDeviceWritten(targets[i]->Level());
    if (depthStencil && depthStencil->SourceTexture())
        depthStencil->SourceTexture()->MarkDeviceWritten(depthStencil->Level());
    return true;
}

// Writes the complete state from the device's records and compares with nothing, so it does not
// matter what clears, copies or an earlier pass left behind. BeginPass calls it last; a state
// changed after that takes effect with the next pass.
void VirtualDeviceGLCore::ApplyStates()
{
    for (GLuint i = 0; i < 8; ++i)
    {
        const ABlendState::Target& t = mBlend.targets[i];
        if (t.enable)
            glEnablei(GL_BLEND, i);
        else
            glDisablei(GL_BLEND, i);
        // Colour and alpha have factors and operations of their own, and so has each of the eight
        // targets.
        glBlendFuncSeparatei(i, BlendFactor(t.source), BlendFactor(t.destination), BlendFactor(t.alphaSource),
                             BlendFactor(t.alphaDestination));
        glBlendEquationSeparatei(i, BlendOp(t.operation), BlendOp(t.alphaOperation));
        // The mask bits are 1 red, 2 green, 4 blue and 8 alpha: a mask of 7 writes the colour and
        // keeps the target's alpha.
        glColorMaski(i, (t.writeMask & 1) != 0, (t.writeMask & 2) != 0, (t.writeMask & 4) != 0,
                     (t.writeMask & 8) != 0);
    }
    glBlendColor(mBlend.factor[0], mBlend.factor[1], mBlend.factor[2], mBlend.factor[3]);
    if (mBlend.alphaToCoverage)
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glSampleMaski(0, mBlend.sampleMask);
    // The two are opposites: GL clips at the near and far planes unless depth clamping is on, so
    // switching the clipping off means switching the clamp on.
    if (mRaster.depthClipEnable)
        glDisable(GL_DEPTH_CLAMP);
    else
        glEnable(GL_DEPTH_CLAMP);
    // Multisampled targets always rasterize every sample (as Direct3D does for
    // triangles); the multisample flag only chooses how lines are drawn there.
    glEnable(GL_MULTISAMPLE);
    // Set in both directions on each pass, so that a pass that writes linear values does not
    // inherit the encoding of the pass before.
    if (mSRGBWrite)
        glEnable(GL_FRAMEBUFFER_SRGB);
    else
        glDisable(GL_FRAMEBUFFER_SRGB);
    // GL refuses a point size of 0 or less and would keep the size set earlier, so such a value
    // becomes 1.
    glPointSize(mRaster.pointSize > 0.0f ? mRaster.pointSize : 1.0f);
    if (mDepth.depthEnable)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // Has an effect with the depth test on alone: GL writes no depth while the test is disabled,
    // whatever the mask says.
    glDepthMask(mDepth.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(mDepth.depthFunction));
    if (mDepth.stencilEnable)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    // The front and back faces have functions and operations of their own but share the reference
    // value and the two masks.
    glStencilFuncSeparate(GL_FRONT, CompareFunc(mDepth.front.func), mDepth.reference, mDepth.readMask);
    glStencilFuncSeparate(GL_BACK, CompareFunc(mDepth.back.func), mDepth.reference, mDepth.readMask);
    glStencilOpSeparate(GL_FRONT, StencilOp(mDepth.front.fail), StencilOp(mDepth.front.depthFail),
                        StencilOp(mDepth.front.pass));
    glStencilOpSeparate(GL_BACK, StencilOp(mDepth.back.fail), StencilOp(mDepth.back.depthFail),
                        StencilOp(mDepth.back.pass));
    glStencilMask(mDepth.writeMask);
    if (mRaster.cullMode == eCullNone)
        glDisable(GL_CULL_FACE);
    else
    {
        glEnable(GL_CULL_FACE);
        glCullFace(mRaster.cullMode == eCullFront ? GL_FRONT : GL_BACK);
    }
    // Windings are stated for images with their origin at the top, as drawn here.
    glFrontFace(Sys::FrontIsCounterClockwise() ? GL_CCW : GL_CW);
    // A core context takes the polygon mode for both faces together and refuses a single face.
    glPolygonMode(GL_FRONT_AND_BACK, mRaster.fillMode == eFillWireframe ? GL_LINE : GL_FILL);
    if (mRaster.depthBias != 0.0f || mRaster.slopeScaledDepthBias != 0.0f)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // GL takes the slope factor first and the constant bias second. The offset is enabled for
        // filled polygons, so wireframe lines are drawn without it.
        glPolygonOffset(mRaster.slopeScaledDepthBias, mRaster.depthBias);
    }
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    // Rectangles are given in pixels as floats, often scaled from another
    // target's size (10.99999 for 11): each edge goes to the nearest pixel
    // edge, so that no row or column is lost to the rounding. Empty or
    // inverted rectangles draw nothing rather than being refused by GL.
    auto edge = [](float at) { return static_cast<GLint>(std::lround(at)); };
    // The size comes from the rounded edges and not from a rounded width: areas from 0 to 10.5 and
    // from 10.5 to 21 meet at pixel 11 and get widths of 11 and 10, with no gap or overlap. The
    // records hold left, top, right and bottom.
    auto extent = [&](float from, float to) { return static_cast<GLsizei>(std::max(edge(to) - edge(from), 0)); };
    glViewport(edge(mViewport[0]), edge(mViewport[1]), extent(mViewport[0], mViewport[2]),
               extent(mViewport[1], mViewport[3]));
    if (mRaster.scissorEnable)
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(edge(mScissor[0]), edge(mScissor[1]), extent(mScissor[0], mScissor[2]),
                  extent(mScissor[1], mScissor[3]));
    }
    else
        glDisable(GL_SCISSOR_TEST);
}

void VirtualDeviceGLCore::Clear(unsigned flags, const float rgba[4], float depth, int stencil)
{
    int w, h;
    BoundSize(w, h);
    // BoundSize gives the size of the bound targets, so this clears their whole area through the
    // same path as a region.
    ClearRegion(0, 0, w, h, flags, rgba, depth, stencil);
}

// Clears a rectangle of the bound targets directly, without the states of ApplyStates. The
// rectangle includes x0 and y0 and ends before x1 and y1; its corners may come in either order,
// and an empty one clears nothing.
void VirtualDeviceGLCore::ClearRegion(int x0, int y0, int x1, int y1, unsigned flags, const float rgba[4],
                                      float depth, int stencil)
{
    if (!Ready() || !BindDrawFramebuffer())
        return;
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    // Clears ignore the blend, write-mask and depth states; they are applied again at the next draw.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    // glClearBuffer obeys the colour, depth and stencil write masks as well as the scissor. A mask
    // left by the last pass would otherwise hold back part of the clear.
    for (GLuint i = 0; i < 8; ++i)
        glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    static const float kZero[4] = {0, 0, 0, 0};
    // A null colour clears to zero in all four channels.
    const float* c = rgba ? rgba : kZero;
    if (flags & eClearColor)
    {
        for (int i = 0; i < mBoundCount; ++i)
        {
            if (!mBound[i])
                continue;
            // An integer target needs the unsigned form of the clear; GL leaves the result of the
            // float form undefined there. The fraction is cut off: 3.7 clears to 3.
            if (mBound[i]->Format() == Vyx::Objects::EFORMAT_R32_UINT)
            {
                const GLuint v[4] = {static_cast<GLuint>(c[0]), static_cast<GLuint>(c[1]),
                                     static_cast<GLuint>(c[2]), static_cast<GLuint>(c[3])};
                glClearBufferuiv(GL_COLOR, i, v);
            }
            else
                glClearBufferfv(GL_COLOR, i, c);
        }
    }
    if (mBoundDepth)
    {
        const bool stencilFormat = HasStencil(mBoundDepth->Format());
        // Clears both parts of a combined buffer in one call. In the other cases each part is
        // cleared on its own, and a stencil flag is ignored for a format without stencil.
        if ((flags & eClearDepth) && (flags & eClearStencil) && stencilFormat)
            glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencil);
        else
        {
            if (flags & eClearDepth)
                glClearBufferfv(GL_DEPTH, 0, &depth);
            if ((flags & eClearStencil) && stencilFormat)
            {
                const GLint s = stencil;
                glClearBufferiv(GL_STENCIL, 0, &s);
            }
        }
    }
    // Leaves the scissor off and the write masks open, which ApplyStates replaces at the next
    // pass.
    glDisable(GL_SCISSOR_TEST);
}

// The mode makes no difference: the commands are handed to the driver, and the call does not wait
// for them to finish.
void VirtualDeviceGLCore::Submit(ESubmitMode)
{
    if (Ready())
        glFlush();
}

void VirtualDeviceGLCore::EndFrame()
{
    // The frame's commands are sent off before the base class does its own work at the end of the
    // frame.
    if (Ready())
        glFlush();
    AVirtualDevice::EndFrame();
}

// Makes the programs of the effect's active technique for this device, one per pass and in pass
// order, as BeginPass picks them by pass number. It is all or nothing: after a failure the list is
// empty and the failure is kept with its message.
bool VirtualDeviceGLCore::CompilePrograms(ARenderEffect& effect, std::string& error)
{
    ARenderEffect::DevicePrograms& programs = effect.ProgramsFor(DeviceID());
    // A failed effect is not compiled again. Without the flag a broken effect would run the GLSL
    // compiler at each of its draws.
    if (programs.failed)
    {
        error = programs.error;
        return false;
    }
    const EffectFileTechnique* technique = effect.ActiveTechnique();
    if (!technique)
    {
        error = "no technique";
        return false;
    }
    // A full list means that the work is done. It cannot stop half way, because a pass that fails
    // empties it.
    if (programs.programs.size() == technique->passes.size())
        return true;
    // Programs of an earlier list with another number of passes go to the release queue and are
    // deleted at a later Ready.
    for (GpuHandle& h : programs.programs)
        h.Release();
    programs.programs.clear();
    for (const EffectFilePass& pass : technique->passes)
    {
        GpuHandle h;
        h.name = CompileGLProgram(effect.Source(), pass, effect.Macros(), error);
        if (!h.name)
        {
            // The passes that did compile are of no use without the failed one, so their programs
            // are given back.
            for (GpuHandle& made : programs.programs)
                made.Release();
            programs.programs.clear();
            programs.failed = true;
            programs.error = "pass '" + pass.name + "': " + error;
            error = programs.error;
            return false;
        }
        // The owner must be set for a later Release to work: a handle with owner 0 is cleared
        // without its name being queued.
        h.owner = DeviceID();
        h.kind = GpuReleaseQueue::eProgram;
        programs.programs.push_back(h);
    }
    return true;
}

// True does not prove that the programs exist: off the owning thread nothing has been compiled,
// and a mistake in the effect then shows in BeginEffect.
bool VirtualDeviceGLCore::PrepareEffect(ARenderEffect& effect, std::string& error)
{
    // Off the owning thread the programs are made at the effect's first draw.
    if (!mContext.IsOwningThread())
        return true;
    if (!Ready())
    {
        error = "the OpenGL context is not available";
        return false;
    }
    return CompilePrograms(effect, error);
}

// 0 tells the caller that there is nothing to draw, because there is no effect, no usable context,
// or a program that failed. The programs are made here at the latest.
int VirtualDeviceGLCore::BeginEffect(ADrawContext& context, const EffectInstance& instance)
{
    if (!instance.Effect() || !Ready())
        return 0;
    // A specializing effect draws through the variant of its instance's key.
    const EffectInstance* drawn = ResolveInstance(context, instance);
    ARenderEffect* effect = drawn ? drawn->Effect() : nullptr;
    if (!effect)
        return 0;
    std::string error;
    ARenderEffect::DevicePrograms& programs = effect->ProgramsFor(DeviceID());
    // Read before CompilePrograms, which sets the flag itself. This way the first failure is
    // reported and the later draws of the same effect stay quiet.
    const bool failedBefore = programs.failed;
    if (!CompilePrograms(*effect, error))
    {
        if (!failedBefore)
        {
            const std::string name =
                effect->Name() ? Vyx::OS::Utf16ToUtf8(effect->Name()->Text()) : "(unnamed)";
            Sys::Error(("Effect '" + name + "' could not be compiled: " + error).c_str(),
                       "VirtualDeviceGLCore");
        }
        return 0;
    }
    // Hands over both the instance asked for and the one resolved from it, as the two can differ.
    return BeginEffectWith(context, instance, *drawn);
}

// Looks a uniform up once per program and remembers the answer, -1 for a missing one included,
// since BeginPass asks for a long list of names that an effect may not have. The key holds the
// address of the name and not its text, so it works for interned strings.
int VirtualDeviceGLCore::UniformLocation(unsigned program, Vyx::Objects::UString* name)
{
    const auto key = std::make_pair(program, static_cast<const void*>(name));
    auto it = mUniforms.find(key);
    if (it != mUniforms.end())
        return it->second;
    const int location = glGetUniformLocation(program, Vyx::OS::Utf16ToUtf8(name->Text()).c_str());
    try
    {
        mUniforms[key] = location;
    }
    catch (...)
    {
        // Out of memory: the location is returned uncached and is looked up again next time.
    }
    return location;
}

// Makes a pass ready to draw or dispatch: program, storage buffers, context values, parameters,
// textures and states, in this order. False means that the pass must not be drawn. A uniform the
// program lacks is skipped, so an effect declares just what it uses.
bool VirtualDeviceGLCore::BeginPass(ADrawContext& context, const EffectInstance& instance, int pass)
{
    if (!AVirtualDevice::BeginPass(context, instance, pass) || !Ready())
        return false;
    ARenderEffect::DevicePrograms& programs = ActiveEffect()->ProgramsFor(DeviceID());
    // The base class has accepted the pass number, but the program list is separate and may be
    // shorter.
    if (pass >= static_cast<int>(programs.programs.size()))
        return false;
    const unsigned program = programs.programs[static_cast<size_t>(pass)].name;
    glUseProgram(program);
    mProgram = program;
    const EffectFileTechnique* technique = ActiveEffect()->ActiveTechnique();
    // Decides which calls the pass accepts: Dispatch refuses without this flag, and
    // BindMeshStreams refuses with it.
    mComputeProgram = technique && pass < static_cast<int>(technique->passes.size()) &&
                      technique->passes[static_cast<size_t>(pass)].IsCompute();
    // The buffers noted for the previous pass are forgotten here; BindStorageBlock notes this
    // pass's anew.
    mPassStorage.clear();
    if (!BindTargetStorage())
        return false;

    static Vyx::Objects::UString* const kWVP = Vyx::Objects::Intern(u"WorldViewProjection");
    static Vyx::Objects::UString* const kWorld = Vyx::Objects::Intern(u"World");
    static Vyx::Objects::UString* const kView = Vyx::Objects::Intern(u"View");
    static Vyx::Objects::UString* const kProj = Vyx::Objects::Intern(u"Projection");
    static Vyx::Objects::UString* const kViewProj = Vyx::Objects::Intern(u"ViewProjection");
    static Vyx::Objects::UString* const kDrawOrderZ = Vyx::Objects::Intern(u"DrawOrderZ");
    static Vyx::Objects::UString* const kDepthPriority = Vyx::Objects::Intern(u"DepthPriority");
    static Vyx::Objects::UString* const kLineWeight = Vyx::Objects::Intern(u"LineWeight");
    static Vyx::Objects::UString* const kViewportSize = Vyx::Objects::Intern(u"ViewportSize");
    static Vyx::Objects::UString* const kViewPosition = Vyx::Objects::Intern(u"ViewPosition");
    static Vyx::Objects::UString* const kClipPlanes = Vyx::Objects::Intern(u"ClippingPlanes");
    static Vyx::Objects::UString* const kClipCount = Vyx::Objects::Intern(u"ClippingPlaneCount");
    static Vyx::Objects::UString* const kAlphaFunction = Vyx::Objects::Intern(u"AlphaTestFunction");
    static Vyx::Objects::UString* const kAlphaReference = Vyx::Objects::Intern(u"AlphaTestReference");
    // A core context has no alpha test of its own, so the effect does it in its shader. When the
    // test is off the function sent is eCompareAlways, and the shader needs no separate switch.
    if (int loc = UniformLocation(program, kAlphaFunction); loc >= 0)
        glProgramUniform1i(program, loc, mAlphaTest ? mAlphaFunction : eCompareAlways);
    if (int loc = UniformLocation(program, kAlphaReference); loc >= 0)
        glProgramUniform1f(program, loc, mAlphaReference);

    // Matrices go up row after row; GLSL sees their transpose, so "M * v" there is
    // the row-vector product v M.
    auto matrix = [&](Vyx::Objects::UString* name, const Vyx::Objects::ADevMatrix& m)
    {
        const int loc = UniformLocation(program, name);
        if (loc >= 0)
            glProgramUniformMatrix4fv(program, loc, 1, GL_FALSE, m.Data());
    };
    // In the row-vector order used here the world matrix comes first: v World ViewProj.
    const Vyx::Objects::ADevMatrix wvp =
        Vyx::Objects::ADevMatrix::Multiply(context.World(), context.ViewProjMatrix());
    matrix(kWVP, wvp);
    matrix(kWorld, context.World());
    matrix(kView, context.View());
    matrix(kProj, context.Projection());
    matrix(kViewProj, context.ViewProjMatrix());
    if (int loc = UniformLocation(program, kDrawOrderZ); loc >= 0)
        glProgramUniform1f(program, loc, context.DrawOrderZ());
    if (int loc = UniformLocation(program, kDepthPriority); loc >= 0)
        glProgramUniform1f(program, loc, context.DepthPriority());
    if (int loc = UniformLocation(program, kLineWeight); loc >= 0)
        glProgramUniform1f(program, loc, context.LineWeight());
    if (int loc = UniformLocation(program, kViewPosition); loc >= 0)
    {
        const vec3<float> eye = context.ViewPosition();
        glProgramUniform3f(program, loc, eye.x, eye.y, eye.z);
    }
    // The enabled clipping planes of the context, for effects that clip; distances are
    // written by the effect for all eight planes, so all eight are switched on then.
    int clipCount = 0;
    // An effect that clips is recognized by its plane count uniform. Enabled planes are packed to
    // the front: with planes 0 and 2 on and plane 1 off, they fill slots 0 and 1 and the count is
    // 2. The slots behind them stay zero, and planes beyond eight are left out.
    if (int countLoc = UniformLocation(program, kClipCount); countLoc >= 0)
    {
        float planes[4 * 8] = {};
        if (Vyx::Objects::APlaneSetBase* set = context.ClippingPlanes())
            for (int i = 0; i < set->Count() && clipCount < 8; ++i)
                if (set->IsEnabled(i) && ((context.ClippingPlaneMask() >> i) & 1u))
                {
                    const vec4<double> c = set->PlaneCoefficients(i);
                    planes[clipCount * 4 + 0] = static_cast<float>(c.x);
                    planes[clipCount * 4 + 1] = static_cast<float>(c.y);
                    planes[clipCount * 4 + 2] = static_cast<float>(c.z);
                    planes[clipCount * 4 + 3] = static_cast<float>(c.w);
                    ++clipCount;
                }
        glProgramUniform1i(program, countLoc, clipCount);
        if (int loc = UniformLocation(program, kClipPlanes); loc >= 0)
            glProgramUniform4fv(program, loc, 8, planes);
        // Switched per program, because GL leaves the result undefined when a clip distance is
        // enabled and the vertex stage does not write it; the other branch turns all eight off for
        // such effects.
        for (GLenum i = 0; i < 8; ++i)
            glEnable(GL_CLIP_DISTANCE0 + i);
    }
    else
        for (GLenum i = 0; i < 8; ++i)
            glDisable(GL_CLIP_DISTANCE0 + i);
    static Vyx::Objects::UString* const kExtraColor = Vyx::Objects::Intern(u"ExtraColorAndAlpha");
    if (int loc = UniformLocation(program, kExtraColor); loc >= 0)
    {
        const vec4<float> extra = context.ExtraColorAndAlpha();
        glProgramUniform4f(program, loc, extra.x, extra.y, extra.z, extra.w);
    }
    // Width and height from the float edges as they were set, without the rounding that
    // ApplyStates applies for GL.
    if (int loc = UniformLocation(program, kViewportSize); loc >= 0)
        glProgramUniform2f(program, loc, mViewport[2] - mViewport[0], mViewport[3] - mViewport[1]);

    // The active instance comes first, since it may be a variant chosen for this draw; the
    // caller's instance stands in when there is none.
    const AParameterSet& values = ActiveInstance() ? ActiveInstance()->Parameters() : instance.Parameters();
    const ARenderEffect* effect = ActiveEffect();
    // Three separate counters, because texture units, image units and storage binding points are
    // separate sets of slots in GL. They advance just for parameters that the program uses.
    int unit = 0;
    int imageUnit = 0;
    GLuint storageBinding = 0;
    for (int i = 0; i < values.Count(); ++i)
    {
        const AParameter* p = values[i];
        if (!p->Name())
            continue;
        if (p->Type() == AParameter::eBuffer)
        {
            // A structured buffer goes to the shader storage block of the
            // parameter's name.
            if (!BindStorageBlock(program, *p, storageBinding))
                return false;
            continue;
        }
        // A parameter may bind a uniform of another name (the effect file says which).
        const int loc = UniformLocation(program, effect->UniformOf(p->Name()));
        // The program has no such uniform, or the compiler dropped it as unused. A texture
        // parameter skipped here takes no unit.
        if (loc < 0)
            continue;
        // An array size of 0 marks a single value, which GL counts as 1.
        const int n = p->ArraySize() > 0 ? p->ArraySize() : 1;
        const float* f = static_cast<const float*>(p->Value());
        switch (p->Type())
        {
        case AParameter::eBool:
        case AParameter::eBool2:
            // GLSL booleans are set through an integer call, and the value is made 0 or 1 first.
            glProgramUniform1i(program, loc, p->AsBool() ? 1 : 0);
            break;
        case AParameter::eInt:
        case AParameter::eIntCode:
            glProgramUniform1iv(program, loc, n, static_cast<const GLint*>(p->Value()));
            break;
        case AParameter::eUint:
            glProgramUniform1uiv(program, loc, n, static_cast<const GLuint*>(p->Value()));
            break;
        case AParameter::eFloat:
            glProgramUniform1fv(program, loc, n, f);
            break;
        case AParameter::eFloat2:
            glProgramUniform2fv(program, loc, n, f);
            break;
        case AParameter::eFloat3:
        case AParameter::eFloat3b:
            glProgramUniform3fv(program, loc, n, f);
            break;
        case AParameter::eFloat4:
        case AParameter::eColor:
            glProgramUniform4fv(program, loc, n, f);
            break;
        case AParameter::eInt3:
            glProgramUniform3iv(program, loc, n, static_cast<const GLint*>(p->Value()));
            break;
        case AParameter::eInt4:
            glProgramUniform4iv(program, loc, n, static_cast<const GLint*>(p->Value()));
            break;
        case AParameter::eMatrix:
        case AParameter::eMatrix2:
            // Not transposed, the same convention as for the context's matrices above.
            glProgramUniformMatrix4fv(program, loc, n, GL_FALSE, f);
            break;
        case AParameter::eTexture1D:
        case AParameter::eTexture:
        case AParameter::eTextureVolume:
        case AParameter::eTextureCube:
        {
            // One texture unit per texture parameter, in parameter order.
            auto* ti = p->AsCountedObject()
                           ? static_cast<TextureInstance*>(
                                 p->AsCountedObject()->GetInterface(TextureInstance::InterfaceID()))
                           : nullptr;
            // An image uniform and a sampler are bound by different calls to different units, and
            // the parameter's type does not tell them apart, so the program is asked what it
            // declares.
            if (const int image = ImageUniformKind(program, effect->UniformOf(p->Name())))
            {
                // An image the pass writes, bound to an image unit: a target's
                // texture for a 2D image, a volume texture (all its slices) for
                // a 3D one. What the pass writes stays on the device until read
                // back (ReadPixels, ReadTexture).
                GLuint name = 0;
                GLenum internal = 0;
                ATarget* target = ti ? ti->Target() : nullptr;
                auto* texture = ti && ti->TheTexture() ? static_cast<ASimpleTexture*>(ti->TheTexture()->GetInterface(
                                                             ASimpleTexture::InterfaceID()))
                                                       : nullptr;
                if (image == 2 && target && EnsureTarget(target))
                {
                    name = target->Gpu().name;
                    internal = InternalFormat(target->Format());
                }
                else if (image == 3 && !target && texture && texture->IsVolume())
                {
                    // Goes through TextureName so that the volume has its storage and present
                    // texels before the shader writes to it.
                    name = TextureName(*ti, 0);
                    internal = InternalFormat(texture->Format());
                }
                // Reached with a missing object, a kind that does not suit the uniform, or a
                // format without storage. The pass is refused, since the shader would write to
                // nothing.
                if (!name || !internal)
                {
                    Sys::Error("An effect writes an image that is neither a target nor a volume texture.",
                               "VirtualDeviceGLCore");
                    return false;
                }
                // For a volume the layered flag binds the slices together; without it the shader
                // would see a single one. The format is passed again because an image unit reads
                // and writes through the format named here.
                glBindImageTexture(static_cast<GLuint>(imageUnit), name, 0, image == 3 ? GL_TRUE : GL_FALSE, 0,
                                   GL_READ_WRITE, internal);
                glProgramUniform1i(program, loc, imageUnit);
                ++imageUnit;
                break;
            }
            // A missing texture gives the name 0, which empties the unit. The unit is still used
            // up, so the sampler does not end up reading what an earlier draw left there.
            const unsigned tex = ti ? TextureName(*ti, static_cast<int>(context.TextureLOD())) : 0;
            glBindTextureUnit(static_cast<GLuint>(unit), tex);
            // A sampler object overrides the filter and wrap settings of the texture itself, so
            // one texture can be sampled in different ways by different parameters.
            glBindSampler(static_cast<GLuint>(unit), SamplerName(ti ? ti->SamplerState() : nullptr));
            glProgramUniform1i(program, loc, unit);
            ++unit;
            break;
        }
        default:
            break;
        }
    }
    // Takes the units after those of the parameters, so the two sets do not share any.
    BindImageBasedLighting(context, program, unit);
    ApplyStates();
    return true;
}

// Fills the image-based lighting uniforms of an effect that declares IBLEnabled and leaves other
// effects alone. unit is the first free texture unit; it is passed by value, so the units taken
// here are not known to the caller.
void VirtualDeviceGLCore::BindImageBasedLighting(ADrawContext& context, unsigned program, int unit)
{
    static Vyx::Objects::UString* const kEnabled = Vyx::Objects::Intern(u"IBLEnabled");
    static Vyx::Objects::UString* const kDiffuse = Vyx::Objects::Intern(u"IBLDiffuseMap");
    static Vyx::Objects::UString* const kGlossy = Vyx::Objects::Intern(u"IBLGlossyMap");
    static Vyx::Objects::UString* const kExponents = Vyx::Objects::Intern(u"IBLExponents");
    const int enabled = UniformLocation(program, kEnabled);
    if (enabled < 0)
        return;
    // A material lights itself from the maps of the scheme's enabled
    // image-based lighting, both of them there.
    IBLInstance* ibl = IBLInstance::Of(context.ActiveGraphicScheme());
    TextureInstance* diffuse = ibl ? ibl->DiffuseMap() : nullptr;
    TextureInstance* glossy = ibl ? ibl->GlossyMap() : nullptr;
    float lo = 1, hi = 1;
    int count = 1;
    const unsigned diffuseName = diffuse ? TextureName(*diffuse, 0) : 0;
    const unsigned glossyName = glossy ? TextureName(*glossy, 0) : 0;
    // Lighting needs both maps and an exponent range. If one is missing, the flag goes up as 0 and
    // the units below are emptied.
    const bool on = diffuseName && glossyName && ibl->ExponentRange(lo, hi, count);
    glProgramUniform1i(program, enabled, on ? 1 : 0);
    // The two samplers always take units of their own: samplers of different
    // kinds on one unit make a draw fail, even unread.
    if (int loc = UniformLocation(program, kDiffuse); loc >= 0)
    {
        glBindTextureUnit(static_cast<GLuint>(unit), on ? diffuseName : 0);
        glBindSampler(static_cast<GLuint>(unit), SamplerName(on ? diffuse->SamplerState() : nullptr));
        glProgramUniform1i(program, loc, unit++);
    }
    if (int loc = UniformLocation(program, kGlossy); loc >= 0)
    {
        glBindTextureUnit(static_cast<GLuint>(unit), on ? glossyName : 0);
        glBindSampler(static_cast<GLuint>(unit), SamplerName(on ? glossy->SamplerState() : nullptr));
        glProgramUniform1i(program, loc, unit++);
    }
    // The exponents are sent when lighting is on; with the flag at 0 they have no valid values to
    // send.
    if (!on)
        return;
    if (int loc = UniformLocation(program, kExponents); loc >= 0)
        glProgramUniform3f(program, loc, lo, hi, float(count));
}

// Binds one structured buffer for the pass, uploading it if needed, and moves binding on by one. A
// program without a block of the parameter's name is fine: true comes back and no binding point is
// used.
bool VirtualDeviceGLCore::BindStorageBlock(unsigned program, const AParameter& parameter, unsigned& binding)
{
    const GLuint block = glGetProgramResourceIndex(program, GL_SHADER_STORAGE_BLOCK,
                                                   Vyx::OS::Utf16ToUtf8(parameter.Name()->Text()).c_str());
    if (block == GL_INVALID_INDEX)
        return true;
    Vyx::Objects::ARefCounted* held = parameter.AsCountedObject();
    auto* buffer = held
                       ? static_cast<AStructuredBuffer*>(held->GetInterface(AStructuredBuffer::InterfaceID()))
                       : nullptr;
    if (!buffer || buffer->SizeInMemory() == 0)
    {
        // The effect reads a block that holds nothing: nothing is drawn.
        Sys::Error("An effect reads a storage buffer that is not set.", "VirtualDeviceGLCore");
        return false;
    }
    {
        // The lock covers the upload, so another thread cannot change the bytes between reading
        // the revision and reading the data.
        std::lock_guard guard(buffer->Lock());
        if (!UploadBuffer(buffer->Gpu(), DeviceID(), buffer->Revision(), buffer->Data(),
                          buffer->SizeInMemory()))
            return false;
    }
    // Points count up from 0 in parameter order. Those from 8 on belong to BindTargetStorage, so a
    // pass must stay at eight blocks or fewer here.
    glShaderStorageBlockBinding(program, block, binding);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer->Gpu().name);
    ++binding;
    // The buffers of a compute pass are noted because the shader may write them; Dispatch reads
    // them back into the processor's copy.
    if (mComputeProgram)
        mPassStorage.emplace_back(buffer);
    return true;
}

// Answers 2 for a 2D image uniform, 3 for a 3D one and 0 for everything else, samplers and unknown
// names included. The answer is cached, 0 as well, so that a textured draw does not query the
// program again each time.
int VirtualDeviceGLCore::ImageUniformKind(unsigned program, Vyx::Objects::UString* name)
{
    const auto key = std::make_pair(program, static_cast<const void*>(name));
    auto it = mImageUniforms.find(key);
    if (it != mImageUniforms.end())
        return it->second;
    int image = 0;
    const GLuint index =
        glGetProgramResourceIndex(program, GL_UNIFORM, Vyx::OS::Utf16ToUtf8(name->Text()).c_str());
    if (index != GL_INVALID_INDEX)
    {
        // Asks for one property, the declared GLSL type. Float, signed and unsigned images have
        // types of their own, so three are tested per dimension.
        const GLenum property = GL_TYPE;
        GLint type = 0;
        glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &type);
        if (type == GL_IMAGE_2D || type == GL_UNSIGNED_INT_IMAGE_2D || type == GL_INT_IMAGE_2D)
            image = 2;
        else if (type == GL_IMAGE_3D || type == GL_UNSIGNED_INT_IMAGE_3D || type == GL_INT_IMAGE_3D)
            image = 3;
    }
    try
    {
        mImageUniforms[key] = image;
    }
    catch (...)
    {
        // Out of memory: looked up again next time.
    }
    return image;
}

// Binds the structured buffers set along with the targets, at fixed points: slot 2 is at binding
// point 10, and a shader has to declare that number. An empty slot is skipped without an error,
// unlike a missing buffer in BindStorageBlock.
bool VirtualDeviceGLCore::BindTargetStorage()
{
    for (int i = 0; i < mUAVCount; ++i)
    {
        Vyx::Objects::ARefCounted* held = mUAVs[i];
        auto* buffer = held ? static_cast<AStructuredBuffer*>(held->GetInterface(AStructuredBuffer::InterfaceID()))
                            : nullptr;
        if (!buffer || buffer->SizeInMemory() == 0)
            continue;
        {
            std::lock_guard guard(buffer->Lock());
            if (!UploadBuffer(buffer->Gpu(), DeviceID(), buffer->Revision(), buffer->Data(),
                              buffer->SizeInMemory()))
                return false;
        }
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(8 + i), buffer->Gpu().name);
        // BeginPass comes here for each pass, but a buffer needs to be read back just once, when
        // the targets change; so it enters the list a single time.
        bool known = false;
        for (const auto& b : mTargetStorage)
            known = known || b.Get() == buffer;
        if (!known)
            mTargetStorage.emplace_back(buffer);
    }
    return true;
}

// Copies what shaders wrote back into the processor's copies and empties the list. The caller
// issues the memory barrier first; the read then waits until the device has finished its writes.
void VirtualDeviceGLCore::ReadBackStorage(std::vector<Vyx::Objects::AutoPtr<AStructuredBuffer>>& buffers)
{
    for (auto& held : buffers)
    {
        AStructuredBuffer* buffer = held.Get();
        GpuHandle& gpu = buffer->Gpu();
        // A buffer without a name, or with one of another device, holds nothing that this device
        // wrote.
        if (!gpu.name || gpu.owner != DeviceID())
            continue;
        std::lock_guard guard(buffer->Lock());
        glGetNamedBufferSubData(gpu.name, 0, static_cast<GLsizeiptr>(buffer->SizeInMemory()), buffer->Data());
        // The bytes now match the device copy: no upload is needed for them.
        buffer->Touch();
        // Taken after Touch, so that the handle carries the new revision. With the old one the
        // next use would upload the same bytes again.
        gpu.revision = buffer->Revision();
    }
    buffers.clear();
}

// Runs the compute pass that BeginPass prepared and brings its buffers back before it returns.
// Counts of 0 or less are refused, and so is a drawing pass.
bool VirtualDeviceGLCore::Dispatch(int x, int y, int z)
{
    if (!mProgram || !mComputeProgram || x <= 0 || y <= 0 || z <= 0 || !Ready())
        return false;
    // The limit is given for each axis separately, so a product that would be small enough can
    // still fail on one axis.
    const int counts[3] = {x, y, z};
    for (GLuint i = 0; i < 3; ++i)
    {
        GLint limit = 0;
        glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, i, &limit);
        if (counts[i] > limit)
        {
            Sys::Error("A dispatch asks for more work groups than the device runs.", "VirtualDeviceGLCore");
            return false;
        }
    }
    glDispatchCompute(static_cast<GLuint>(x), static_cast<GLuint>(y), static_cast<GLuint>(z));
    // Makes the writes of the dispatch visible to the read-back below and to later draws that use
    // its images or buffers.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    // Kept so that a second dispatch of the pass reads them back again.
    std::vector<Vyx::Objects::AutoPtr<AStructuredBuffer>> written = mPassStorage;
    ReadBackStorage(written);
    return true;
}

// Frees the slots a dispatch used: storage points 0 to 7 for parameters and 8 to 15 for target
// buffers, and the first eight image units. The barrier comes first, so the writes made through
// them are visible to whatever uses the resources next.
void VirtualDeviceGLCore::PostDispatchReset(int)
{
    if (!Ready())
        return;
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    for (GLuint i = 0; i < 16; ++i)
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, i, 0);
    for (GLuint i = 0; i < 8; ++i)
        glBindImageTexture(i, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
    mPassStorage.clear();
}

void VirtualDeviceGLCore::EndEffect()
{
    // Clearing mProgram afterwards makes a draw or dispatch outside an effect fail its test
    // instead of running with the program of the last pass.
    AVirtualDevice::EndEffect();
    mProgram = 0;
    mComputeProgram = false;
    mPassStorage.clear();
}

// Describes a mesh to the device's vertex array and uploads what has changed. glMode is written on
// success alone. It needs a drawing pass that has begun, as the mesh is drawn with that pass's
// program.
bool VirtualDeviceGLCore::BindMeshStreams(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                                          AIndexBuffer* indices, AVertexBuffer* instances, unsigned& glMode)
{
    if (!vertices || !vertices->VertexFormat() || !mProgram || mComputeProgram || !Ready() ||
        !BindDrawFramebuffer())
        return false;
    GLenum mode;
    // The mask takes off flag bits that may be set next to the primitive kind.
    switch (primitiveType & Vyx::Objects::kPrimitiveTypeMask)
    {
    case Vyx::Objects::EPRIMITIVE_POINTLIST:
    case Vyx::Objects::EPRIMITIVE_POINTSPRITE:
        mode = GL_POINTS;
        break;
    case Vyx::Objects::EPRIMITIVE_LINELIST:
        mode = GL_LINES;
        break;
    case Vyx::Objects::EPRIMITIVE_LINESTRIP:
        mode = GL_LINE_STRIP;
        break;
    case Vyx::Objects::EPRIMITIVE_TRIANGLELIST:
        mode = GL_TRIANGLES;
        break;
    case Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP;
        break;
    case Vyx::Objects::EPRIMITIVE_TRIANGLEFAN:
        mode = GL_TRIANGLE_FAN;
        break;
    case Vyx::Objects::EPRIMITIVE_LINELIST_ADJ:
        mode = GL_LINES_ADJACENCY;
        break;
    case Vyx::Objects::EPRIMITIVE_LINESTRIP_ADJ:
        mode = GL_LINE_STRIP_ADJACENCY;
        break;
    case Vyx::Objects::EPRIMITIVE_TRIANGLELIST_ADJ:
        mode = GL_TRIANGLES_ADJACENCY;
        break;
    case Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP_ADJ:
        mode = GL_TRIANGLE_STRIP_ADJACENCY;
        break;
    default:
        Sys::Error("Invalid primitive type", "VirtualDeviceGLCore");
        return false;
    }
    // The vertex array is shared by the meshes, so arrays left on from the last one would read its
    // buffers. A location that stays off gives the shader one constant value for the whole draw,
    // which is what the calls below set.
    for (GLuint loc = 0; loc < 16; ++loc)
        glDisableVertexArrayAttrib(mVao, loc);
    // Values of the channels a buffer lacks: white, no draw-order offset, +z normal.
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(14, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib1f(5, 1.0f);
    glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f);
    GLuint binding = 0;
    // The vertices' streams, then the instances' streams (advanced once per instance).
    for (AVertexBuffer* buffer : {vertices, instances})
    {
        if (!buffer || !buffer->VertexFormat())
            continue;
        const AVertexFormat* format = buffer->VertexFormat();
        // Binding points are numbered across both buffers. With two vertex streams at 0 and 1,
        // first is 2 for the instances, and a field in their stream 0 reads from binding 2.
        const GLuint first = binding;
        {
            std::lock_guard guard(buffer->Lock());
            for (int s = 0; s < buffer->StreamCount(); ++s)
            {
                GpuHandle& h = buffer->Gpu(s);
                if (!UploadBuffer(h, DeviceID(), buffer->Revision(), buffer->StreamData(s),
                                  buffer->StreamSize(s)))
                    return false;
                // Strides are stored in 4-byte units, as are the field offsets below: an offset of
                // 3 is byte 12.
                glVertexArrayVertexBuffer(mVao, binding, h.name, 0, format->Stride(s) * 4);
                // A divisor of 1 advances the stream once per instance, 0 once per vertex.
                glVertexArrayBindingDivisor(mVao, binding, buffer == instances ? 1 : 0);
                ++binding;
            }
        }
        for (const VertexField& f : format->Fields())
        {
            // Per-instance usage codes carry flags above the low byte.
            const int loc = AttributeLocation(f.usage & 0xFF, f.usageIndex);
            // An effect has no input for this usage, so the field stays in the buffer and is not
            // read.
            if (loc < 0)
                continue;
            const GLuint l = static_cast<GLuint>(loc);
            const GLuint offset = static_cast<GLuint>(f.offset) * 4;
            switch (f.type)
            {
            case eFieldFloat1:
            case eFieldFloat2:
            case eFieldFloat3:
            case eFieldFloat4:
                // The component count comes from the distance to eFieldFloat1, so the four codes
                // must stay consecutive: eFieldFloat3 gives 3. The integer case below counts the
                // same way.
                glVertexArrayAttribFormat(mVao, l, f.type - eFieldFloat1 + 1, GL_FLOAT, GL_FALSE, offset);
                break;
            case eFieldUByte4Norm:
                // The bytes are stored blue first and scaled to the range 0 to 1: 0, 0, 255, 255
                // reaches the shader as (1, 0, 0, 1), opaque red.
                glVertexArrayAttribFormat(mVao, l, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
                break;
            case eFieldUByte4:
                // Not scaled: a byte of 200 arrives as 200.0.
                glVertexArrayAttribFormat(mVao, l, 4, GL_UNSIGNED_BYTE, GL_FALSE, offset);
                break;
            case eFieldShort2:
                glVertexArrayAttribFormat(mVao, l, 2, GL_SHORT, GL_FALSE, offset);
                break;
            case eFieldShort4:
                glVertexArrayAttribFormat(mVao, l, 4, GL_SHORT, GL_FALSE, offset);
                break;
            case eFieldInt1:
            case eFieldInt2:
            case eFieldInt3:
            case eFieldInt4:
                glVertexArrayAttribIFormat(mVao, l, f.type - eFieldInt1 + 1, GL_INT, offset);
                break;
            default:
                // Goes on with the next field and not just out of the switch, so that the location
                // of an unknown type is not enabled.
                continue;
            }
            glVertexArrayAttribBinding(mVao, l, first + static_cast<GLuint>(f.stream));
            glEnableVertexArrayAttrib(mVao, l);
        }
    }
    glBindVertexArray(mVao);
    if (indices && indices->ElementCount() > 0)
    {
        std::lock_guard guard(indices->Lock());
        if (!UploadBuffer(indices->Gpu(), DeviceID(), indices->Revision(), indices->Data(),
                          indices->SizeInMemory()))
            return false;
        // The element buffer is part of the vertex array's state. The other branch sets it to 0,
        // so a mesh without indices does not keep the last one's buffer.
        glVertexArrayElementBuffer(mVao, indices->Gpu().name);
    }
    else
        glVertexArrayElementBuffer(mVao, 0);
    glMode = mode;
    return true;
}

// Draws one mesh, once or once per instance record. It returns without drawing when there are no
// instances, when an index is out of range, or when BindMeshStreams refuses.
void VirtualDeviceGLCore::DrawMesh(ADrawContext&, Vyx::Objects::EPrimitiveType primitiveType,
                                   AVertexBuffer* vertices, AIndexBuffer* indices, AVertexBuffer* instances)
{
    const GLsizei instanceCount = instances ? instances->VertexCount() : 1;
    if (instances && instanceCount <= 0)
        return;
    if (vertices && indices && indices->ElementCount() > 0)
    {
        // The lock ends with this block, because BindMeshStreams takes the same lock itself for
        // the upload. With 4 vertices the highest index allowed is 3.
        std::lock_guard guard(indices->Lock());
        // An index past the vertices would make the rasterizer read outside the buffer.
        if (indices->MaxIndex() >= static_cast<uint32_t>(vertices->VertexCount()))
        {
            Sys::Error("An index buffer names vertices the vertex buffer does not hold.",
                       "VirtualDeviceGLCore");
            return;
        }
    }
    unsigned mode = 0;
    if (!BindMeshStreams(primitiveType, vertices, indices, instances, mode))
        return;
    // Indices are 2 bytes wide or else taken as 4. The null pointer is an offset of 0 into the
    // element buffer bound above.
    if (indices && indices->ElementCount() > 0)
        glDrawElementsInstanced(mode, indices->ElementCount(),
                                indices->ElementSize() == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr,
                                instanceCount);
    else
        glDrawArraysInstanced(mode, 0, vertices->VertexCount(), instanceCount);
}

// Draws a list of indexed draws with one GL call. One draw that leaves its buffers refuses the
// whole list, since the call cannot leave out single entries; the checks run before any GL state
// is touched.
void VirtualDeviceGLCore::DrawMeshIndirect(ADrawContext&, Vyx::Objects::EPrimitiveType primitiveType,
                                           AVertexBuffer* vertices, AIndexBuffer* indices,
                                           AVertexBuffer* instances, const AMultiDrawIndirectInventory& draws)
{
    if (!vertices || !indices || indices->ElementCount() <= 0 || !instances || draws.Count() <= 0)
        return;
    {
        // Each draw must stay inside the indices, the vertices and the instance
        // records, or the rasterizer would read outside the buffers.
        std::lock_guard guard(indices->Lock());
        const int64_t indexCount = indices->ElementCount();
        const int64_t vertexCount = vertices->VertexCount();
        const int64_t recordCount = instances->VertexCount();
        for (int d = 0; d < draws.Count(); ++d)
        {
            const IndexedDraw& draw = draws.Draws()[d];
            // The sums are made in 64 bits, so that a start near the 32-bit limit cannot wrap
            // round to a small number and pass.
            bool inside = int64_t(draw.startIndex) + draw.indexCount <= indexCount && draw.baseVertex >= 0 &&
                          int64_t(draw.startInstance) + draw.instanceCount <= recordCount;
            // Looks at the draw's indices one by one, as each draw has its own base: index 5 with
            // a base of 100 needs at least 106 vertices. The loop stops at the first one outside.
            for (uint32_t i = 0; inside && i < draw.indexCount; ++i)
                inside = draw.baseVertex + int64_t(indices->Index(int(draw.startIndex + i))) < vertexCount;
            if (!inside)
            {
                Sys::Error(
                    "An indirect draw names indices, vertices or instance records its buffers do not hold.",
                    "VirtualDeviceGLCore");
                return;
            }
        }
    }
    unsigned mode = 0;
    if (!BindMeshStreams(primitiveType, vertices, indices, instances, mode))
        return;
    if (!mIndirectBuffer)
        glCreateBuffers(1, &mIndirectBuffer);
    const int64_t indirectBytes = static_cast<int64_t>(sizeof(IndexedDraw)) * draws.Count();
    // The buffer is kept and its store replaced for each list, so the driver need not wait for an
    // earlier draw that still reads the old one.
    glNamedBufferData(mIndirectBuffer, static_cast<GLsizeiptr>(indirectBytes), draws.Draws(), GL_STREAM_DRAW);
    CountIndirectBytes(indirectBytes);
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, mIndirectBuffer);
    // The stride of 0 says that the records follow each other without gaps, so IndexedDraw must
    // have GL's layout: index count, instance count, first index, base vertex, first instance, 20
    // bytes in all. The null pointer is the offset into the bound indirect buffer.
    glMultiDrawElementsIndirect(mode, indices->ElementSize() == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                nullptr, draws.Count(), 0);
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

// Copies a rectangle of a target to memory, top row first, and waits for the device to finish with
// it. The rectangle must lie inside the target, and rowPitch, in bytes, must hold at least one
// row. False leaves the contents of dst open.
bool VirtualDeviceGLCore::ReadPixels(ATarget* target, int x, int y, int width, int height, void* dst,
                                     size_t rowPitch)
{
    if (!target || !dst || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > target->Width() ||
        y + height > target->Height())
        return false;
    const int bpp = ATarget::BytesPerPixel(target->Format());
    if (bpp == 0 || rowPitch < static_cast<size_t>(width) * static_cast<size_t>(bpp) || !Ready())
        return false;
    GLenum format, type;
    using namespace Vyx::Objects;
    switch (target->Format())
    {
    case EFORMAT_B8G8R8A8_UNORM:
        // Asks for the channels in the order of the target's own format, so that the bytes in dst
        // are laid out as the format says, though the storage is the same as for R8G8B8A8.
        format = GL_BGRA, type = GL_UNSIGNED_BYTE;
        break;
    case EFORMAT_R8G8B8A8_UNORM:
        format = GL_RGBA, type = GL_UNSIGNED_BYTE;
        break;
    case EFORMAT_R32_UINT:
        format = GL_RED_INTEGER, type = GL_UNSIGNED_INT;
        break;
    case EFORMAT_R32_FLOAT:
        format = GL_RED, type = GL_FLOAT;
        break;
    case EFORMAT_R8_UNORM:
    case EFORMAT_A8_UNORM:
        format = GL_RED, type = GL_UNSIGNED_BYTE;
        break;
    case EFORMAT_R32G32_FLOAT:
        format = GL_RG, type = GL_FLOAT;
        break;
    case EFORMAT_R32G32B32A32_FLOAT:
        format = GL_RGBA, type = GL_FLOAT;
        break;
    case EFORMAT_R16G16B16A16_FLOAT:
        format = GL_RGBA, type = GL_HALF_FLOAT;
        break;
    default:
        format = GL_DEPTH_COMPONENT, type = GL_FLOAT;
        break;
    }
    if (target->SampleCount() > 1)
    {
        // Multisampled pixels are read through a resolved copy.
        ATarget* resolved =
            Caches().Targets().AcquireTarget(target->Width(), target->Height(), target->Format());
        if (!resolved)
            return false;
        // The copy has a single sample, so the inner call takes the plain path. It is given back
        // whether the read worked or not.
        const bool ok =
            CopyTarget(target, resolved) && ReadPixels(resolved, x, y, width, height, dst, rowPitch);
        resolved->Release();
        return ok;
    }
    // A depth target goes to the depth point with no colour target at all; glReadBuffer is then
    // set to none, as there is no colour attachment to read.
    ATarget* colour = target->IsDepthStencil() ? nullptr : target;
    const unsigned fbo = FramebufferFor(&colour, colour ? 1 : 0, target->IsDepthStencil() ? target : nullptr);
    if (!fbo)
        return false;
    // Errors of earlier calls must not count against this read.
    ClearGLErrors();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadBuffer(colour ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Window row 0 is the top row (see Start), so rows come back top first.
    if (rowPitch == static_cast<size_t>(width) * static_cast<size_t>(bpp))
        glReadPixels(x, y, width, height, format, type, dst);
    else
    {
        // Reads row by row to honour the gaps: 10 texels of 4 bytes with a pitch of 64 land at
        // byte 0, 64, 128 and so on, and the 24 bytes between the rows are not touched.
        for (int r = 0; r < height; ++r)
            glReadPixels(x, y + r, width, 1, format, type,
                         static_cast<uint8_t*>(dst) + rowPitch * static_cast<size_t>(r));
    }
    return glGetError() == GL_NO_ERROR;
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{

// Starts counting the samples that pass. False means that the query has not begun, because another
// one is running or GL is not available. The GL query object is made at first use and used again
// afterwards.
bool VirtualDeviceGLCore::BeginQuery(ADeviceQuery& query)
{
    // One sample query can be active at a time.
    if (mQueryActive || !Ready())
        return false;
    GpuHandle& h = query.Gpu();
    if (h.name && h.owner != DeviceID())
        h.Release();
    if (!h.name)
    {
        glCreateQueries(GL_SAMPLES_PASSED, 1, &h.name);
        h.owner = DeviceID();
        h.kind = GpuReleaseQueue::eQuery;
    }
    glBeginQuery(GL_SAMPLES_PASSED, h.name);
    mQueryActive = true;
    return true;
}

// Ends the query that is running, whichever object is passed; the device keeps a single flag and
// not the query itself.
void VirtualDeviceGLCore::EndQuery(ADeviceQuery&)
{
    if (!mQueryActive || !Ready())
        return;
    glEndQuery(GL_SAMPLES_PASSED);
    mQueryActive = false;
}

// Asks without waiting. False means that the result is not there yet, or that this device has not
// run the query; samples is then left as it was, and the caller can ask again later.
bool VirtualDeviceGLCore::QueryResult(ADeviceQuery& query, uint64_t& samples, bool flush)
{
    GpuHandle& h = query.Gpu();
    if (!h.name || h.owner != DeviceID() || !Ready())
        return false;
    // Commands still waiting in the driver's buffer would not run by themselves, so a caller that
    // polls needs the flush for the result to arrive.
    if (flush)
        glFlush();
    GLint available = 0;
    glGetQueryObjectiv(h.name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available)
        return false;
    GLuint64 value = 0;
    glGetQueryObjectui64v(h.name, GL_QUERY_RESULT, &value);
    samples = value;
    return true;
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{

namespace
{
// Tells how a format's texels lie in main memory, for uploads and for ReadTexture. False means
// that there is no such layout here; depth formats are among those, and their callers deal with
// them separately.
bool UploadFormat(Vyx::Objects::EFormat f, GLenum& format, GLenum& type)
{
    using namespace Vyx::Objects;
    switch (f)
    {
    case EFORMAT_B8G8R8A8_UNORM:
    case EFORMAT_B8G8R8X8_UNORM:
        format = GL_BGRA, type = GL_UNSIGNED_BYTE;
        return true;
    case EFORMAT_R8G8B8A8_UNORM:
        format = GL_RGBA, type = GL_UNSIGNED_BYTE;
        return true;
    case EFORMAT_R8_UNORM:
    case EFORMAT_A8_UNORM:
        format = GL_RED, type = GL_UNSIGNED_BYTE;
        return true;
    case EFORMAT_R32_FLOAT:
        format = GL_RED, type = GL_FLOAT;
        return true;
    case EFORMAT_R32_UINT:
        format = GL_RED_INTEGER, type = GL_UNSIGNED_INT;
        return true;
    case EFORMAT_R32G32_FLOAT:
        format = GL_RG, type = GL_FLOAT;
        return true;
    case EFORMAT_R32G32B32A32_FLOAT:
        format = GL_RGBA, type = GL_FLOAT;
        return true;
    case EFORMAT_R16G16B16A16_FLOAT:
        format = GL_RGBA, type = GL_HALF_FLOAT;
        return true;
    default:
        return false;
    }
}

// Names the GL kind a texture is created with. Copies have to name the same kind again, so both
// take it from here.
GLenum TextureKindTarget(const ASimpleTexture& texture)
{
    switch (texture.RasterKind())
    {
    case eRasterKindCube:
        return GL_TEXTURE_CUBE_MAP;
    case eRasterKindVolume:
        return GL_TEXTURE_3D;
    default:
        return GL_TEXTURE_2D;
    }
}

// The GL object, level and z offset a target's pixels are in (z: the layer of
// a cube face or volume slice).
void TargetImage(ATarget& target, unsigned& name, GLenum& kind, int& level, int& z)
{
    // Reads the name without making it, so EnsureTarget must have succeeded before; otherwise the
    // name may be 0.
    if (ASimpleTexture* texture = target.SourceTexture())
    {
        name = texture->Gpu().name;
        kind = TextureKindTarget(*texture);
        level = target.Level();
        z = texture->RasterKind() == eRasterKind2D ? 0 : target.Layer();
        return;
    }
    name = target.Gpu().name;
    kind = GL_TEXTURE_2D;
    level = 0;
    z = 0;
}
} // namespace

// Gives the GL name to sample for a texture parameter, or 0 if there is nothing to sample. A
// target comes before a texture, and a target made from a texture is sampled through that
// texture's name, with its other levels and layers.
unsigned VirtualDeviceGLCore::TextureName(TextureInstance& instance, int lod)
{
    if (ATarget* target = instance.Target())
    {
        if (!EnsureTarget(target))
            return 0;
        return target->SourceTexture() ? target->SourceTexture()->Gpu().name : target->Gpu().name;
    }
    ARenderTexture* held = instance.TheTexture();
    if (!held)
        return 0;
    // A texture of several levels is sampled at the level nearest the context's.
    ASimpleTexture* texture =
        held->AsLODTexture()
            ? held->AsLODTexture()->TextureForLOD(lod)
            : static_cast<ASimpleTexture*>(held->GetInterface(ASimpleTexture::InterfaceID()));
    return texture ? EnsureTexture(texture) : 0;
}

// Makes the texture on first use, uploads its texels when the revision has moved and returns its
// name. 0 means that it is not valid or that its format cannot be stored or uploaded.
unsigned VirtualDeviceGLCore::EnsureTexture(ASimpleTexture* texture)
{
    if (!texture || !texture->IsValid())
        return 0;
    GpuHandle& h = texture->Gpu();
    if (h.name && h.owner != DeviceID())
        h.Release();
    GLenum format = 0, type = 0;
    const GLenum internal = InternalFormat(texture->Format());
    const bool depth = ATarget::IsDepthFormat(texture->Format());
    // Depth formats need no upload layout, because their texels are not sent from main memory.
    if (!internal || (!depth && !UploadFormat(texture->Format(), format, type)))
        return 0;
    const GLenum kind = TextureKindTarget(*texture);
    if (!h.name)
    {
        glCreateTextures(kind, 1, &h.name);
        if (kind == GL_TEXTURE_3D)
            glTextureStorage3D(h.name, texture->MipLevels(), internal, texture->Width(), texture->Height(),
                               texture->Depth());
        else
            glTextureStorage2D(h.name, texture->MipLevels(), internal, texture->Width(), texture->Height());
        // Levels count from 0, so a texture with 3 levels ends at level 2.
        glTextureParameteri(h.name, GL_TEXTURE_MAX_LEVEL, texture->MipLevels() - 1);
        // A coverage texture (one alpha byte per texel) is sampled as (0, 0, 0, alpha).
        if (texture->Format() == Vyx::Objects::EFORMAT_A8_UNORM)
        {
            const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
            glTextureParameteriv(h.name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        }
        h.owner = DeviceID();
        h.kind = GpuReleaseQueue::eTexture;
        h.revision = 0;
        // Counted once, when the storage is made: its size is fixed from then on, and later
        // uploads write into it.
        h.Holds(TextureBytes(*texture, kind == GL_TEXTURE_CUBE_MAP ? 6 : 1, kind == GL_TEXTURE_3D));
    }
    // Held for the comparison and the upload, so that the revision noted at the end is the one
    // whose texels went up.
    std::lock_guard<std::recursive_mutex> guard(texture->Lock());
    if (h.revision != texture->Revision())
    {
        // Depth textures hold only what the device draws into them.
        if (!depth)
        {
            // Rows go up top first: row 0 of the texture is sampled at v = 0.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            for (int level = 0; level < texture->MipLevels(); ++level)
            {
                // A cube's faces are uploaded like the slices of a volume: the call without a
                // binding takes the face as the third coordinate, 0 to 5.
                if (kind == GL_TEXTURE_2D)
                    glTextureSubImage2D(h.name, level, 0, 0, texture->LevelWidth(level),
                                        texture->LevelHeight(level), format, type, texture->LevelTexels(level));
                else
                    glTextureSubImage3D(h.name, level, 0, 0, 0, texture->LevelWidth(level),
                                        texture->LevelHeight(level), texture->LevelLayers(level), format, type,
                                        texture->LevelTexels(level));
            }
        }
        // Noted for depth textures too, although nothing was sent, so that they count as up to
        // date.
        h.revision = texture->Revision();
    }
    return h.name;
}

// Copies one level from the device into the texture's own memory. It fails for a texture that this
// device has not made, because there is nothing on the device to read then.
bool VirtualDeviceGLCore::ReadTexture(ASimpleTexture* texture, int level)
{
    if (!texture || !texture->IsValid() || level < 0 || level >= texture->MipLevels() || !Ready())
        return false;
    GpuHandle& h = texture->Gpu();
    if (!h.name || h.owner != DeviceID())
        return false;
    GLenum format = GL_DEPTH_COMPONENT, type = GL_FLOAT;
    if (!ATarget::IsDepthFormat(texture->Format()) && !UploadFormat(texture->Format(), format, type))
        return false;
    std::lock_guard<std::recursive_mutex> guard(texture->Lock());
    ClearGLErrors();
    // Set before the read, since ReadPixels and this method both need rows without padding and
    // share the setting.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Writing the processor's copy in place leaves the revision alone: the
    // device already holds these texels.
    glGetTextureImage(h.name, level, format, type, static_cast<GLsizei>(texture->LevelBytes(level)),
                      const_cast<uint8_t*>(texture->LevelTexels(level)));
    return glGetError() == GL_NO_ERROR;
}

// Gives the GL sampler of a sampler state, or the device's default one, linear and clamped, for
// null. The settings are read once, when the name is made; a handle has to be released before
// other settings are taken up.
unsigned VirtualDeviceGLCore::SamplerName(ASamplerState* sampler)
{
    GpuHandle& h = sampler ? sampler->Gpu() : mDefaultSampler;
    if (h.name && h.owner == DeviceID())
        return h.name;
    if (h.name)
        h.Release();
    glCreateSamplers(1, &h.name);
    h.owner = DeviceID();
    h.kind = GpuReleaseQueue::eSampler;
    const int filter = sampler ? sampler->Filter() : eFilterLinear;
    const GLint glFilter = filter == eFilterPoint ? GL_NEAREST : GL_LINEAR;
    // Text sampling: linear within a level, the nearest level of the mip chain.
    glSamplerParameteri(h.name, GL_TEXTURE_MIN_FILTER, filter == eFilterTextLinear ? GL_LINEAR_MIPMAP_NEAREST : glFilter);
    glSamplerParameteri(h.name, GL_TEXTURE_MAG_FILTER, glFilter);
    glSamplerParameterf(h.name, GL_TEXTURE_LOD_BIAS, sampler ? sampler->MipLODBias() : 0.0f);
    // Address codes other than wrap and mirror clamp to the edge.
    auto wrap = [](int a)
    { return a == eAddressWrap ? GL_REPEAT : (a == eAddressMirror ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE); };
    glSamplerParameteri(h.name, GL_TEXTURE_WRAP_S, wrap(sampler ? sampler->AddressU() : eAddressClamp));
    glSamplerParameteri(h.name, GL_TEXTURE_WRAP_T, wrap(sampler ? sampler->AddressV() : eAddressClamp));
    glSamplerParameteri(h.name, GL_TEXTURE_WRAP_R, wrap(sampler ? sampler->AddressW() : eAddressClamp));
    return h.name;
}

// Copies a whole target to another of the same size. Plain targets go through CopyRegion; a
// multisampled source is resolved into a single-sample destination of the same storage format. A
// multisampled destination is refused.
bool VirtualDeviceGLCore::CopyTarget(ATarget* source, ATarget* destination)
{
    if (!source || !destination || source == destination || source->Width() != destination->Width() ||
        source->Height() != destination->Height())
        return false;
    if (source->SampleCount() > 1 || destination->SampleCount() > 1)
    {
        // A multisample resolve (or the way into a multisampled target): a framebuffer blit.
        if (!Ready() || source->IsDepthStencil() != destination->IsDepthStencil() ||
            destination->SampleCount() > 1 ||
            InternalFormat(source->Format()) != InternalFormat(destination->Format()))
            return false;
        const bool depth = source->IsDepthStencil();
        ATarget* s = depth ? nullptr : source;
        ATarget* d = depth ? nullptr : destination;
        // FramebufferFor takes an array of colour targets, hence the address of a single pointer;
        // for depth the count is 0 and the pointer is not read.
        const unsigned from = FramebufferFor(&s, depth ? 0 : 1, depth ? source : nullptr);
        const unsigned to = FramebufferFor(&d, depth ? 0 : 1, depth ? destination : nullptr);
        if (!from || !to)
            return false;
        // A blit is cut by the scissor of the destination, so a rectangle left by the last pass
        // would keep part of the image from being copied.
        glDisable(GL_SCISSOR_TEST);
        ClearGLErrors();
        // Source and destination areas are equal, so nothing is scaled; GL also demands the
        // nearest filter for depth.
        glBlitNamedFramebuffer(from, to, 0, 0, source->Width(), source->Height(), 0, 0, destination->Width(),
                               destination->Height(), depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT,
                               GL_NEAREST);
        return glGetError() == GL_NO_ERROR;
    }
    const int min[2] = {0, 0};
    const int max[2] = {source->Width(), source->Height()};
    return CopyRegion(source, min, max, destination, min);
}

// Copies a rectangle between two different targets without drawing. min is included and max is
// not: (2, 3) to (10, 7) is 8 x 4 pixels. A rectangle that leaves either target is refused as a
// whole and not cut to fit.
bool VirtualDeviceGLCore::CopyRegion(ATarget* source, const int min[2], const int max[2],
                                     ATarget* destination, const int destinationMin[2])
{
    if (!source || !destination || source == destination || !min || !max || !destinationMin || !Ready())
        return false;
    const int w = max[0] - min[0], h = max[1] - min[1];
    if (w <= 0 || h <= 0 || min[0] < 0 || min[1] < 0 || max[0] > source->Width() ||
        max[1] > source->Height() || destinationMin[0] < 0 || destinationMin[1] < 0 ||
        destinationMin[0] + w > destination->Width() || destinationMin[1] + h > destination->Height())
        return false;
    // The bits are copied as they are, without conversion, so both sides must be stored alike.
    if (InternalFormat(source->Format()) != InternalFormat(destination->Format()))
        return false;
    // Gives both targets their storage before TargetImage reads the GL names below.
    if (!EnsureTarget(source) || !EnsureTarget(destination))
        return false;
    unsigned from, to;
    GLenum fromKind, toKind;
    int fromLevel, toLevel, fromZ, toZ;
    TargetImage(*source, from, fromKind, fromLevel, fromZ);
    TargetImage(*destination, to, toKind, toLevel, toZ);
    ClearGLErrors();
    glCopyImageSubData(from, fromKind, fromLevel, min[0], min[1], fromZ, to, toKind, toLevel, destinationMin[0],
                       destinationMin[1], toZ, w, h, 1);
    // A target that is part of a texture changes that texture's level on the device, which the
    // texture has to know about.
    if (ASimpleTexture* texture = destination->SourceTexture())
        texture->MarkDeviceWritten(destination->Level());
    return glGetError() == GL_NO_ERROR;
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{

// Fills the whole target from memory, top row first. Depth and multisampled targets are refused,
// and so are formats without an upload layout.
bool VirtualDeviceGLCore::WritePixels(ATarget* target, const void* src, size_t rowPitch)
{
    if (!target || !src || target->IsDepthStencil() || target->SampleCount() > 1 || !Ready() ||
        !EnsureTarget(target))
        return false;
    GLenum format, type;
    const int bpp = ATarget::BytesPerPixel(target->Format());
    if (!UploadFormat(target->Format(), format, type) || bpp == 0 ||
        rowPitch < static_cast<size_t>(target->Width()) * static_cast<size_t>(bpp))
        return false;
    unsigned name;
    GLenum kind;
    int level, z;
    TargetImage(*target, name, kind, level, z);
    ClearGLErrors();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL wants the row length in texels: a pitch of 64 bytes at 4 bytes a texel is 16. The pitch
    // has to be a multiple of the texel size, as the division drops a remainder.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / static_cast<size_t>(bpp)));
    // A cube face or volume slice is written as one layer at z; a plain target has no third
    // coordinate.
    if (kind == GL_TEXTURE_2D)
        glTextureSubImage2D(name, level, 0, 0, target->Width(), target->Height(), format, type, src);
    else
        glTextureSubImage3D(name, level, 0, 0, z, target->Width(), target->Height(), 1, format, type, src);
    // Back to the default, so that the next upload measures its rows by its own width again.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (ASimpleTexture* texture = target->SourceTexture())
        texture->MarkDeviceWritten(target->Level());
    return glGetError() == GL_NO_ERROR;
}

namespace
{
// A debug message in UTF-8, cut at a character boundary to fit the context's
// longest message (the terminating zero counts).
std::string DebugText(const wchar* name)
{
    std::string text = name ? Vyx::OS::Utf16ToUtf8(name) : std::string();
    GLint longest = 0;
    glGetIntegerv(GL_MAX_DEBUG_MESSAGE_LENGTH, &longest);
    // With a limit of 8, seven bytes are left for text. In "abcdef" followed by a two-byte
    // character the cut at 7 falls on its second byte and moves back to 6, so the character goes
    // as a whole and "abcdef" remains.
    if (longest > 0 && text.size() >= static_cast<size_t>(longest))
    {
        size_t cut = static_cast<size_t>(longest) - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}
} // namespace

// Opens a named group for graphics debuggers. Calls nest and are paired with EndEvent;
// mDebugEvents counts the open events and mDebugGroups those that were really pushed.
void VirtualDeviceGLCore::BeginEvent(const wchar* name)
{
    if (!Ready())
        return;
    ++mDebugEvents;
    // The stack holds the context's default group too; events beyond its depth
    // are counted but not pushed, so that their ends pop nothing of others.
    GLint deepest = 0;
    glGetIntegerv(GL_MAX_DEBUG_GROUP_STACK_DEPTH, &deepest);
    // With a depth of 64, 63 groups fit on top of the default one. Once one event is left out,
    // those inside it are left out too, so the pushed groups are the outermost events without a
    // gap.
    if (mDebugGroups + 1 >= deepest || mDebugGroups + 1 != mDebugEvents)
        return;
    const std::string text = DebugText(name);
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, text.c_str());
    ++mDebugGroups;
}

void VirtualDeviceGLCore::EndEvent()
{
    if (!Ready() || mDebugEvents == 0)
        return;
    // Equal counts mean that the innermost event has a group of its own to pop. With 65 events and
    // 63 groups, the first two ends just count down and the third pops.
    if (mDebugEvents == mDebugGroups)
    {
        glPopDebugGroup();
        --mDebugGroups;
    }
    --mDebugEvents;
}

// Puts a single named mark into the debug stream. It opens nothing, so it needs no end and leaves
// the event counts alone.
void VirtualDeviceGLCore::SetMarker(const wchar* name)
{
    if (!Ready())
        return;
    const std::string text = DebugText(name);
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION,
                         -1, text.c_str());
}

} // namespace Vyx::Devices
