#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/gl/GLContext.h"
#include "platform/devices/gl/GpuHandle.h"

namespace Vyx::Devices
{
class TextureInstance;
class AParameter;
class ASamplerState;

// The OpenGL 4.5 core device. It renders headless (EGL without a window) into
// off-screen targets and reads colour, depth and id pixels back. GL calls happen
// only on the thread that created it; device objects made elsewhere get their GL
// objects when first bound or drawn here. Its class name is "VirtualDeviceGLCore".
class VYX_DEVICES_API VirtualDeviceGLCore : public AVirtualDevice
{
public:
    // Makes the device and its context on the calling thread, with a render target 0
    // of the size given; null (reported through Sys::Error) when no context can be made.
    static VirtualDeviceGLCore* Create(int width = 256, int height = 256);
    ~VirtualDeviceGLCore() override;

    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::UString* ClassName() override;
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* Name() override;
    int FeatureLevel() const override { return 50; }

    bool IsOwningThread() const { return mContext.IsOwningThread(); }
    const std::string& Renderer() const { return mContext.Renderer(); }
    // The capabilities, for hosts and tests that turn one off (dual-source
    // blending, say) to take another road.
    ADeviceCaps& EditCaps() { return mCaps; }

    bool BindTargets(int count, ATarget* const* targets, ATarget* depthStencil) override;
    using AVirtualDevice::BindTargets;
    void Clear(unsigned flags, const float rgba[4], float depth, int stencil) override;
    void ClearRegion(int x0, int y0, int x1, int y1, unsigned flags, const float rgba[4], float depth,
                     int stencil) override;
    void Submit(ESubmitMode mode) override;
    void EndFrame() override;
    int BeginEffect(ADrawContext& context, const EffectInstance& instance) override;
    bool BeginPass(ADrawContext& context, const EffectInstance& instance, int pass) override;
    void EndEffect() override;
    bool Dispatch(int x, int y, int z) override;
    void PostDispatchReset(int flags) override;
    void DrawMesh(ADrawContext& context, Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                  AIndexBuffer* indices, AVertexBuffer* instances = nullptr) override;
    // One glMultiDrawElementsIndirect over the shared buffers.
    void DrawMeshIndirect(ADrawContext& context, Vyx::Objects::EPrimitiveType primitiveType,
                          AVertexBuffer* vertices, AIndexBuffer* indices, AVertexBuffer* instances,
                          const AMultiDrawIndirectInventory& draws) override;
    bool PrepareEffect(ARenderEffect& effect, std::string& error) override;
    bool ReadPixels(ATarget* target, int x, int y, int width, int height, void* dst,
                    size_t rowPitch) override;

    bool WritePixels(ATarget* target, const void* src, size_t rowPitch) override;
    bool ReadTexture(ASimpleTexture* texture, int level) override;
    bool BeginQuery(ADeviceQuery& query) override;
    void EndQuery(ADeviceQuery& query) override;
    bool QueryResult(ADeviceQuery& query, uint64_t& samples, bool flush) override;
    bool CopyTarget(ATarget* source, ATarget* destination) override;
    bool CopyRegion(ATarget* source, const int min[2], const int max[2], ATarget* destination,
                    const int destinationMin[2]) override;
    // Debugger events as debug groups and markers of the context's debug
    // output (glPushDebugGroup, glPopDebugGroup, glDebugMessageInsert). An end
    // without an open event pops nothing.
    void BeginEvent(const wchar* name) override;
    void EndEvent() override;
    void SetMarker(const wchar* name) override;

private:
    VirtualDeviceGLCore(int width, int height);
    bool Start(std::string& error);
    // True when GL may be called now (owning thread, context current).
    bool Ready();
    void DrainReleases();
    // The indirect buffer now holds `bytes`; the memory monitor counts the change.
    void CountIndirectBytes(int64_t bytes);
    // Tells the memory monitor how much device memory there is.
    void ReportDeviceMemoryLimit();
    bool EnsureTarget(ATarget* target);
    unsigned FramebufferFor(ATarget* const* colours, int count, ATarget* depth);
    bool BindDrawFramebuffer();
    void ApplyStates();
    int UniformLocation(unsigned program, Vyx::Objects::UString* name);
    // Binds a structured-buffer parameter to the program's storage block of
    // its name (true when the program has none); false when the block's
    // buffer is missing or cannot be made.
    bool BindStorageBlock(unsigned program, const AParameter& parameter, unsigned& binding);
    // Binds the unordered-access buffers bound with the targets to storage
    // binding points 8 onwards (buffer i at 8 + i).
    bool BindTargetStorage();
    // Whether a uniform of the program is an image (a texture parameter a
    // pass writes, bound to an image unit): 2 for a 2D image, 3 for a 3D
    // one, 0 for none.
    int ImageUniformKind(unsigned program, Vyx::Objects::UString* name);
    // Copies what the device wrote into the storage buffers back into their
    // own bytes (so that every later reader sees it) and forgets them.
    void ReadBackStorage(std::vector<Vyx::Objects::AutoPtr<AStructuredBuffer>>& buffers);
    unsigned TextureName(TextureInstance& instance, int lod);
    // The maps of the drawing scheme's image-based lighting for effects that
    // read them (IBLEnabled, IBLDiffuseMap, IBLGlossyMap, IBLExponents), on
    // the texture units from `unit` on.
    void BindImageBasedLighting(ADrawContext& context, unsigned program, int unit);
    // The texture's GL object, made and uploaded when missing or changed; 0
    // when the format cannot be sampled here.
    unsigned EnsureTexture(ASimpleTexture* texture);
    unsigned SamplerName(ASamplerState* sampler);
    bool CompilePrograms(ARenderEffect& effect, std::string& error);
    // Binds the vertex and instance streams and the index buffer of a draw; false
    // (with nothing to draw) when they cannot be made ready.
    bool BindMeshStreams(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                         AIndexBuffer* indices, AVertexBuffer* instances, unsigned& glMode);

    struct Framebuffer
    {
        unsigned name = 0;
        unsigned colours[8] = {};
        int levels[8] = {};
        int layers[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        unsigned depth = 0;
        int depthLevel = 0;
        int depthLayer = -1;
    };

    GLContext mContext;
    unsigned mVao = 0;
    // The commands of indirect multi-draws, refilled for each one.
    unsigned mIndirectBuffer = 0;
    int64_t mIndirectBytes = 0; // what the indirect buffer holds, as the memory monitor counts it
    std::vector<Framebuffer> mFramebuffers;
    std::map<std::pair<unsigned, const void*>, int> mUniforms;
    std::map<std::pair<unsigned, const void*>, int> mImageUniforms;
    unsigned mProgram = 0;
    // The program bound is a compute pass's.
    bool mComputeProgram = false;
    // Storage buffers of the pass begun, read back after each dispatch.
    std::vector<Vyx::Objects::AutoPtr<AStructuredBuffer>> mPassStorage;
    // Buffers bound with the targets that passes may have written, read back
    // when the targets are bound again.
    std::vector<Vyx::Objects::AutoPtr<AStructuredBuffer>> mTargetStorage;
    bool mWarnedThread = false;
    bool mQueryActive = false;
    int mDebugEvents = 0; // events begun and not ended
    int mDebugGroups = 0; // of those, the ones pushed as debug groups (the stack is bounded)
    GpuHandle mDefaultSampler;
};

} // namespace Vyx::Devices
