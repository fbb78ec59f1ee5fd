#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/states/RenderStates.h"
#include "platform/objects/Formats.h"
#include "platform/objects/containers/DelegateSet.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/os/OS.h"

namespace Vyx::Objects
{
class IDelete;
class UString;
struct Box3;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class ADrawContext;
class ARenderEffect;
class ATarget;
class ADeviceQuery;
class AVertexBuffer;
class AIndexBuffer;
class AMultiDrawIndirectInventory;
class DevCacheManager;
class EffectInstance;
class ASamplerState;
class ASimpleTexture;

// What a device can do. Each answer only selects a branch of its callers.
struct VYX_DEVICES_API ADeviceCaps
{
    bool multiThreadedTraversal = false;
    bool occlusionQueries = false;
    int simultaneousTargets = 1;
    bool targetsDifferentFormat = false;
    int clippingPlaneLimit = 0;
    // Rendered images (and read-backs) have their first row at the top.
    bool topOrigin = true;
    // Texture coordinate v grows downward in images.
    bool textureOriginTop = true;
    float pixelCenter = 0.5f;
    bool sixteenBitIndices = true;
    int vertexLimit = 0x7FFFFFFF;
    int maxPrimitiveCount = 0x7FFFFFFF;
    int maxTextureSize = 16384;
    int shaderLevel = 50;
    // Blending with a second source colour of the pixel stage (dual-source blending).
    bool dualSourceBlending = true;
    // Multisampled depth targets can be sampled as textures (read per sample).
    bool multisampledDepthTextures = false;

    // A capability by kind and detail: (1, 8) whether multisampled depth can
    // be sampled as a texture. False for any other question.
    bool Query(int kind, int detail) const { return kind == 1 && detail == 8 && multisampledDepthTextures; }

    // A format the device supports for a usage (1 colour target, 2 depth-stencil,
    // 8 sampled): depth-stencil usage gets format 1 unless the format is a depth format.
    Vyx::Objects::EFormat GetCompatibleFormat(Vyx::Objects::EFormat format, int usage, int = 1,
                                              int = 0) const;

    // Formats that cannot be sampled as textures (raster usage 8).
    std::vector<Vyx::Objects::EFormat> unsampledFormats;
    // Whether the device supports the format for a raster usage: sampled (8)
    // unless listed in unsampledFormats; for another usage when it is its own
    // compatible format. Never for EFORMAT_UNKNOWN.
    bool SupportsFormat(Vyx::Objects::EFormat format, int usage) const;
};

// A device that draws. The library tells devices apart only by their interned class
// names ("VirtualDeviceGLCore" for the OpenGL-core device). Pixel rectangles
// (viewport, scissor, regions) are in pixels of the bound target, with the origin
// at its top-left corner: (left, top, right, bottom).
class VYX_DEVICES_API AVirtualDevice : public Vyx::Objects::ARefCounted
{
public:
    AVirtualDevice(int width, int height);
    ~AVirtualDevice() override;

    void* GetInterface(Vyx::Objects::UString* id) override;
    static Vyx::Objects::UString* InterfaceID();

    // The device's own name (not its class name).
    virtual Vyx::Objects::UString* Name() = 0;
    virtual int FeatureLevel() const { return 45; }
    const ADeviceCaps& Caps() const { return mCaps; }
    DevCacheManager& Caches() { return *mCaches; }
    // A process-unique id (GL objects are kept per device id).
    uint64_t DeviceID() const { return mId; }
    int FrameNumber() const { return mFrame; }

    // Frames and scenes bracket drawing. EndFrame advances the frame stamp.
    virtual void BeginFrame(void* context = nullptr);
    virtual void EndFrame();
    virtual void BeginDraw();
    virtual void EndDraw(bool present = false);

