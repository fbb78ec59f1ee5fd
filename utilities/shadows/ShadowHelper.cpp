/*
 * Creates shadow maps, draws a point-style light's cube map, and fits light cameras to slices of a
 * view. CreateShadowMap picks a cube or a flat target from the light type and lighting mode;
 * UpdateShadowMap accepts only the cube. It works out the light's range and the faces in reach,
 * draws the scene's distances with an override effect, filters them through two work targets for
 * the variance types, then gives the light a matching shadower and the map. DeviceStateScope and
 * CacheTargets undo device changes on each return. The FitLight overloads stand apart and work on
 * cameras alone.
 */
#include "utilities/shadows/ShadowHelper.h"

#include <new>
#include <string>

#include "core/states/TraversalState.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/schemes/ShadowerFragments.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/states/RenderStates.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "renderers/ibl/IBLImageGeneratorFragment.h"
#include "script/library/FragmentLibraryAccess.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/CameraList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/effects/DepthMapEffectInstance.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "utilities/ViewHelper.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace
{
constexpr unsigned kSmallestMap = 16;

struct Face
{
    vec3<float> direction, up;
};
// The order +x, -x, +y, -y, +z, -z is shared with the faces array of ComputeCubeFaceRange and with
// the face index given to the cube's Target, so it must not change alone. The y faces use a z axis
// as up because (0, 1, 0) would be parallel to their direction and leave the view undefined.
const Face kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
    {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
};

// Formats grow with what is stored per texel: one float for a distance, two for variance, four for
// exponential variance, one byte for eByte. EFORMAT_UNKNOWN marks an unsupported type, which
// CreateShadowMap turns into an empty result.
Objects::EFormat FormatOf(int type)
{
    switch (type)
    {
    case ShadowHelper::eDepth:
        return Objects::EFORMAT_R32_FLOAT;
    case ShadowHelper::eVariance:
        return Objects::EFORMAT_R32G32_FLOAT;
    case ShadowHelper::eExponentialVariance:
        return Objects::EFORMAT_R32G32B32A32_FLOAT;
    case ShadowHelper::eByte:
        return Objects::EFORMAT_R8_UNORM;
    default:
        return Objects::EFORMAT_UNKNOWN;
    }
}
} // namespace

