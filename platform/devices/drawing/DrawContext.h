#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx::Objects
{
class SharedMatrix;
class APlaneSetBase;
class ALocale;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class AVirtualDevice;
class EffectInstance;
class IRenderItem;
class IRenderGeom;
class GraphicScheme;
class ShaderStageSet;
class ISelectionRegion;
class TextureInstance;

// The state with which items are drawn on a device: world, view and projection,
// the values effects read (draw-order depth, line weight, depth priority), the
// override effect instance and the pass flags. A context without a device serves
// traversals that only compute.
class VYX_DEVICES_API ADrawContext : public Vyx::Objects::ARefCounted, public Vyx::Objects::IClone
{
public:
    explicit ADrawContext(AVirtualDevice* device = nullptr);
    ADrawContext(const ADrawContext& other);
    ADrawContext& operator=(const ADrawContext& other);
    ~ADrawContext() override;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;

    AVirtualDevice* VirtualDevice() const { return mDevice; }
    void VirtualDevice(AVirtualDevice* device);
    bool HasVirtualDevice() const { return mDevice != nullptr; }

    // Matrices (row vectors: p' = p M). The shared matrices are held by one
    // reference; null stands for the identity.
    Vyx::Objects::SharedMatrix* WorldMatrix() const { return mWorldShared; }
    // Setting the matrix already held changes nothing: skipped inline, as
    // items of one node set it once each.
    void WorldMatrix(Vyx::Objects::SharedMatrix* world)
    {
        if (world != mWorldShared)
            ExchangeWorldMatrix(world);
    }
    Vyx::Objects::SharedMatrix* ViewMatrix() const { return mViewShared; }
    void ViewMatrix(Vyx::Objects::SharedMatrix* view, const void* locale = nullptr);
    Vyx::Objects::SharedMatrix* ProjMatrix() const { return mProjShared; }
    void ProjMatrix(Vyx::Objects::SharedMatrix* projection, const void* locale = nullptr);
    // The values of the matrices above.
    const Vyx::Objects::ADevMatrix& World() const { return mWorld; }
    const Vyx::Objects::ADevMatrix& View() const { return mView; }
    const Vyx::Objects::ADevMatrix& Projection() const { return mProj; }
    const Vyx::Objects::ADevMatrix& ViewProjMatrix() const { return mViewProj; }
    const Vyx::Objects::ADevMatrix& ViewProjInverse() const { return mViewProjInverse; }
    const Vyx::Objects::ADevMatrix& ViewInverse() const { return mViewInverse; }
    // The locale of the view (held by one reference); null means world space. The
    // view matrix maps that locale's coordinates to view space.
    Vyx::Objects::ALocale* ViewLocale() const { return mViewLocale; }
    void ViewLocale(Vyx::Objects::ALocale* locale);
    // The view matrix in the view locale, and the view-projection in it.
    const Vyx::Objects::ADevMatrix& ViewLocaleMatrix() const { return mView; }
    const Vyx::Objects::ADevMatrix& ViewLocaleProjMatrix() const { return mViewProj; }
    const Vyx::Objects::ADevMatrix& ViewLocaleProjInverse() const { return mViewProjInverse; }

    // Orthographic when the projection's last column is (0, 0, 0, 1).
    bool IsOrthographic() const;

    // The eye and its axes, in world space, from the view matrix.
    vec3<float> ViewPosition() const;
    vec3<float> ViewDirection() const;
    vec3<float> ViewUp() const;
    vec3<float> ViewRight() const;
    // The six planes of the view volume (left, right, bottom, top, near, far), each
    // (a, b, c, d) with a x + b y + c z + d >= 0 inside.
    const vec4<float>* ViewPlanes() const { return mPlanes; }
    // The same six planes as a plane set, all enabled.
    Vyx::Objects::XPlaneSet<float> ViewPlaneSet() const;

    // The region of the current selection query (held by one reference);
    // null outside picking.
    ISelectionRegion* SelectionRegion() const { return mRegion; }
    void SelectionRegion(ISelectionRegion* region);

    // Width and height of the viewport in pixels; from the device unless set.
    vec2<int> ViewportSize() const;
    void ViewportSize(int width, int height);

    EffectInstance* OverrideEffectInstance() const { return mOverride; }
    void OverrideEffectInstance(EffectInstance* instance);
    // The bits of what is overridden while items draw: kOverrideInstance
    // while a draw routine draws through an instance of its own.
    static constexpr unsigned kOverrideInstance = 2;
    unsigned OverrideBits() const { return mOverrideBits; }
    void OverrideBits(unsigned bits) { mOverrideBits = bits; }
    // Items draw with nested effect data: the context's instance stands in
    // for a local one that draw routines write to.
    bool NestedEffect() const { return mNestedEffect; }
    void NestedEffect(bool on) { mNestedEffect = on; }

    // The depth texture that depth peeling compares with, and the thickness
    // map that translucency reads (each held by one reference; null: none).
    TextureInstance* DepthTexture() const { return mDepthTexture; }
    void DepthTexture(TextureInstance* texture);
    TextureInstance* ThicknessMap() const { return mThicknessMap; }
    void ThicknessMap(TextureInstance* texture);

    float LineWeight() const { return mLineWeight; }
    void LineWeight(float weight) { mLineWeight = weight; }
    float DepthPriority() const { return mDepthPriority; }
    void DepthPriority(float priority) { mDepthPriority = priority; }
    // The draw-order depth effects read as "DrawOrderZ".
    float DrawOrderZ() const { return mDrawOrderZ; }
    void DrawOrderZ(float z) { mDrawOrderZ = z; }
    vec4<float> ExtraColorAndAlpha() const { return mExtraColor; }
    void ExtraColorAndAlpha(const vec4<float>& c) { mExtraColor = c; }
    double FrameTime() const { return mFrameTime; }
    void FrameTime(double t) { mFrameTime = t; }

    IRenderItem* ActiveItem() const { return mActiveItem; }
    void ActiveItem(IRenderItem* item) { mActiveItem = item; }
    IRenderGeom* ActiveGeometry() const { return mActiveGeometry; }
    void ActiveGeometry(IRenderGeom* geometry) { mActiveGeometry = geometry; }
    EffectInstance* ActiveEffectInstance() const { return mActiveInstance; }
    void ActiveEffectInstance(EffectInstance* instance) { mActiveInstance = instance; }

    // A draw method that replaces the items' own drawing while set (null:
    // none). A render item calls it with itself active, its geometry as the
    // active geometry and the instance it draws with as the active instance.
    using DrawMethod = void (*)(ADrawContext& context);
    DrawMethod OverrideDrawMethod() const { return mDrawMethod; }
    void OverrideDrawMethod(DrawMethod method) { mDrawMethod = method; }
    // The draw method an override draws through after its own work (null:
    // the item's own drawing); set by whoever installs the override, so that
    // overrides nest per context (copies of the context keep it).
    DrawMethod ChainedDrawMethod() const { return mChainedDrawMethod; }
    void ChainedDrawMethod(DrawMethod method) { mChainedDrawMethod = method; }

    // Per-pass level-of-detail figures: the LOD projection scale and the viewport
    // extent (the larger of the viewport's width and height, in pixels), and the
    // levels the traversal state of the node being drawn gives (its Activate):
    // meshes with levels of detail and curve fills read the geometry level.
    float LODProjectionScale() const { return mLODScale; }
    void LODProjectionScale(float scale) { mLODScale = scale; }
    float ViewportExtent() const { return mViewportExtent; }
    void ViewportExtent(float extent) { mViewportExtent = extent; }
    float GeometryLOD() const { return mGeometryLOD; }
    void GeometryLOD(float lod) { mGeometryLOD = lod; }
    float TextureLOD() const { return mTextureLOD; }
    void TextureLOD(float lod) { mTextureLOD = lod; }
    float ShaderLOD() const { return mShaderLOD; }
    void ShaderLOD(float lod) { mShaderLOD = lod; }
    int Tessellation() const { return mTessellation; }
    void Tessellation(int setting) { mTessellation = setting; }

    // The scene filter handed to every world iterator of the pass.
    Vyx::Objects::ESceneFilter SceneFilter() const { return mSceneFilter; }
    void SceneFilter(Vyx::Objects::ESceneFilter filter) { mSceneFilter = filter; }

    // Graphic schemes and shader stage sets (held by one reference each).
    GraphicScheme* GlobalGraphicScheme() const { return mGlobalScheme; }
    void GlobalGraphicScheme(GraphicScheme* scheme);
    GraphicScheme* LocalGraphicScheme() const { return mLocalScheme; }
    void LocalGraphicScheme(GraphicScheme* scheme);
    // The local scheme when there is one, else the global one.
    GraphicScheme* ActiveGraphicScheme() const { return mLocalScheme ? mLocalScheme : mGlobalScheme; }
    ShaderStageSet* LocalShaderStageSet() const { return mStageSet; }
    void LocalShaderStageSet(ShaderStageSet* stages);

    // Clipping planes of the pass (held by one reference), with the mask of the
    // enabled planes.
    Vyx::Objects::APlaneSetBase* ClippingPlanes() const { return mClipPlanes; }
    void ClippingPlanes(Vyx::Objects::APlaneSetBase* planes, unsigned enabledMask = 0xFFFFFFFFu);
    unsigned ClippingPlaneMask() const { return mClipMask; }

    // Tile placement of the pass.
    vec2<float> TileScale() const { return mTileScale; }
    void TileScale(const vec2<float>& scale) { mTileScale = scale; }
    vec2<float> TileOffset() const { return mTileOffset; }
    void TileOffset(const vec2<float>& offset) { mTileOffset = offset; }

    // Flags of the pass.
    bool IsDeferredDrawing() const { return mDeferred; }
    void SetDeferredDrawing() { mDeferred = true; }
    void ClearDeferredDrawing() { mDeferred = false; }
    bool IsParallelPass() const { return mParallelPass; }
    void IsParallelPass(bool b) { mParallelPass = b; }
    bool IsMultiThreaded() const { return mMultiThreaded; }
    void IsMultiThreaded(bool b) { mMultiThreaded = b; }
    bool IsDrawing() const { return mDrawing; }
    void IsDrawing(bool b) { mDrawing = b; }
    bool GetIsAborted() const { return mAborted; }
    void SetIsAborted(bool b) { mAborted = b; }
    bool IsTransparentPass() const { return mTransparentPass; }
    void IsTransparentPass(bool b) { mTransparentPass = b; }
    bool ClaimExemption() const { return mClaimExemption; }
    void ClaimExemption(bool b) { mClaimExemption = b; }
    bool IsValidForPass() const { return mValidForPass; }
    void IsValidForPass(bool b) { mValidForPass = b; }

private:
    void ExchangeWorldMatrix(Vyx::Objects::SharedMatrix* world);
    void UpdateDerived();

    AVirtualDevice* mDevice;
    Vyx::Objects::SharedMatrix* mWorldShared = nullptr;
    Vyx::Objects::SharedMatrix* mViewShared = nullptr;
    Vyx::Objects::SharedMatrix* mProjShared = nullptr;
    Vyx::Objects::ADevMatrix mWorld, mView, mProj, mViewProj, mViewProjInverse, mViewInverse;
    vec4<float> mPlanes[6];
    int mViewportW = -1, mViewportH = -1;
    EffectInstance* mOverride = nullptr;
    unsigned mOverrideBits = 0;
    bool mNestedEffect = false;
    TextureInstance* mDepthTexture = nullptr;
    TextureInstance* mThicknessMap = nullptr;
    IRenderItem* mActiveItem = nullptr;
    IRenderGeom* mActiveGeometry = nullptr;
    EffectInstance* mActiveInstance = nullptr;
    DrawMethod mDrawMethod = nullptr;
    DrawMethod mChainedDrawMethod = nullptr;
    float mLODScale = 1.0f, mViewportExtent = 0.0f, mGeometryLOD = 1.0f, mTextureLOD = 1.0f,
          mShaderLOD = 1.0f;
    int mTessellation = 0;
    Vyx::Objects::ESceneFilter mSceneFilter = Vyx::Objects::eSceneFilterOriginal;
    GraphicScheme* mGlobalScheme = nullptr;
    GraphicScheme* mLocalScheme = nullptr;
    ShaderStageSet* mStageSet = nullptr;
    Vyx::Objects::APlaneSetBase* mClipPlanes = nullptr;
    Vyx::Objects::ALocale* mViewLocale = nullptr;
    ISelectionRegion* mRegion = nullptr;
    unsigned mClipMask = 0;
    vec2<float> mTileScale{1.0f, 1.0f};
    vec2<float> mTileOffset{0.0f, 0.0f};
    bool mClaimExemption = false, mValidForPass = true;
    float mLineWeight = 1.0f;
    float mDepthPriority = 0.0f;
    float mDrawOrderZ = 1.0f;
    vec4<float> mExtraColor{1.0f, 1.0f, 1.0f, 1.0f};
    double mFrameTime = 0.0;
    bool mDeferred = false, mParallelPass = false, mMultiThreaded = false, mDrawing = false, mAborted = false,
         mTransparentPass = false;
};

} // namespace Vyx::Devices