    // Render target i (0: the device's own colour target); null when none.
    virtual ATarget* RenderTarget(int index = 0);
    virtual ATarget* DepthStencilTarget();
    // Binds colour targets (null entries allowed) and a depth-stencil target;
    // count 0 binds the device's own targets again.
    virtual bool BindTargets(int count, ATarget* const* targets, ATarget* depthStencil);
    // The same, choosing whether colour writes convert linear values to sRGB (for
    // sRGB target formats).
    bool BindTargets(int count, ATarget* const* targets, ATarget* depthStencil, bool srgbWrite, bool)
    {
        mSRGBWrite = srgbWrite;
        return BindTargets(count, targets, depthStencil);
    }
    bool SRGBWrite() const { return mSRGBWrite; }
    // The same with unordered-access resources (buffers effects write to; up to
    // 8, not held by the device) and their initial counts.
    bool BindTargets(int count, ATarget* const* targets, ATarget* depthStencil, int uavCount,
                     Vyx::Objects::ARefCounted* const* uavs, const int* initialCounts);
    int BoundUnorderedAccessViewCount() const { return mUAVCount; }
    Vyx::Objects::ARefCounted* BoundUnorderedAccessView(int i) const
    {
        return i >= 0 && i < mUAVCount ? mUAVs[i] : nullptr;
    }
    // Fills an unordered-access resource (a structured buffer) with the four
    // 32-bit values, repeated; false for a resource that is not one.
    virtual bool ClearUnorderedAccessView(Vyx::Objects::ARefCounted* resource, const int values[4]);
    ATarget* BoundTarget(int i) const;
    int BoundTargetCount() const { return mBoundCount; }
    ATarget* BoundDepthStencil() const { return mBoundDepth; }

    // Viewport (left, top, right, bottom), or null for the whole bound target.
    virtual void Viewport(const float* ltrb);
    // A list of viewports (boxes in pixels, x and y of their minimum and maximum
    // corners giving the rectangle). Our devices draw into the first one; an
    // empty list leaves the viewport as it is.
    virtual void Viewports(int count, const Vyx::Objects::Box3* boxes);
    void GetViewport(float ltrb[4]) const;
    virtual void Scissor(const float* ltrb);
    void GetScissor(float ltrb[4]) const;
    bool ScissorEnabled() const { return mRaster.scissorEnable; }

    // Clears the bound targets (flags: EClearFlags bits).
    virtual void Clear(unsigned flags, const float rgba[4], float depth, int stencil);
    // Clears a rectangle between two corners (x0, y0) inclusive and (x1, y1) exclusive.
    virtual void ClearRegion(int x0, int y0, int x1, int y1, unsigned flags, const float rgba[4], float depth,
                             int stencil);
    // Per-thread bookkeeping of parallel traversals: a thread about to draw, a thread
    // leaving the task scheduler, the end of the traversal thread. Our devices draw
    // through one context, so these only count.
    virtual void PrepareThreadForDrawing();
    virtual void ReleaseThread();
    virtual void TraversalThreadEnded();
    int PreparedThreadCount() const { return mPreparedThreads.load(); }

    // Debugger events: a named event, its end, a marker.
    virtual void BeginEvent(const wchar* name);
    virtual void EndEvent();
    virtual void SetMarker(const wchar* name);

    // Hands the recorded commands to the rasterizer (GL: glFlush).
    virtual void Submit(ESubmitMode mode);
    virtual void CommandMode(ECommandMode mode);

    // Render states: set, read, push and pop (one stack per kind).
    virtual void SetBlendState(const ABlendState& state);
    virtual void SetDepthStencilState(const ADepthStencilState& state);
    virtual void SetRasterizerState(const ARasterizerState& state);
    // The alpha test effects apply (as AlphaTestFunction and AlphaTestReference);
    // the function is "always" while the test is off.
    void AlphaTest(bool enabled, ECompare function, float reference)
    {
        mAlphaTest = enabled;
        mAlphaFunction = function;
        mAlphaReference = reference;
    }
    bool AlphaTestEnabled() const { return mAlphaTest; }
    ECompare AlphaTestFunction() const { return mAlphaFunction; }
    float AlphaTestReference() const { return mAlphaReference; }
    const ABlendState& BlendState() const { return mBlend; }
    const ADepthStencilState& DepthStencilState() const { return mDepth; }
    const ARasterizerState& RasterizerState() const { return mRaster; }
    virtual void PushBlendState();
    virtual void PopBlendState();
    virtual void PushDepthStencilState();
    virtual void PopDepthStencilState();
    virtual void PushRasterizerState();
    virtual void PopRasterizerState();