// Returns 1 for a cube map, 2 or 3 for a flat target, and 0 when there is no map for the light.
// Types up to eLightSun use their own enumerator value as the kind; for later types the lighting
// mode decides, with modes 0, 1 and 3 giving the cube and mode 2 the flat map.
int ShadowHelper::MapKind(Devices::ELightType lightType, int lightingMode)
{
    if (lightType <= Devices::eLightSun)
        return lightType >= Devices::eLightPoint ? lightType : 0;
    switch (lightingMode)
    {
    case 0:
    case 1:
    case 3:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

// Returns an empty pointer when the size, type or kind is refused, or when the device cannot make
// the map; only the last case logs a warning. A type accepted here is not always one that
// UpdateShadowMap draws: eByte is created but refused there.
Objects::ReturnPtr<Objects::ARefCounted> ShadowHelper::CreateShadowMap(Devices::AVirtualDevice& device,
                                                                       ShadowType type, Devices::ELightType lightType,
                                                                       unsigned size,
                                                                       int lightingMode)
{
    const Objects::EFormat wanted = FormatOf(type);
    // A size of 16 passes and 15 does not. The signed device limit is cast so that the comparison
    // stays unsigned.
    if (size < kSmallestMap || size > static_cast<unsigned>(device.Caps().maxTextureSize) ||
        wanted == Objects::EFORMAT_UNKNOWN)
        return Objects::ReturnPtr<Objects::ARefCounted>();
    const Objects::EFormat format = device.Caps().GetCompatibleFormat(wanted, 1, 1, 0);
    const int kind = MapKind(lightType, lightingMode);
    if (kind < 1 || kind > 3)
        return Objects::ReturnPtr<Objects::ARefCounted>();
    Objects::ARefCounted* map = nullptr;
    if (kind == 1)
    {
        // A cube of one level, texels made on the device as it draws them.
        Devices::TextureAttribute cube;
        cube.kind = Devices::eRasterKindCubeRequest5;
        cube.width = cube.height = static_cast<int>(size);
        cube.depth = 1;
        cube.format = format;
        cube.mipLevels = 1;
        Devices::ASimpleTexture* texture = nullptr;
        if (device.Caches().Textures().Acquire(nullptr, cube, nullptr, Devices::eResizeNone, texture) ==
            Devices::eTextureCacheSuccess)
            map = texture;
    }
    else
        map = Devices::AcquireTarget(&device, static_cast<int>(size), static_cast<int>(size), format, 1, 0, 1,
                                     false, 0, false, false, false);
    if (!map)
    {
        Devices::Sys::Warning(u"CreateShadowMap(): Unable to create shadow map.");
        return Objects::ReturnPtr<Objects::ARefCounted>();
    }
    return Objects::ReturnPtr<Objects::ARefCounted>(map);
}

// Fills in which faces can see part of the box within the light's range, and returns how far the
// cube cameras must look. Distances are taken along the axes, not to the corners, because a face
// camera's far plane is measured along its axis.
float ShadowHelper::ComputeCubeFaceRange(const Devices::LightInstance& light, const Objects::SBox3& box,
                                         bool faces[6])
{
    const vec3<float>& p = light.LightProperties().Position();
    const float r = light.LightProperties().Range();
    // Signed distances from the light to the two sides of the box on each axis; a negative one
    // means the light lies beyond that side.
    const float plus[3] = {static_cast<float>(box.mMax.x) - p.x, static_cast<float>(box.mMax.y) - p.y,
                           static_cast<float>(box.mMax.z) - p.z};
    const float minus[3] = {p.x - static_cast<float>(box.mMin.x), p.y - static_cast<float>(box.mMin.y),
                            p.z - static_cast<float>(box.mMin.z)};
    float reach = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A face counts if the box extends to its side of the light and starts nearer than the
        // range. With the light at x = 0, a box from 2 to 10 and range 5, plus is 10 and minus is
        // -2: +x is on since 5 > 2, and -x is off since minus is not positive.
        faces[2 * axis] = plus[axis] > 0.0f && r > -minus[axis];
        faces[2 * axis + 1] = minus[axis] > 0.0f && r > -plus[axis];
        reach = plus[axis] > reach ? plus[axis] : reach;
        reach = minus[axis] > reach ? minus[axis] : reach;
    }
    // Takes the smaller of box reach and light range, so depth precision is not spent on empty
    // space; in the example above min(10, 5) gives 5.0005. The small factor keeps geometry lying
    // exactly at the limit inside the far plane.
    return (reach < r ? reach : r) * 1.0001f;
}

// Builds a camera at the light looking along one face, or returns null for an index outside 0 to 5
// or when memory runs out. The caller takes the new camera over.
Devices::ARenderCamera* ShadowHelper::CreateCubeFaceCamera(int face, const Devices::LightInstance& light,
                                                           float range, bool topOrigin)
{
    if (face < 0 || face > 5)
        return nullptr;
    const Objects::ADevMatrix view = Objects::ADevMatrix::ComputeViewMatrix(
        light.LightProperties().Position(), kFaces[face].direction, kFaces[face].up);
    // The angle is 90 degrees with a square aspect, so the six faces meet edge to edge without
    // gaps or overlap. The near plane is a thousandth of the far one.
    Objects::ADevMatrix projection =
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, range / 1000.0f, range, true);
    // Negating this element flips the picture vertically for bottom-origin devices. It also
    // reverses the triangle winding, which is why DeviceStateScope changes the culling in the same
    // case; the two must stay in step.
    if (!topOrigin)
        projection.M22(-projection.M22());
    Objects::AutoPtr<Objects::SharedMatrix> v = new (std::nothrow) Objects::SharedMatrix(view);
    Objects::AutoPtr<Objects::SharedMatrix> p = new (std::nothrow) Objects::SharedMatrix(projection);
    if (!v || !p)
        return nullptr;
    return new (std::nothrow) Devices::ARenderCamera(v.Get(), p.Get());
}

