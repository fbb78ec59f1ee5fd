/*
 * Draws one frame of a scene, whole or as a tile of a larger image, by setting inputs on a chain
 * of fragments and running them in turn. The public calls record mode, scene and tile, then meet
 * in RenderFrame, which prepares the draw context and scheme for RenderImpl. Lighting data comes
 * first (sky cube, voxels, shadow maps), then depth, then the scene in a floating-point target,
 * and last the image passes that write the final target. Tiles reuse the voxels of the set-up
 * call, so that call must come before them. Small guard classes undo device and cache changes when
 * a frame returns.
 */
#include "illumination/GIRenderer.h"

#include <algorithm>

#include "illumination/FragmentInputs.h"
#include "platform/devices/system/DevCacheManager.h"
#include "illumination/GIRenderStateScope.h"
#include "illumination/GIShadowMapPass.h"
#include "platform/devices/voxels/VCTHistogram.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "renderers/scene/VyxScene.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
namespace In = FragmentInputs;

namespace
{
using Objects::AutoPtr;
using Objects::EFormat;

// Edge of the voxel volume that voxel cone tracing fills and samples.
constexpr int kVoxelResolution = 64;

// A work target of the device's target cache for the length of a frame:
// given back to the cache however the frame ends.
class FrameTarget
{
public:
    FrameTarget() = default;
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;
    ~FrameTarget() { Reset(); }

    // Gives back a target already held before asking for the next, so one object can be reused
    // without losing track of a cache entry. False means the cache had no target to give, and the
    // caller ends the frame.
    bool Acquire(Devices::AVirtualDevice& device, int width, int height, EFormat format, int samples)
    {
        Reset();
        mCache = &device.Caches().Targets();
        mTarget = mCache->AcquireTarget(width, height, format, samples);
        return mTarget.Get() != nullptr;
    }
    // May be called early, as RenderImpl does with the multisampled image once it is resolved, and
    // again by the destructor, which then finds nothing to release.
    void Reset()
    {
        if (mTarget && mCache)
            mCache->Release(mTarget.Get());
        mTarget = nullptr;
    }
    Devices::ATarget* Get() const { return mTarget.Get(); }

private:
    Devices::TargetCache* mCache = nullptr;
    AutoPtr<Devices::ATarget> mTarget;
};

// The draw context's global and local schemes, taken off it and given back
// on every exit.
class SchemesTaken
{
public:
    explicit SchemesTaken(Devices::ADrawContext& context) : mContext(context) {}
    ~SchemesTaken() { GiveBack(); }
    SchemesTaken(const SchemesTaken&) = delete;
    SchemesTaken& operator=(const SchemesTaken&) = delete;

    // A second call must not run the body: it would read back the nulls set by the first and lose
    // the kept schemes.
    void Take()
    {
        if (mTaken)
            return;
        mGlobal = mContext.GlobalGraphicScheme();
        mLocal = mContext.LocalGraphicScheme();
        mContext.GlobalGraphicScheme(nullptr);
        mContext.LocalGraphicScheme(nullptr);
        mTaken = true;
    }
    // Clearing the flag makes the destructor harmless after an explicit call. The kept pointers
    // stay set, so Global and Local still answer afterwards.
    void GiveBack()
    {
        if (!mTaken)
            return;
        mContext.GlobalGraphicScheme(mGlobal.Get());
        mContext.LocalGraphicScheme(mLocal.Get());
        mTaken = false;
    }
    Devices::GraphicScheme* Global() const { return mGlobal.Get(); }
    Devices::GraphicScheme* Local() const { return mLocal.Get(); }

private:
    Devices::ADrawContext& mContext;
    AutoPtr<Devices::GraphicScheme> mGlobal;
    AutoPtr<Devices::GraphicScheme> mLocal;
    bool mTaken = false;
};

// What the device had bound when a frame began, put back however it ends:
// colour and depth-stencil targets, viewport and scissor.
class DeviceKept
{
public:
    // Keeps at most eight colour targets, the size of mTargets. They are held as plain pointers,
    // so whatever was bound must outlive this object.
    explicit DeviceKept(Devices::AVirtualDevice& device) : mDevice(device)
    {
        mCount = std::min(device.BoundTargetCount(), 8);
        for (int i = 0; i < mCount; ++i)
            mTargets[i] = device.BoundTarget(i);
        mDepth = device.BoundDepthStencil();
        device.GetViewport(mViewport);
        device.GetScissor(mScissor);
    }
    ~DeviceKept()
    {
        // Targets go back first and the rectangles last, so that nothing the binding does to the
        // viewport or scissor can outlast this destructor.
        mDevice.BindTargets(mCount, mTargets, mDepth);
        mDevice.Viewport(mViewport);
        mDevice.Scissor(mScissor);
    }
    DeviceKept(const DeviceKept&) = delete;
    DeviceKept& operator=(const DeviceKept&) = delete;

private:
    Devices::AVirtualDevice& mDevice;
    int mCount = 0;
    Devices::ATarget* mTargets[8] = {};
    Devices::ATarget* mDepth = nullptr;
    float mViewport[4];
    float mScissor[4];
};

// RenderImpl divides by the columns and rows to place a tile and by the longer image edge to size
// the set-up, so zero in these fields must never get that far. The margins are not checked.
bool ValidTask(const ASceneRenderer::TileRenderTask& t)
{
    return t.imageWidth > 0 && t.imageHeight > 0 && t.columns > 0 && t.rows > 0;
}

// A null fragment counts as a failed pass, so callers need one test for both cases.
bool Run(ScriptInterpreter& interpreter, Devices::AFragment* fragment)
{
    return fragment && interpreter.RenderFragment(fragment);
}
} // namespace