    // Drawing with an effect: BeginEffect answers the number of passes (0 when the
    // effect cannot draw on this device), BeginPass applies pass p with the
    // context's matrices and the instance's values, DrawMesh draws. The effect
    // begun belongs to the calling thread, so draws on several threads at once
    // each keep their own until they end it.
    virtual int BeginEffect(ADrawContext& context, const EffectInstance& instance);
    // The instance that draws `instance`: itself, or for a specializing
    // effect the instance of the variant its key selects (values translated);
    // null when nothing can be drawn with it.
    const EffectInstance* ResolveInstance(ADrawContext& context, const EffectInstance& instance);
    virtual bool BeginPass(ADrawContext& context, const EffectInstance& instance, int pass);
    virtual void EndEffect();
    // Compute work: runs the compute pass begun with BeginPass in (x, y, z)
    // work groups. Storage buffers the pass reads and writes are its effect's
    // buffer parameters; the device's copy of what the pass wrote is the one
    // later passes, draws and read-backs see. False (nothing run) when no
    // compute pass is begun, a count is not positive or the device cannot
    // compute (the base device cannot).
    virtual bool Dispatch(int x, int y, int z);
    // Ends a dispatch's hold on its resources: what it wrote is made visible
    // to any later use and its storage and image bindings are released.
    // `flags` is 0 (no other kinds are defined).
    virtual void PostDispatchReset(int flags);
    // With an instance buffer the geometry is drawn once per instance vertex, the
    // instance fields advancing per instance.
    virtual void DrawMesh(ADrawContext& context, Vyx::Objects::EPrimitiveType primitiveType,
                          AVertexBuffer* vertices, AIndexBuffer* indices, AVertexBuffer* instances = nullptr);
    // Draws every indexed draw of `draws` over the shared buffers at once; each
    // draw's start instance picks the instance record its vertices read.
    virtual void DrawMeshIndirect(ADrawContext& context, Vyx::Objects::EPrimitiveType primitiveType,
                                  AVertexBuffer* vertices, AIndexBuffer* indices, AVertexBuffer* instances,
                                  const AMultiDrawIndirectInventory& draws);
    // The effect begun on this device by the calling thread, and the instance it
    // draws (null when none is).
    ARenderEffect* ActiveEffect() const;
    // Begins `instance`, drawn through `drawn` (ResolveInstance's answer).
    int BeginEffectWith(ADrawContext& context, const EffectInstance& instance, const EffectInstance& drawn);
    const EffectInstance* ActiveInstance() const;
    // The device on which the calling thread has begun `effect`, or null.
    static AVirtualDevice* DeviceDrawing(const ARenderEffect& effect);

    // Makes what an effect needs on this device (GL: compiles its programs when
    // called on the owning thread). False with a message when the effect cannot draw.
    virtual bool PrepareEffect(ARenderEffect& effect, std::string& error);

    // Reads pixels of a target into dst, rows top first, each row rowPitch bytes:
    // colour as the format's bytes, R32_UINT as 32-bit ids, depth as floats.
    virtual bool ReadPixels(ATarget* target, int x, int y, int width, int height, void* dst, size_t rowPitch);
    // Replaces all pixels of a target (rows top first, in the target's format).
    virtual bool WritePixels(ATarget* target, const void* src, size_t rowPitch);
    // Copies what the device holds of one level of a texture (drawn into
    // through its targets) into the texture's own texels, without making the
    // device upload them again. The base device holds none and answers false.
    virtual bool ReadTexture(ASimpleTexture* texture, int level);