namespace
{
// Interning gives equal texts the same object, which is what lets the code below compare names by
// pointer.
Objects::UString* Name(const char16_t* text)
{
    return Objects::Intern(text);
}

// The nine agents of a shadow-map pass, in the order they run.
const char16_t* const kAgentNames[] = {u"DrawFilterAgent", u"ShadowCastingFilterAgent", u"RealizeBoxAgent",
                                       u"FrustumAgent",    u"LODAgent",                 u"ImposterAgent",
                                       u"SwapAgent",       u"TextureAgent",             u"DrawAgent"};

// The device's render states, viewport and bound targets for the length of a
// shadow-map update: the three state kinds are pushed on entry and popped,
// and the targets and viewport put back, whatever way the update returns.
class DeviceStateScope
{
public:
    DeviceStateScope(Devices::AVirtualDevice& device, bool topOrigin) : mDevice(device)
    {
        // Counting stops at the first empty slot, so targets are saved as one unbroken run from
        // slot 0, eight at most.
        while (mCount < 8 && device.RenderTarget(mCount))
        {
            mTargets[mCount] = device.RenderTarget(mCount);
            ++mCount;
        }
        mDepth = device.DepthStencilTarget();
        device.GetViewport(mViewport);
        device.PushRasterizerState();
        if (!topOrigin)
        {
            // A bottom-origin device draws the faces mirrored in y: the other
            // side of each triangle faces the light.
            Devices::ABaseRenderState* cullFront = Devices::AcquireRenderState(&device, Name(u"FillCullFront"));
            if (cullFront)
                cullFront->Activate(device);
            else
                device.SetRasterizerState(Devices::ARasterizerState());
        }
        else
            device.SetRasterizerState(Devices::ARasterizerState());
        device.PushBlendState();
        device.SetBlendState(Devices::ABlendState());
        device.PushDepthStencilState();
        device.SetDepthStencilState(Devices::ADepthStencilState());
        // Clears the explicit viewport after it has been saved, so the caller's viewport is not
        // carried into the face passes.
        device.Viewport(nullptr);
    }
    ~DeviceStateScope()
    {
        // The frame is ended only if BeginFrame was reached, so the early returns before the face
        // loop do not end a frame that was never begun.
        if (mFrame)
            mDevice.EndFrame();
        mDevice.PopRasterizerState();
        mDevice.PopBlendState();
        mDevice.PopDepthStencilState();
        if (mCount > 0)
            mDevice.BindTargets(mCount, mTargets, mDepth);
        else
            mDevice.BindTargets(0, nullptr, nullptr);
        // The viewport goes back last, so whatever binding the targets does to it is overwritten.
        mDevice.Viewport(mViewport);
    }
    DeviceStateScope(const DeviceStateScope&) = delete;
    DeviceStateScope& operator=(const DeviceStateScope&) = delete;

    void BeginFrame()
    {
        mDevice.BeginFrame(nullptr);
        mFrame = true;
    }

private:
    Devices::AVirtualDevice& mDevice;
    Devices::ATarget* mTargets[8] = {};
    int mCount = 0;
    Devices::ATarget* mDepth = nullptr;
    float mViewport[4] = {};
    bool mFrame = false;
};

// Targets of the device's cache, given back when the update returns.
class CacheTargets
{
public:
    explicit CacheTargets(Devices::TargetCache& cache) : mCache(cache) {}
    ~CacheTargets()
    {
        for (Devices::ATarget* t : mTargets)
            if (t)
                mCache.Release(t);
    }
    CacheTargets(const CacheTargets&) = delete;
    CacheTargets& operator=(const CacheTargets&) = delete;