// The mode returns to idle whether or not the frame succeeded. The scene pointer stays, so a later
// direct RenderFrame draws the same scene again, and must find it alive.
void GIRenderer::RenderScene(VyxScene* scene)
{
    mRenderMode = eModeScene;
    mScene = scene;
    RenderFrame();
    mRenderMode = eModeIdle;
}

// Copies the task, since each later TiledRender works from the copy. The mode stays at tile set-up
// until the first tile or TiledRenderEnd changes it. A null task becomes a default one and goes
// through the same check.
void GIRenderer::TiledRenderBegin(VyxScene* scene, TileRenderTask* task)
{
    mScene = scene;
    mRenderMode = eModeTileSetup;
    mTileState->task = task ? *task : TileRenderTask();
    if (!ValidTask(mTileState->task))
    {
        // A grid without columns or rows, or an image without pixels, has no
        // tiles: refused rather than divided by.
        Devices::Sys::Error(u"GIRenderer: a tiled image needs a size and at least one column and row.");
        return;
    }
    RenderFrame();
}

// Stores the tile's place, region and projection for RenderImpl to pick up. The grid itself comes
// from the task of TiledRenderBegin, which is why that task is checked again here.
void GIRenderer::TiledRender(TileDescription* tile)
{
    mRenderMode = eModeTile;
    if (!tile)
        return;
    mTileState->column = tile->column;
    mTileState->row = tile->row;
    // Four floats in the order minimum x, minimum y, maximum x, maximum y, measured in pixels of
    // the whole image and not of the tile.
    std::copy(tile->region, tile->region + 4, mTileState->region);
    mTileState->projection = tile->projection;
    if (!ValidTask(mTileState->task))
    {
        Devices::Sys::Error(u"GIRenderer: a tile needs a tiled image begun with a size and a grid.");
        return;
    }
    RenderFrame();
}

void GIRenderer::TiledRenderEnd(TileRenderResult* result)
{
    if (result)
        result->done = true;
    mRenderMode = eModeIdle;
}

// With a host context, each frame works on a fresh clone, so that the schemes and projection set
// here do not reach the host. Without one, the renderer goes on with the context it already has.
bool GIRenderer::RenderFrame()
{
    if (!mScene)
        return false;
    if (Devices::ADrawContext* host = mParameters.hostDrawContext)
    {
        // The host's schemes are taken off while it is cloned, so the clone starts without them,
        // and are put back at once. The local pointers hold them in the meantime.
        AutoPtr<Devices::GraphicScheme> global = host->GlobalGraphicScheme();
        AutoPtr<Devices::GraphicScheme> local = host->LocalGraphicScheme();
        host->GlobalGraphicScheme(nullptr);
        host->LocalGraphicScheme(nullptr);
        AutoPtr<Devices::ADrawContext> clone = static_cast<Devices::ADrawContext*>(host->Clone());
        host->GlobalGraphicScheme(global.Get());
        host->LocalGraphicScheme(local.Get());
        if (clone)
        {
            // The renderer draws whole images: a host's tile placement is
            // not its own (tiles come through the tiled calls).
            clone->TileScale({1.0f, 1.0f});
            clone->TileOffset({0.0f, 0.0f});
            mDrawContext = clone;
        }
    }
    BuildGraphicScheme();
    mDrawContext->GlobalGraphicScheme(mGraphicScheme.Get());
    // The shadow loop in RenderImpl prefers a local scheme to the global one, so an empty local
    // scheme is what makes it use the lights built here.
    mDrawContext->LocalGraphicScheme(nullptr);
    return RenderImpl();
}