    // Copies all of a target into another of the same size and format; a rectangle
    // [min, max) of one into another at destinationMin. False when the copy fails.
    virtual bool CopyTarget(ATarget* source, ATarget* destination);
    virtual bool CopyRegion(ATarget* source, const int min[2], const int max[2], ATarget* destination,
                            const int destinationMin[2]);

    // Buffer-to-buffer copies, for merged meshes that are rebuilt: `amount`
    // 32-bit words of a vertex stream, `count` indices of an index buffer,
    // from one offset of the source to one of the destination (in the same
    // units). Buffers keep their data on the processor, so the copy is made
    // there and the destination uploads again at its next draw. False, with
    // nothing copied, when a range lies outside its buffer.
    virtual bool CopyBuffer(AVertexBuffer* source, int sourceStream, int sourceOffset, int amount,
                            AVertexBuffer* destination, int destinationStream, int destinationOffset);
    virtual bool CopyBuffer(AIndexBuffer* source, int sourceOffset, int count, AIndexBuffer* destination,
                            int destinationOffset);

    // Command bundles: BeginBundle asks to record the draws that follow into
    // the bundle of the slot (an empty slot, which the device then fills with
    // a bundle of its own) or to replay the one it holds, until EndBundle.
    // The base device has no bundles and answers false: the caller then draws
    // directly.
    virtual bool BeginBundle(Vyx::Objects::IDelete** slot, int textureSlots, int textureSlotsAgain);
    virtual void EndBundle(Vyx::Objects::IDelete** slot);

    // Occlusion queries (see ADeviceQuery); the base device cannot run them.
    virtual bool BeginQuery(ADeviceQuery& query);
    virtual void EndQuery(ADeviceQuery& query);
    virtual bool QueryResult(ADeviceQuery& query, uint64_t& samples, bool flush);

    // The sampler state the device hands out for textures without one of their own
    // (linear filtering, clamped addresses).
    virtual ASamplerState* StockSamplerState();

    // Frees what can be made again: the device-lost callbacks run first, the targets
    // nobody holds are dropped, then the device-restored callbacks run.
    virtual bool Reset();

    // Callbacks told when the device loses and gets back what it made.
    using DeviceCallback = void (*)(void* context, AVirtualDevice* device);
    _DelegateSet<DeviceCallback>& DeviceLostCallbacks() { return mLost; }
    _DelegateSet<DeviceCallback>& DeviceRestoredCallbacks() { return mRestored; }

protected:
    ADeviceCaps mCaps;
    Vyx::Objects::AutoPtr<ATarget> mTarget0;
    Vyx::Objects::AutoPtr<ATarget> mDepth0;
    ATarget* mBound[8] = {};
    int mBoundCount = 1;
    ATarget* mBoundDepth = nullptr;
    float mViewport[4] = {0, 0, 0, 0};
    float mScissor[4] = {0, 0, 0, 0};
    ABlendState mBlend;
    ADepthStencilState mDepth;
    ARasterizerState mRaster;
    int mFrame = 0;
    bool mSRGBWrite = false;
    int mUAVCount = 0;
    Vyx::Objects::ARefCounted* mUAVs[8] = {};
    bool mAlphaTest = false;
    ECompare mAlphaFunction = eCompareAlways;
    float mAlphaReference = 0.0f;
    std::atomic<int> mPreparedThreads{0};

    // Size of the first bound target (or the device's own).
    void BoundSize(int& width, int& height) const;

private:
    void RunCallbacks(_DelegateSet<DeviceCallback>& set);

    _DelegateSet<DeviceCallback> mLost;
    _DelegateSet<DeviceCallback> mRestored;
    Vyx::Objects::AutoPtr<DevCacheManager> mCaches;
    uint64_t mId;
    std::vector<ABlendState> mBlendStack;
    std::vector<ADepthStencilState> mDepthStack;
    std::vector<ARasterizerState> mRasterStack;
};

} // namespace Vyx::Devices