    // Returns null when the cache has no target to give, and records only successful ones for
    // release. The caller must not release the result itself.
    Devices::ATarget* Acquire(int size, Objects::EFormat format)
    {
        Devices::ATarget* t = mCache.AcquireTarget(size, size, format, 1, 0);
        if (t)
            mTargets[mCount++] = t;
        return t;
    }

private:
    Devices::TargetCache& mCache;
    // Sized for the three targets UpdateShadowMap takes, a depth target and two work targets.
    // Acquire does not check the count, so the array has to grow with any further one.
    Devices::ATarget* mTargets[3] = {};
    int mCount = 0;
};

// The depth-map effect set up for a cube face: distances from the light over
// `range`, with a slope bias and a small constant one for maps that are
// compared directly.
// Type 2 (distance from the light over the depth range); plain maps, which
// are compared against directly, get a slope bias and a constant one.
bool SetDepthMapParameters(Devices::EffectInstance& instance, int shadowType, vec2<float> range)
{
    auto* depthMap = static_cast<Devices::DepthMapEffectInstance*>(
        instance.GetInterface(Devices::DepthMapEffectInstance::InterfaceID()));
    if (!depthMap)
        return false;
    depthMap->Type(2);
    depthMap->Range(range);
    if (shadowType == ShadowHelper::eDepth)
    {
        depthMap->SlopeBiasFlag(true);
        depthMap->ConstantBias(0.001f);
    }
    return true;
}

// Puts a new instance in the holder, or empties it when the effect is null, and returns the same
// pointer for a direct test. The holder keeps ownership; the result is only borrowed.
Devices::EffectInstance* NewInstanceOf(Devices::ARenderEffect* effect,
                                       Objects::AutoPtr<Devices::EffectInstance>& holder)
{
    holder = effect ? effect->NewInstance() : nullptr;
    return holder.Get();
}

// A parameter of a shadower's own set, added with its type when missing.
Devices::AParameter* ShadowerParameter(Devices::AShadower& shadower, Objects::UString* name, int type)
{
    // An existing parameter is returned whatever its type; the type argument counts only when a
    // new one is made.
    if (Devices::AParameter* found = shadower.Parameters()[name])
        return found;
    Objects::AutoPtr<Devices::AParameter> added = new (std::nothrow) Devices::AParameter(name, type);
    // The local holder lets go on return, so the pointer handed back relies on the set keeping the
    // parameter it has just been given.
    return added && shadower.Parameters().Add(added.Get()) ? added.Get() : nullptr;
}

// Draws a quad over the whole of `target` with `instance`, which reads
// `source` through its texture parameter.
void QuadPass(Devices::AVirtualDevice& device, Devices::ADrawContext& dc, Devices::EffectInstance& instance,
              Objects::UString* textureName, Objects::UString* samplerName, Devices::ATarget* source,
              Devices::ASamplerState* sampler, Devices::ATarget* target)
{
    // Without memory for the wrapper the pass is skipped, and the target keeps its earlier
    // contents.
    Objects::AutoPtr<Devices::TextureInstance> texture = new (std::nothrow) Devices::TextureInstance(source);
    if (!texture)
        return;
    Graphics::SetEffectTextureParameter(&instance, textureName, samplerName, texture.Get(), sampler);
    device.BeginDraw();
    device.BindTargets(1, &target, nullptr);
    if (Devices::Sys::mDrawManager)
        Devices::Sys::mDrawManager->DrawScreenQuad(dc, true, &instance, 0.0f, true);
    device.EndDraw(false);
    // The instance holds the source no longer than the pass.
    Graphics::SetEffectTextureParameter(&instance, textureName, nullptr, nullptr, nullptr);
}
} // namespace