// Runs the passes in a fixed order in which each reads what earlier ones left, and returns false
// at the first required pass or target that fails. Needs a device, a scene with world and camera,
// the complete set of fragments, and both output targets.
bool GIRenderer::RenderImpl()
{
    Devices::AVirtualDevice* device = mDrawContext ? mDrawContext->VirtualDevice() : nullptr;
    if (!device || !mScene || !mScene->World() || !mScene->Camera())
        return false;
    if (MissingFragments(false))
    {
        Devices::Sys::Error(u"GIRenderer: a frame needs every fragment; Initialize names the missing ones.");
        return false;
    }
    const GIParameters& p = mParameters;
    if (!p.finalTarget || !p.depthStencilTarget)
        return false;
    const bool tile = mRenderMode == eModeTile;
    const bool setup = mRenderMode == eModeTileSetup;
    // RenderFrame is public and the mode outlasts a refused TiledRenderBegin, so a bad task can
    // still arrive here and is stopped before the divisions below.
    if ((tile || setup) && !ValidTask(mTileState->task))
        return false;
    // A set-up call always voxelizes when cone tracing is on, a tile never does, and a plain frame
    // does unless the caller keeps the earlier result. With a 4 by 3 grid the voxels are thus
    // filled once and read by twelve tiles.
    const bool prepareGI = p.enableVoxelConeTracing && (setup || (!tile && !p.keepGlobalIllumination));
    const bool forceShadows = setup || (!tile && !p.keepGlobalIllumination);

    // Whatever happens below, the device gets its targets, viewport and
    // scissor back, and the work targets go back to the cache.
    const DeviceKept kept(*device);
    ScriptInterpreter interpreter(mDrawContext.Get(), p.depthStencilTarget->Format());

    // Created on the first frame that needs it and kept for later ones, because tiles and frames
    // that skip voxelization read the old contents. At 64 x 64 x 64 texels of 8 bytes it takes 2
    // MiB. If creation fails the member stays empty and the next frame tries again.
    if (p.enableVoxelConeTracing && !mVoxelTexture)
    {
        AutoPtr<Devices::ASimpleTexture> volume =
            new Devices::ASimpleTexture(Devices::eRasterKindVolume, kVoxelResolution, kVoxelResolution,
                                        kVoxelResolution, Objects::EFORMAT_R16G16B16A16_FLOAT);
        if (volume->IsValid())
            mVoxelTexture = new Devices::TextureInstance(volume.Get(), device->Caches().SamplerStates().Acquire(
                                                                           Objects::Intern(u"LinearClamp")));
    }

    // Declared after the guard above and so destroyed before it: the state scope ends first, and
    // the host's targets, viewport and scissor go back last.
    GIRenderStateScope scope(*device, 1);

    Devices::ATarget* final = p.finalTarget;
    Devices::ATarget* depthStencil = p.depthStencilTarget;
    FrameTarget setupColor, setupDepth;
    // The set-up draws a small version of the whole image into its own targets and leaves the
    // host's alone. From here on, final and depthStencil mean these substitutes.
    if (setup)
    {
        const TileRenderTask& t = mTileState->task;
        const float m = static_cast<float>(std::max(t.imageWidth, t.imageHeight));
        // Scales the longer edge to 1024 and keeps the proportions: 4096 x 2048 has the factor
        // 0.25 and becomes 1024 x 512. Smaller images are scaled up in the same way.
        int w = static_cast<int>(static_cast<float>(t.imageWidth) * (1024.0f / m));
        int h = static_cast<int>(static_cast<float>(t.imageHeight) * (1024.0f / m));
        // Truncation can bring a very thin image to zero: 4096 x 2 gives a height of 0.5, cut to
        // 0. The size of the final target then stands in for that edge.
        if (w <= 0)
            w = final->Width();
        if (h <= 0)
            h = final->Height();
        if (!setupColor.Acquire(*device, w, h, device->Caps().GetCompatibleFormat(final->Format(), 8), 1) ||
            !setupDepth.Acquire(*device, w, h, device->Caps().GetCompatibleFormat(depthStencil->Format(), 8), 1))
            return false;
        mTileState->device = device;
        final = setupColor.Get();
        depthStencil = setupDepth.Get();
        device->Viewport(nullptr);
        device->Scissor(nullptr);
        Devices::ATarget* colour[1] = {final};
        device->BindTargets(1, colour, depthStencil);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // A cached target may still hold an older picture, and the inverse tone mapping below
        // reads this colour as the backdrop. Depth 1 is the far end, so the first surface drawn
        // passes the depth test.
        device->Clear(Devices::eClearAll, white, 1.0f, 0);
    }
    float tileScissor[4] = {0.0f, 0.0f, static_cast<float>(final->Width()), static_cast<float>(final->Height())};
    if (tile)
    {
        const TileRenderTask& t = mTileState->task;
        const float W = static_cast<float>(final->Width()), H = static_cast<float>(final->Height());
        // The tile's origin in image pixels, moved outward by the margin. Rows count against y, so
        // row 0 has the largest offset. For 4000 x 3000 in 4 columns and 3 rows with margins of 8,
        // column 1 and row 0 give x0 = 1000 - 8 = 992 and y0 = 2 * 1000 - 8 = 1992. The divisions
        // are integer and drop remainders.
        const int x0 = (t.imageWidth / t.columns) * mTileState->column - t.marginX;
        const int y0 = (t.rows - mTileState->row - 1) * (t.imageHeight / t.rows) - t.marginY;
        const float* r = mTileState->region;
        // A region whose minimum exceeds its maximum, like the default in TileState, means no
        // limit, and the scissor stays at the whole target.
        if (r[0] <= r[2] && r[1] <= r[3])
        {
            const float minX = r[0] - x0, minY = r[1] - y0, maxX = r[2] - x0, maxY = r[3] - y0;
            // With the origin 992, 1992, a region from 1100, 2100 to 1500, 2500 becomes 108, 108
            // to 508, 508. A region wholly outside the tile gives an empty rectangle, while a
            // partial overlap is clamped to the target.
            if (maxX < 0.0f || maxY < 0.0f || minX > W || minY > H)
                std::fill(tileScissor, tileScissor + 4, 0.0f);
            else
            {
                tileScissor[0] = std::clamp(minX, 0.0f, W);
                tileScissor[1] = std::clamp(minY, 0.0f, H);
                tileScissor[2] = std::clamp(maxX, 0.0f, W);
                tileScissor[3] = std::clamp(maxY, 0.0f, H);
            }
        }
        device->Scissor(tileScissor);
    }

    // What the host drew is read from a copy when the final target cannot
    // be sampled; the copy later takes the edge-blending pass's input.
    FrameTarget copy;
    // The place where the host's picture is read. Whether it differs from final later tells if a
    // copy exists that can be reused.
    Devices::ATarget* working = final;
    if (final->RasterFlags() & Devices::eRasterCopyToRead)
    {
        if (!copy.Acquire(*device, final->Width(), final->Height(),
                          device->Caps().GetCompatibleFormat(final->Format(), 8), final->SampleCount()) ||
            !device->CopyTarget(final, copy.Get()))
            return false;
        working = copy.Get();
    }
    const EFormat hdrFormat = device->Caps().GetCompatibleFormat(Objects::EFORMAT_R16G16B16A16_FLOAT, 8);
    FrameTarget hdr;
    // Takes the sample count of final because the main pass draws into it with the depth buffer
    // that the pre-depth pass filled alongside final.
    if (!hdr.Acquire(*device, final->Width(), final->Height(), hdrFormat, final->SampleCount()))
        return false;

    // Exactly one of the cascaded and soft kinds is asked for: quality 2 and above takes cascaded,
    // 1 and below takes soft. This has to come before VoxelShadow and LightShadow, which draw the
    // maps.
    CreateShadowMapShadower(true, p.quality > 1, p.quality <= 1);

    AutoPtr<Devices::ARenderCamera> camera = mScene->Camera();
    if (tile)
    {
        // The projection of a tile is set on a clone, so the scene's own camera keeps its
        // projection for the next tile or frame.
        camera = static_cast<Devices::ARenderCamera*>(camera->Clone());
        if (mTileState->projection)
        {
            camera->ProjectionMatrix(mTileState->projection.Get());
            mDrawContext->ProjMatrix(mTileState->projection.Get());
        }
    }
    Objects::IWorld* world = mScene->World();
    const Objects::SBox3 box = world->WorldBox(0.0, 0);
    // The voxel volume is a cube, so its edge is the longest side of the world box: 10 x 4 x 6
    // gives 10. An empty world gives edge 0 around the origin.
    const float extent = box.IsEmpty() ? 0.0f
                                       : static_cast<float>(std::max(
                                             {box.LengthByAxis(0), box.LengthByAxis(1), box.LengthByAxis(2)}));
    const vec3<double> centre = box.IsEmpty() ? vec3<double>{0, 0, 0} : box.Center();

    // The sky faces, voxels and shadow maps have sizes of their own and must not be cut by the
    // frame's scissor. It is kept here and set again before the depth pass.
    float savedScissor[4];
    device->GetScissor(savedScissor);
    device->Scissor(nullptr);
    // Comes before voxelization and the main pass, since both take the sky cube as an input.
    UpdateSkyEnvMap(interpreter);

    SunSkyObject* sunSky = mScene->SunSky();
    const vec3<float> skyColour = sunSky->Enable() ? sunSky->SkyColor() : vec3<float>{0.0f, 0.0f, 0.0f};
    if (prepareGI)
    {
        Utilities::VCTHistogram::Instance().Reset(0.0, extent, 10, 0.4);
        Devices::AFragment* voxels = Fragment(eGIVoxelization);
        In::Target(voxels, u"final", final);
        In::Target(voxels, u"finalDesc", final);
        In::Camera(voxels, u"camera", camera.Get());
        In::Float3(voxels, u"skyColor", skyColour.x, skyColour.y, skyColour.z);
        In::Texture(voxels, u"skyMap", mSkyMap.Get());
        In::World(voxels, u"world", world);
        In::Float3(voxels, u"VoxelizationBoxCenter", float(centre.x), float(centre.y), float(centre.z));
        In::Float(voxels, u"VoxelizationBoxSize", extent);
        In::Int(voxels, u"quality", p.quality);
        In::Texture(voxels, u"VoxelTexture", mVoxelTexture.Get());
        // The shadow map has to be ready before the voxels are filled. Its result does not decide
        // the frame, whereas a failed voxelization ends it.
        VoxelShadow(interpreter, forceShadows, camera.Get());
        if (!Run(interpreter, voxels))
            return false;
    }

    {
        // Shadow maps and the depth pass run without schemes on the context. The end of this block
        // puts them back, so that the main pass finds its lights, and an early return does the
        // same.
        SchemesTaken schemes(*mDrawContext);
        schemes.Take();
        Devices::GraphicScheme* lights = schemes.Local() ? schemes.Local() : schemes.Global();
        for (int i = 0; lights && i < lights->LightCount(); ++i)
        {
            Devices::LightInstance* light = lights->Light(i);
            if (light && light->Shadower())
                LightShadow(interpreter, light, forceShadows, camera.Get());
        }

        scope.Reopen(3);
        float viewport[4];
        // Read before the binding and set again after it, so the viewport is the same whatever
        // binding targets does to it.
        device->GetViewport(viewport);
        Devices::ATarget* colour[1] = {final};
        device->BindTargets(1, colour, depthStencil);
        device->Viewport(viewport);
        device->Scissor(tile ? tileScissor : savedScissor);

        Devices::AFragment* pre = Fragment(eGIPreDepth);
        In::Bool(pre, u"depthBufferOnly", true);
        // No colour is written here, so final is null, while finalDesc still names the target the
        // frame is for. The depth left behind lets the main pass reject hidden surfaces.
        In::Target(pre, u"final", nullptr);
        In::Target(pre, u"finalDesc", final);
        In::Target(pre, u"depthstencil", depthStencil);
        In::Camera(pre, u"camera", camera.Get());
        In::World(pre, u"world", world);
        In::World(pre, u"rasterOcclusion", nullptr);
        In::Bool(pre, u"cullOcculuded", false);
        In::Bool(pre, u"testOcculusion", false);
        In::Bool(pre, u"drawNewVisibles", false);
        In::Bool(pre, u"multiThreaded", true);
        if (!Run(interpreter, pre))
            return false;
    }
    UpdateToneMappingParams();

    // Brings the host's picture into the floating-point target as the backdrop of the scene. The
    // whole image is tone mapped at the end, so without this step the backdrop would be tone
    // mapped without having been converted first.
    Devices::AFragment* inverse = Fragment(eGIInverseToneMap);
    In::Target(inverse, u"input", working);
    In::Target(inverse, u"final", hdr.Get());
    In::Target(inverse, u"finalDesc", hdr.Get());
    if (!Run(interpreter, inverse))
        return false;

    const Devices::BasicLightProperties sun = sunSky->SunProperties();
    if (p.enablePhysicalSky)
    {
        Devices::AFragment* sky = Fragment(eGISkyGraph);
        In::Target(sky, u"final", hdr.Get());
        const vec3<float> d = sun.Direction();
        // The light's direction is negated because the sky wants the direction towards the sun:
        // light travelling along (0, 0, -1) gives (0, 0, 1).
        In::Float3(sky, u"physicalSkySunDirection", -d.x, -d.y, -d.z);
        const vec4<float> g = sunSky->GroundColor();
        In::Float3(sky, u"physicalSkyGroundColor", g.x, g.y, g.z);
        In::Bool(sky, u"physicalSkyOn", true);
        In::Bool(sky, u"physicalSkyYIsUp", sunSky->IsYUp());
        In::Bool(sky, u"viewIndependentGround", false);
        AutoPtr<Devices::ARenderCamera> skyCamera = camera;
        if (!camera->IsPerspective())
        {
            // A parallel view sees the sky at one elevation: the horizon row
            // of the projection is placed by the view's tilt.
            Objects::ADevMatrix projection = camera->ProjectionMatrix() ? camera->ProjectionMatrix()->Matrix()
                                                                        : Objects::ADevMatrix();
            const float z = camera->Direction().z;
            float& entry = projection(3, 1);
            // A level view (z of 0) keeps its offset and adds the eye height. A tilted one gets
            // 1.1 or -1.1 instead, just beyond the clip range of -1 to 1. The change is made on a
            // copy, and a new camera is built from it, so the scene's camera is untouched.
            entry = z == 0.0f ? entry + mScene->Ground()->LocalEyePos().y : (z > 0.0f ? 1.1f : -1.1f);
            skyCamera = new Devices::ARenderCamera(
                new Objects::SharedMatrix(camera->ViewMatrix() ? camera->ViewMatrix()->Matrix()
                                                               : Objects::ADevMatrix()),
                new Objects::SharedMatrix(projection));
        }
        In::Camera(sky, u"camera", skyCamera.Get());
        if (!Run(interpreter, sky))
            return false;
    }

    Devices::AFragment* main = Fragment(eGIMain);
    In::World(main, u"world", world);
    // Centre and edge must match those the voxels were filled with, or lookups land in the wrong
    // cells. They are computed from the world on each call, so the world box must not change while
    // older voxels are being kept.
    In::Float3(main, u"VoxelizationBoxCenter", float(centre.x), float(centre.y), float(centre.z));
    In::Float3(main, u"skyColor", skyColour.x, skyColour.y, skyColour.z);
    In::Texture(main, u"skyMap", mSkyMap.Get());
    In::Bool(main, u"enableDeferredPipeline", true);
    In::Float(main, u"VoxelizationBoxSize", extent);
    In::Int(main, u"quality", p.quality);
    In::Target(main, u"final", hdr.Get());
    In::Target(main, u"finalDesc", hdr.Get());
    In::Bool(main, u"multiThreaded", true);
    In::Texture(main, u"Voxels", mVoxelTexture.Get());
    In::Target(main, u"depthstencil", depthStencil);
    In::Camera(main, u"camera", camera.Get());
    In::Bool(main, u"EnableVoxelConeTracing", p.enableVoxelConeTracing);
    In::Bool(main, u"cullOcculuded", false);
    In::Bool(main, u"testOcculusion", false);
    In::Bool(main, u"EnableGISSAO", p.enableSSAO);
    In::Bool(main, u"UseWorldSpaceSampleRadius", false);
    In::Float(main, u"SampleRadius", 0.1f);
    In::Int(main, u"BlurAmount", 10);
    In::Int(main, u"SampleCount", 16);
    In::Bool(main, u"EnableGroundShadow", p.enableShadows && mScene->Ground()->EnableShadow());
    In::Float(main, u"GroundLevel", mScene->Ground()->GroundLevel());
    // A linear map that keeps a base darkness: density 0 gives 0.3, 0.4 gives 0.5 and 1 gives 0.8.
    In::Float(main, u"GroundShadowDensity", p.shadowDensity * 0.5f + 0.3f);
    In::Bool(main, u"showGBuffers", false);
    In::Int(main, u"GBufferType", -1);
    {
        // Visible surfaces meet their own depth from the pre-depth pass, so equal values must
        // pass; a strict comparison would reject them. The pop comes before the result is tested,
        // so a failed pass leaves the state stack balanced.
        device->PushDepthStencilState();
        Devices::ADepthStencilState depth = device->DepthStencilState();
        depth.depthFunction = Devices::eCompareLessEqual;
        device->SetDepthStencilState(depth);
        const bool ran = Run(interpreter, main);
        device->PopDepthStencilState();
        if (!ran)
            return false;
    }
    scope.Close();

    FrameTarget resolved;
    Devices::ATarget* image = hdr.Get();
    // The image passes work on one sample per pixel, so a multisampled image is copied into a
    // single-sample target. The large one goes back to the cache at once instead of at the end of
    // the frame.
    if (final->SampleCount() != 1)
    {
        if (!resolved.Acquire(*device, final->Width(), final->Height(), hdrFormat, 1) ||
            !device->CopyTarget(hdr.Get(), resolved.Get()))
            return false;
        hdr.Reset();
        image = resolved.Get();
    }

    if (p.enableBloom)
    {
        UpdateBloomParams();
        Devices::AFragment* bloom = Fragment(eGIBloom);
        In::Target(bloom, u"input", image);
        // Input and output are the same target, so the passes after this read the same image
        // whether bloom is on or off.
        In::Target(bloom, u"final", image);
        In::Target(bloom, u"finalDesc", image);
        if (!Run(interpreter, bloom))
            return false;
    }

    FrameTarget acquiredIntermediate;
    // Edge blending cannot read the target it writes, so tone mapping needs a stop in between. The
    // copy of the host's picture can serve, since the inverse pass has already consumed it. A new
    // target is acquired if there is no copy, and only when edge blending is on.
    Devices::ATarget* intermediate = working != final ? working : nullptr;
    if (p.enableSMAA && !intermediate)
    {
        if (!acquiredIntermediate.Acquire(*device, final->Width(), final->Height(),
                                          device->Caps().GetCompatibleFormat(final->Format(), 8),
                                          final->SampleCount()))
            return false;
        intermediate = acquiredIntermediate.Get();
    }

    // Tiles do not use the automatic pass, because measuring each tile by itself would give
    // neighbours different brightness and show the seams.
    Devices::AFragment* toneMap = Fragment(p.automaticExposure && !tile ? eGIAutoToneMap : eGIToneMap);
    In::Target(toneMap, u"input", image);
    In::Target(toneMap, u"final", p.enableSMAA ? intermediate : final);
    In::Target(toneMap, u"finalDesc", final);
    if (!Run(interpreter, toneMap))
        return false;

    if (p.enableSMAA)
    {
        Devices::AFragment* smaa = Fragment(eGISMAA);
        In::Target(smaa, u"input", intermediate);
        In::Target(smaa, u"final", final);
        In::Target(smaa, u"finalDesc", final);
        In::Bool(smaa, u"clearTarget", false);
        if (!Run(interpreter, smaa))
            return false;
    }

    // The fragments outlive the frame, but its work targets return to the cache on exit and may be
    // handed out again. Clearing these inputs keeps the fragments from pointing at them.
    for (Devices::AFragment* f : {inverse, toneMap, Fragment(eGIBloom)})
        for (const char16_t* name : {u"input", u"final", u"finalDesc"})
            In::Target(f, name, nullptr);
    for (Devices::AFragment* f : {Fragment(eGISMAA), Fragment(eGIVoxelization), main})
        for (const char16_t* name : {u"final", u"finalDesc"})
            In::Target(f, name, nullptr);
    // The final input of this pass was null already, which leaves these two to clear.
    In::Target(Fragment(eGIPreDepth), u"finalDesc", nullptr);
    In::Target(Fragment(eGIPreDepth), u"depthstencil", nullptr);
    return true;
}
} // namespace Graphics
} // namespace Vyx