// Redraws all that a cube shadow map needs for one light, returning false for unsupported types,
// lights and maps or when a resource is missing. Set-up comes first, then the six faces, and only
// then is the light changed, so a failure in set-up leaves the light as it was.
bool ShadowHelper::UpdateShadowMap(Devices::AVirtualDevice& device, Objects::ARefCounted& map,
                                   Objects::IWorld& world, Devices::LightInstance& light, Devices::IRenderCamera&,
                                   const Objects::SBox3& sceneBox, const Objects::SBox3&, ShadowType type, int,
                                   int lightingMode, int blurAmount, vec2<float> expFactor)
{
    if (type != eDepth && type != eVariance && type != eExponentialVariance)
        return false;
    const Devices::ELightType lightType = light.LightProperties().Type();
    // Light types up to eLightSun must be eLightPoint itself; later types qualify only in the
    // lighting modes that MapKind answers with 1.
    if (lightType <= Devices::eLightSun ? lightType != Devices::eLightPoint : MapKind(lightType, lightingMode) != 1)
        return false;
    auto* cube = static_cast<Devices::ASimpleTexture*>(map.GetInterface(Devices::ASimpleTexture::InterfaceID()));
    if (!cube || cube->RasterKind() != Devices::eRasterKindCube)
        return false;

    bool faces[6];
    const float range = ComputeCubeFaceRange(light, sceneBox, faces);
    // The far value is the range times the square root of 3, the distance to a cube's corner,
    // because the stored distance is measured straight from the light and not along the face's
    // axis. A range of 10 gives about 0.01 to 17.32.
    const vec2<float> depthRange{range / 1000.0f, range * 1.7320508f};

    Objects::AutoPtr<Devices::ADrawContext> dc = new (std::nothrow) Devices::ADrawContext(&device);
    Objects::AutoPtr<Devices::ADrawContext> quads = new (std::nothrow) Devices::ADrawContext(&device);
    if (!dc || !quads)
        return false;
    Graphics::APipeline pipeline;
    pipeline.MultiThreaded(false);
    pipeline.EnableOccurrencePath(true);
    auto* agents = new (std::nothrow) Graphics::ListOfAgents();
    if (!agents)
        return false;
    for (const char16_t* agent : kAgentNames)
        agents->AddAgent(Name(agent)); // an agent the factory does not know is left out
    pipeline.Agents(agents);

    const bool topOrigin = device.Caps().topOrigin;
    // Declared before the first step that can fail after the device state has changed, so each
    // return below restores the state through the destructor.
    DeviceStateScope state(device, topOrigin);

    Devices::EffectCache& effects = device.Caches().Effects();
    Objects::AutoPtr<Devices::EffectInstance> depthMap;
    if (!NewInstanceOf(effects.Acquire(Name(u"Stock_DepthMap"), &device), depthMap))
        return false;
    if (!SetDepthMapParameters(*depthMap, type, depthRange))
        return false;
    // From here on the pipeline draws the scene with the depth-map effect in place of the objects'
    // own effects, until the override is cleared after the face loop.
    dc->OverrideEffectInstance(depthMap.Get());

    Devices::ASamplerState* pointClamp = Devices::AcquireSamplerState(&device, Name(u"PointClamp"));
    Devices::ASamplerState* linearClamp = Devices::AcquireSamplerState(&device, Name(u"LinearClamp"));
    const int size = cube->Width();
    CacheTargets targets(device.Caches().Targets());
    Devices::ATarget* depth = targets.Acquire(size, device.Caps().GetCompatibleFormat(Objects::EFORMAT_D24_UNORM_S8_UINT, 2, 1, 0));
    if (!depth)
        return false;

    Devices::ATarget* a = nullptr;
    Devices::ATarget* b = nullptr;
    Objects::AutoPtr<Devices::EffectInstance> convert, blurH, blurV;
    if (type != eDepth)
    {
        // The work targets take the cube's own format and size, so results pass between them and
        // the faces without a change of precision or scale.
        a = targets.Acquire(size, cube->Format());
        b = targets.Acquire(size, cube->Format());
        const Devices::ShaderMacro evsm{"EVSM", nullptr};
        // The macro below points into this string, so it must stay alive until the blur effects
        // have been acquired.
        const std::string amount = std::to_string(blurAmount);
        const Devices::ShaderMacro blur{"BLUR_AMOUNT", amount.c_str()};
        // The fragment library's shader folder is looked in first.
        const Graphics::FragmentLibraryAccess* library = Graphics::FragmentLibrary();
        // The library, its function pointer and the folder name may each be null; the folder is
        // then null too, and the effects are still requested.
        Objects::UString* folderName = library && library->shaderFilePath ? library->shaderFilePath() : nullptr;
        const char16_t* folder = folderName ? folderName->Text() : nullptr;
        NewInstanceOf(Devices::AcquireEffect(&device, u"SoftShadows_ShadowMap", type == eExponentialVariance ? &evsm : nullptr,
                                             type == eExponentialVariance ? 1 : 0, nullptr, folder),
                      convert);
        NewInstanceOf(Devices::AcquireEffect(&device, u"Blur", &blur, 1, "BlurHoriz", folder), blurH);
        NewInstanceOf(Devices::AcquireEffect(&device, u"Blur", &blur, 1, "BlurVert", folder), blurV);
        // The results of NewInstanceOf were not tested one by one; this check covers them together
        // with both work targets.
        if (!a || !b || !convert || !blurH || !blurV)
            return false;
        if (type == eExponentialVariance)
            Graphics::SetEffectFloat2Parameter(convert.Get(), Name(u"gExpFactor"), expFactor.x, expFactor.y);
    }

    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    state.BeginFrame();
    for (int face = 0; face < 6; ++face)
    {
        device.BeginDraw();
        Objects::AutoPtr<Devices::ATarget> faceTarget = cube->Target(0, face);
        // Plain depth is drawn straight into the cube face. The variance types draw into b first,
        // since they still have to be converted and blurred.
        Devices::ATarget* scene = type == eDepth ? faceTarget.Get() : b;
        // A face that cannot be bound is skipped without failing the update. EndDraw is called
        // before each continue to match the BeginDraw above.
        if (!scene || !device.BindTargets(1, &scene, depth))
        {
            device.EndDraw(false);
            continue;
        }
        device.Clear(Devices::eClearAll, white, 1.0f, 0);
        if (!faces[face])
        {
            device.EndDraw(false);
            continue;
        }
        Objects::AutoPtr<Devices::ARenderCamera> camera = CreateCubeFaceCamera(face, light, range, topOrigin);
        // Without a camera the scene is not drawn for this face and the cleared target is used as
        // it is.
        if (camera)
        {
            camera->Activate(*dc);
            pipeline.Run(*dc, Graphics::TraversalState::NewTraversalState(
                                  static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                         &world);
        }
        // QuadPass opens a draw of its own, so the scene's has to be closed first.
        device.EndDraw(false);
        if (type != eDepth && faceTarget)
        {
            // The data goes b to a, a to b, then b to the face, so no pass reads the target it
            // writes. The order is conversion, horizontal blur, vertical blur, and the blurs must
            // follow the conversion because they work on its output.
            QuadPass(device, *quads, *convert, Name(u"gDepthMapTex"), Name(u"gDepthMapSamp"), b, pointClamp, a);
            QuadPass(device, *quads, *blurH, Name(u"gSourceTex"), Name(u"gSourceSamp"), a, pointClamp, b);
            QuadPass(device, *quads, *blurV, Name(u"gSourceTex"), Name(u"gSourceSamp"), b, pointClamp,
                     faceTarget.Get());
        }
    }
    dc->OverrideEffectInstance(nullptr);

    // The shadower of the shadow type: one the light has is kept.
    Objects::UString* shadowerName = Devices::ShadowerFragmentName(type);
    Devices::AShadower* shadower = light.Shadower();
    // Names are compared by pointer, which relies on both being interned. A shadower is replaced
    // when the light has none, when it has no fragment, or when its fragment belongs to another
    // shadow type.
    if (!shadower || !shadower->ShaderFragment() || shadower->ShaderFragment()->InternalName() != shadowerName)
    {
        // The factory may return null or an object that is not a fragment. The latter is deleted
        // here, as nothing else owns it yet; deleting null does nothing.
        Objects::IClone* made = Objects::ObjModel::Factory()->Create(shadowerName);
        auto* fragment = made ? dynamic_cast<Devices::AFragment*>(made) : nullptr;
        if (!fragment)
        {
            delete made;
            return false;
        }
        Objects::AutoPtr<Devices::AFragment> held = fragment;
        // Linear filtering is chosen only for the variance types on the two named device classes;
        // plain depth is read with point sampling on every device. A shadower that is kept also
        // keeps the sampler it was given earlier.
        const bool linear = type != eDepth && (device.ClassName() == Name(u"VirtualDeviceDx10") ||
                                                device.ClassName() == Name(u"VirtualDeviceDx11"));
        if (Devices::AParameter* samp = fragment->Input(Name(u"shadowSamp")))
            samp->AsSampler(linear ? linearClamp : pointClamp);
        Objects::AutoPtr<Devices::ShadowMapShadower> fresh = new (std::nothrow) Devices::ShadowMapShadower();
        if (!fresh)
            return false;
        fresh->ShaderFragment(fragment);
        light.Shadower(fresh.Get());
        light.StampModified(device.FrameNumber());
        // This pointer is used after fresh has gone out of scope, so it depends on the light
        // holding the shadower it was just given.
        shadower = fresh.Get();
    }
    if (Devices::AParameter* p = ShadowerParameter(*shadower, Name(u"shadowMapSize"), Devices::AParameter::eInt))
        p->AsInt(size);
    const vec3<float>& at = light.LightProperties().Position();
    if (Devices::AParameter* p = ShadowerParameter(*shadower, Name(u"lightPosition"), Devices::AParameter::eFloat3))
        p->AsFloat3(at.x, at.y, at.z);
    // This must be the same pair that the depth-map effect was given, or the distances compared in
    // the shader would be scaled differently from those stored in the map.
    if (Devices::AParameter* p = ShadowerParameter(*shadower, Name(u"range"), Devices::AParameter::eFloat2))
        p->AsFloat2(depthRange.x, depthRange.y);
    // Stamped on each update, even for a kept shadower, because its parameters have just been
    // rewritten; the light is stamped only when its shadower changes.
    shadower->StampModified(device.FrameNumber());

    Objects::AutoPtr<Devices::TextureInstance> texture = new (std::nothrow) Devices::TextureInstance(cube);
    light.LightProperties().ShadowMap(texture.Get());
    return true;
}

namespace
{
Devices::ARenderCamera* DeviceCamera(const Devices::IRenderCamera* camera)
{
    // The interface query does not change the camera.
    auto* any = const_cast<Devices::IRenderCamera*>(camera);
    return any ? static_cast<Devices::ARenderCamera*>(
                     any->GetInterface(Devices::ARenderCamera::InterfaceID()))
               : nullptr;
}

// `box` (world space) in the view space of `camera`, re-boxed.
Objects::SBox3 InViewOf(const Devices::ARenderCamera& camera, Objects::SBox3 box)
{
    return box.TransformAndRebox(camera.ViewMatrix());
}
} // namespace

// Splits the view volume into as many slices as there are cameras and fits one light camera to
// each. The splits array must hold one float more than the camera count: three cameras use
// splits[0] to splits[3], and camera 0 covers splits[0] to splits[1].
bool ShadowHelper::FitLight(const Devices::IRenderCamera& lightCamera,
                            const Devices::IRenderCamera& viewCamera, const Objects::SBox3& firstBox,
                            const Objects::SBox3& secondBox, Devices::CameraList& cameras, float* splits,
                            vec2<float> range)
{
    Devices::ARenderCamera* light = DeviceCamera(&lightCamera);
    Devices::ARenderCamera* view = DeviceCamera(&viewCamera);
    const int n = cameras.Count();
    // The range test is written as a negation so that NaN is refused as well. Each camera is
    // checked before any is altered, so a failure up to here changes nothing.
    if (!light || !view || firstBox.IsEmpty() || secondBox.IsEmpty() || n < 1 || !splits ||
        !(range.x <= range.y))
        return false;
    for (int i = 0; i < n; ++i)
        if (!DeviceCamera(cameras[i]))
            return false;

    // The view volume to split: the view camera's, over the range asked for.
    Objects::AutoPtr<Devices::ARenderCamera> volume = Objects::MakeShared<Devices::ARenderCamera>();
    // Works on a copy, so setting the range below does not alter the caller's view camera.
    volume->CopyView(*view);
    const bool ranged =
        range.x == range.y
            ? Vyx::Utilities::ViewHelper::FitNearFarToBox(*volume, InViewOf(*volume, secondBox), false)
            : Vyx::Utilities::ViewHelper::SetRange(*volume, range);
    if (!ranged)
        return false;
    Objects::SBox3 all = firstBox;
    all.IncludeBox(secondBox);
    if (!volume->ComputeSplitLocations(n + 1, splits))
        return false;

    bool framed = true;
    for (int i = 0; i < n; ++i)
    {
        Devices::ARenderCamera& camera = *DeviceCamera(cameras[i]);
        camera.CopyView(*light);
        // The slice is boxed in the light's view space, the space in which FitToBox then frames
        // it.
        const Objects::SBox3 slice =
            volume->ComputeBoundingBox(camera.ViewMatrix(), splits[i], splits[i + 1]);
        // Width and height follow the slice, but near and far cover both boxes, so geometry
        // between the light and the slice can still cast into it. With framed tested last, a
        // failure for one camera does not stop the fitting of the rest.
        framed = Vyx::Utilities::ViewHelper::FitToBox(camera, slice, false) &&
                 Vyx::Utilities::ViewHelper::FitNearFarToBox(camera, InViewOf(camera, all), false) && framed;
    }
    return framed;
}

// Fits one light camera to the whole range by calling the other overload with a list of one, for
// which two split values are enough. The fit goes into a separate camera and is copied back only
// on success, so a failed call leaves lightCamera unchanged.
bool ShadowHelper::FitLight(Devices::IRenderCamera& lightCamera, const Devices::IRenderCamera& viewCamera,
                            const Objects::SBox3& firstBox, const Objects::SBox3& secondBox,
                            vec2<float> range)
{
    Devices::ARenderCamera* light = DeviceCamera(&lightCamera);
    if (!light)
        return false;
    Devices::CameraList cameras(1);
    Objects::AutoPtr<Devices::ARenderCamera> fitted = Objects::MakeShared<Devices::ARenderCamera>();
    if (!cameras.Add(fitted.Get()))
        return false;
    float splits[2];
    if (!FitLight(lightCamera, viewCamera, firstBox, secondBox, cameras, splits, range))
        return false;
    light->CopyView(*fitted);
    return true;
}

} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
