// The clip-map passes of the voxel cone tracing callback: moving the clip
// regions with the camera, the region flags and voxelization parameters,
// and the compute passes that clear, downsample and copy the voxel buffers
// and gather the fine diffuse lighting.
#include <algorithm>
#include <cwctype>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/voxels/VCTHistogram.h"
#include "platform/objects/geometry/Box3.h"
#include "renderers/effects/CallbackSupport.h"
#include "renderers/effects/voxels/VoxelConeTracingCallback.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Objects::Intern;
using Objects::UString;

namespace
{
// A missing variable reads as 0, so a script that sets no clipLevel works on level 0, and one
// without updateDir on the X axis.
int IntVariable(ScriptInterpreter* interpreter, const wchar* name)
{
    AParameter* p = CallbackSupport::Variable(interpreter, Intern(name), AParameter::eInt);
    return p ? p->AsInt() : 0;
}

// The level is skipped this frame: another level is the one voxelized.
bool Skipped(const Utilities::ClipRegionManager& manager, int level)
{
    // A negative activeLevel skips nothing. With activeLevel 2, levels 0 and 3 are skipped and
    // level 2 is not.
    return manager.activeLevel >= 0 && manager.activeLevel != level;
}

// A missing variable and a variable without an effect both give null, so callers need only one
// test.
Devices::EffectInstance* EffectOf(ScriptInterpreter* interpreter, const wchar* name)
{
    AParameter* p = CallbackSupport::Variable(interpreter, Intern(name));
    return p ? p->AsEffectInstance() : nullptr;
}

// Null also stands for a counted object of another kind, which lets callers treat it as a buffer
// still to be made.
Devices::AStructuredBuffer* BufferOf(AParameter* p)
{
    Objects::ARefCounted* held = p ? p->AsCountedObject() : nullptr;
    return held ? static_cast<Devices::AStructuredBuffer*>(held->GetInterface(Devices::AStructuredBuffer::InterfaceID()))
                : nullptr;
}

// A structured buffer of `count` elements and `words` 32-bit words from the device's buffer cache.
Objects::ARefCounted* NewBuffer(int count, long long words)
{
    // The word count is for the whole buffer, not for one element: 4 elements with 4 words make 16
    // bytes. It is widened to size_t before the multiplication so that large buffers don't
    // overflow an int.
    return Devices::Sys::Caches()->Buffers().Acquire(nullptr, count, size_t(words) * 4, nullptr, 0x110, 0, 4, true);
}

// The device's bound targets and depth-stencil, bound again (with the
// unordered-access buffers given, or none) after a pass changed them.
struct BoundTargets
{
    explicit BoundTargets(Devices::AVirtualDevice& d) : device(d)
    {
        // The arrays hold eight targets, so a larger count is cut to that. The targets are plain
        // pointers that own nothing, so this object must not outlive them; it is meant for the
        // span of one pass.
        count = std::min(device.BoundTargetCount(), 8);
        for (int i = 0; i < count; ++i)
            targets[i] = device.BoundTarget(i);
        depth = device.BoundDepthStencil();
    }
    void Bind(int uavCount = 0, Objects::ARefCounted* const* uavs = nullptr) const
    {
        device.BindTargets(count, targets, depth, uavCount, uavs, nullptr);
    }
    Devices::AVirtualDevice& device;
    int count = 0;
    Devices::ATarget* targets[8] = {};
    Devices::ATarget* depth = nullptr;
};

// Begins the effect's passes, applies the instance with pass `pass` and
// dispatches; the passes stay begun (the caller ends them).
void RunPass(Devices::ADrawContext& dc, Devices::AVirtualDevice& device, const Devices::EffectInstance& effect,
             int pass, int x, int y, int z)
{
    // BeginEffect must already have returned passes, since only the single pass is begun here. If
    // that fails, nothing is dispatched.
    if (device.BeginPass(dc, effect, pass))
        device.Dispatch(x, y, z);
}

// Writes a number to an effect parameter as the effect declares it (int or float).
void SetNumber(Devices::EffectInstance& effect, const wchar* name, int value)
{
    // A name the effect doesn't declare is passed over silently, so effects may leave out
    // parameters they don't use.
    const int i = CallbackSupport::ParameterIndex(effect, Intern(name));
    AParameter* p = i >= 0 ? effect.Parameters()[i] : nullptr;
    if (!p)
        return;
    if (p->Type() == AParameter::eFloat)
        p->AsFloat(float(value));
    else
        p->AsInt(value);
}
} // namespace

// Moves the clip regions to the camera and picks the level to voxelize this frame. The choice is
// stored in the manager's activeLevel, which VerifyRegion and ClearClipMap later read through
// Skipped, so this has to run before them in a frame.
bool VoxelConeTracingCallback::UpdateClipRegionManager(ScriptInterpreter* interpreter, Setting& setting,
                                                       Manager* manager, UString* camera)
{
    if (!manager)
        return false;
    vec3<float> position{0.0f, 0.0f, 0.0f};
    // Without a camera the position stays at the origin, and the regions are centred from there.
    if (Devices::ARenderCamera* c = CallbackSupport::CameraOf(CallbackSupport::Variable(interpreter, camera)))
        position = c->Position();
    setting.CameraPosition(position);
    // A scale of 0 marks a manager that was never initialised. The first call only initialises it
    // and returns, so level rotation starts with the second call.
    if (manager->initScale == 0.0f)
    {
        manager->Init(position, 32.0f);
        return true;
    }
    AParameter* oneLevel = CallbackSupport::Variable(interpreter, Intern(u"@voxelizeOneLevel"), AParameter::eBool);
    // In one-level mode the level advances by one per call and wraps to 0 after the last. Coming
    // from -1, max gives 0 and the first level is 1; a current level of 3 gives 4. Switching the
    // mode off returns to -1, which is all levels.
    manager->activeLevel = oneLevel && oneLevel->AsBool()
                               ? (std::max(manager->activeLevel, 0) + 1) % Utilities::ClipRegionManager::kLevelCount
                               : -1;
    manager->Update(position);
    return true;
}

bool VoxelConeTracingCallback::VerifyRegion(ScriptInterpreter* interpreter, Manager* manager)
{
    const int level = IntVariable(interpreter, u"clipLevel");
    // A level without records (or no manager) has nothing to tell.
    const Utilities::ClipRegion* region = manager ? manager->Region(level) : nullptr;
    if (!region)
        return false;
    // A skipped level still answers true but reports all three axes as invalid. A level without a
    // region answers false above and leaves the flags as they were.
    const bool skipped = Skipped(*manager, level);
    const wchar* names[3] = {u"isRegionXValid", u"isRegionYValid", u"isRegionZValid"};
    for (int axis = 0; axis < 3; ++axis)
        CallbackSupport::WriteBool(CallbackSupport::Variable(interpreter, Intern(names[axis])),
                                   !skipped && region->axes[axis].valid);
    return true;
}

// Sets up the voxelization of one axis slab of a clip level: its world box, trace range and three
// orthographic cameras go to the setting, while the voxel buffer and viewport go to the device and
// interpreter. The interpreter must not be null here.
bool VoxelConeTracingCallback::SetRegionParam(ScriptInterpreter* interpreter, Setting& setting, Manager* manager)
{
    const int level = IntVariable(interpreter, u"clipLevel");
    const int direction = IntVariable(interpreter, u"updateDir");
    const Utilities::ClipRegion* region = manager ? manager->Region(level) : nullptr;
    if (!region)
        return false;
    // A direction other than 0 or 1 counts as Z, which keeps the index within the three axes.
    const Utilities::ClipRegionAxis& r = region->axes[direction == 0 ? 0 : (direction == 1 ? 1 : 2)];
    setting.currentClipLevel = level;
    const float s = r.voxelSize;
    setting.VoxelWorldSize({s, s, s});

    // Both tables are indexed by clip level and cover levels 0 to 5. Outside that range the known
    // flag replaces their values with 0, so they are not read out of bounds.
    static const float kMultiplier[6] = {8.0f, 4.0f, 2.0f, 4.0f, 2.0f, 1.0f};
    static const float kFraction[6] = {1.0f, 0.8f, 0.7f, 0.3f, 0.3f, 0.3f};
    const bool known = level >= 0 && level < 6;
    const Utilities::VCTHistogram& histogram = Utilities::VCTHistogram::Instance();
    const float value = std::min(histogram.GetPercentage(known ? kFraction[level] : 0.0f),
                                 histogram.GetCount(known ? 30 : 0));
    // The smaller histogram value is used, but not below a multiple of the voxel size. At level 0
    // with a voxel size of 0.5 the floor is 8 * 0.5 = 4, so a histogram value of 3 gives 4 and a
    // value of 6 stays 6.
    setting.levelTraceRange = std::max(value, (known ? kMultiplier[level] : 0.0f) * s);

    // Region origin and extent count voxels, and the voxel size turns them into world units. With
    // origin -64, extent 128 and size 0.5, the box runs from -32 to 32 and its centre is 0.
    const vec3<float> lo{float(r.origin.x) * s, float(r.origin.y) * s, float(r.origin.z) * s};
    const vec3<float> hi{float(r.origin.x + r.extent.x) * s, float(r.origin.y + r.extent.y) * s,
                         float(r.origin.z + r.extent.z) * s};
    setting.CurVoxelizationRangeBox(Objects::Box3(lo, hi));
    const vec3<float> c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    vec3<float> e{float(r.extent.x) * s, float(r.extent.y) * s, float(r.extent.z) * s};
    // An empty side would give the projections below a zero width, height or depth, so the whole
    // size is replaced by a unit cube.
    if (e.x == 0.0f || e.y == 0.0f || e.z == 0.0f)
        e = {1.0f, 1.0f, 1.0f};

    if (Devices::AVirtualDevice* device = interpreter->VirtualDevice())
    {
        Objects::ARefCounted* voxels = setting.VoxelsBuffer();
        // The targets stay the same; the voxel buffer is added beside them as an unordered-access
        // buffer for the draws to write to. It remains bound until a later Bind without buffers.
        BoundTargets(*device).Bind(voxels ? 1 : 0, &voxels);
    }
    const float m = float(setting.VoxelizationMultiSampleCount());
    // The size is in pixels, one per voxel times the sample count: an extent of 128 with a count
    // of 4 gives 512. That is why the last argument below is false, while viewports given as
    // fractions of a target pass true.
    const Objects::Box3 viewport({0.0f, 0.0f, 0.0f}, {float(r.extent.y) * m, float(r.extent.z) * m, 1.0f});
    interpreter->SetViewports(&viewport, 1, false);

    using Objects::ADevMatrix;
    // The eye sits on the low face of the box and looks at its centre, with depth running from 0
    // to the far face, so the volume encloses the box exactly.
    const auto camera = [&](const vec3<float>& eye, const vec3<float>& up, float w, float h, float far)
    {
        return ADevMatrix::Multiply(ADevMatrix::LookAtMatrix(eye, c, up),
                                    ADevMatrix::ComputeOrthoProjection(w, h, 0.0f, far, true));
    };
    // One camera looks along each of X, Y and Z. The up vector is always a different axis from the
    // view direction, which LookAtMatrix needs, and width and height are the two sides across the
    // view.
    const ADevMatrix cameras[3] = {
        camera({c.x - e.x / 2, c.y, c.z}, {0, 0, 1}, e.y, e.z, e.x),
        camera({c.x, c.y - e.y / 2, c.z}, {1, 0, 0}, e.z, e.x, e.y),
        camera({c.x, c.y, c.z - e.z / 2}, {0, 1, 0}, e.x, e.y, e.z),
    };
    setting.VoxelizationWVPMatrices(cameras);
    return true;
}

// Clears the parts of the current voxel buffer that the level's valid axes mark, making both voxel
// buffers on first use. It has to run before the level is voxelized, or the new voxels would be
// wiped out.
bool VoxelConeTracingCallback::ClearClipMap(ScriptInterpreter* interpreter, Setting& setting, Manager* manager)
{
    Devices::EffectInstance* effect = EffectOf(interpreter, u"VoxelClearEffect");
    Devices::AVirtualDevice* device = interpreter->VirtualDevice();
    Devices::ADrawContext* dc = interpreter->DrawContext();
    if (!manager || !manager->HasRegions() || !effect || !device || !dc)
        return false;
    AParameter* current = CallbackSupport::Variable(interpreter, Intern(u"@voxelsBuffer"));
    AParameter* last = CallbackSupport::Variable(interpreter, Intern(u"@voxelsBufferLastLevel"));
    if (!current || !last)
        return false;
    // Both buffers are made with the same size so that ExchangeBuffer can swap them. A variable
    // that already holds a structured buffer keeps it, contents included.
    for (AParameter* p : {current, last})
        if (!BufferOf(p))
        {
            Objects::AutoPtr<Objects::ARefCounted> made = NewBuffer(kVoxelBufferCount, kVoxelBufferWords);
            if (!made)
                return false;
            p->AsCountedObject(made.Get());
        }
    const int level = IntVariable(interpreter, u"clipLevel");
    CallbackSupport::SetObject(*effect, u"radianceVolume", current->AsCountedObject());
    setting.VoxelsBuffer(current->AsCountedObject());

    // The targets are recorded before the compute work changes bindings, for the Bind at the end.
    const BoundTargets saved(*device);
    const int passes = device->BeginEffect(*dc, *effect);
    const Utilities::ClipRegion* region = manager->Region(level);
    // A skipped level is not cleared, so it keeps the voxels from the last frame in which it was
    // active.
    if (region && !Skipped(*manager, level))
    {
        SetNumber(*effect, u"clipLevel", level);
        CallbackSupport::SetFloat4(*effect, u"clearColor", {0, 0, 0, 0});
        static const wchar* const kMin[3] = {u"minX", u"minY", u"minZ"};
        static const wchar* const kExtent[3] = {u"extentX", u"extentY", u"extentZ"};
        static const wchar* const kHas[3] = {u"hasXRegion", u"hasYRegion", u"hasZRegion"};
        bool any = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            const Utilities::ClipRegionAxis& a = region->axes[axis];
            // For an invalid axis only the has flag is written, as 0; its minimum and extent keep
            // older values and mean nothing.
            if (a.valid)
            {
                CallbackSupport::SetInt3(*effect, kMin[axis], a.textureMin);
                CallbackSupport::SetInt3(*effect, kExtent[axis], a.extent);
            }
            SetNumber(*effect, kHas[axis], a.valid ? 1 : 0);
            any = any || a.valid;
        }
        // The group counts don't follow the extents; the region to clear reaches the effect only
        // through the parameters set above. With no valid axis there is nothing to dispatch.
        if (any && passes > 0)
            RunPass(*dc, *device, *effect, 0, 1, 32, 128);
    }
    // Levels from 6 up are cleared whole, as one X region of 128 voxels a side starting at 0, and
    // the effect is told level 6 for all of them: level 8 also writes 6.
    if (level >= 6 && passes > 0)
    {
        SetNumber(*effect, u"clipLevel", 6);
        CallbackSupport::SetFloat4(*effect, u"clearColor", {0, 0, 0, 0});
        CallbackSupport::SetInt3(*effect, u"minX", {0, 0, 0});
        CallbackSupport::SetInt3(*effect, u"extentX", {128, 128, 128});
        SetNumber(*effect, u"hasXRegion", 1);
        SetNumber(*effect, u"hasYRegion", 0);
        SetNumber(*effect, u"hasZRegion", 0);
        RunPass(*dc, *device, *effect, 0, 1, 32, 128);
    }
    if (passes > 0)
        device->EndEffect();
    // The compute bindings are reset before the targets return. Bind without arguments then leaves
    // no unordered-access buffer attached.
    device->PostDispatchReset(0);
    saved.Bind();
    return true;
}

bool VoxelConeTracingCallback::ExchangeBuffer(ScriptInterpreter* interpreter)
{
    AParameter* current = CallbackSupport::Variable(interpreter, Intern(u"@voxelsBuffer"));
    AParameter* last = CallbackSupport::Variable(interpreter, Intern(u"@voxelsBufferLastLevel"));
    if (!current || !last)
        return false;
    // Holds a reference to the first buffer while its variable is overwritten; the variable may be
    // its last owner, and the buffer would then be freed before it reaches the other one. Buffers
    // A and B end as B and A.
    Objects::AutoPtr<Objects::ARefCounted> was = current->AsCountedObject();
    current->AsCountedObject(last->AsCountedObject());
    last->AsCountedObject(was.Get());
    return true;
}

// Runs one pass of the downsample effect, reading and writing the two voxel buffers under the
// names volumeBuffer and volumeBufferLastLevel. Which buffer plays which part depends on the
// ExchangeBuffer calls made before.
bool VoxelConeTracingCallback::DownsampleClipMap(ScriptInterpreter* interpreter, Setting& setting, Manager* manager,
                                                 UString* pass)
{
    Devices::EffectInstance* effect = EffectOf(interpreter, u"VoxelDownSampleEffect");
    Devices::AVirtualDevice* device = interpreter->VirtualDevice();
    Devices::ADrawContext* dc = interpreter->DrawContext();
    if (!effect || !pass || pass->Length() == 0 || !device || !dc)
        return false;
    // The pass number: the decimal number the text begins with, else 0.
    long long p = 0;
    // The bound on p ends the loop after at most seven significant digits, so the value fits the
    // int it is cast to later. The text 12b gives 12, and a text without leading digits gives pass
    // 0.
    for (int i = 0; i < pass->Length() && pass->Text()[i] >= u'0' && pass->Text()[i] <= u'9' && p < 1000000; ++i)
        p = p * 10 + (pass->Text()[i] - u'0');
    const int level = IntVariable(interpreter, u"clipLevel");
    AParameter* current = CallbackSupport::Variable(interpreter, Intern(u"@voxelsBuffer"));
    AParameter* last = CallbackSupport::Variable(interpreter, Intern(u"@voxelsBufferLastLevel"));
    Objects::ARefCounted* buffer = current ? current->AsCountedObject() : nullptr;
    CallbackSupport::SetObject(*effect, u"volumeBuffer", buffer);
    setting.VoxelsBuffer(buffer);
    CallbackSupport::SetObject(*effect, u"volumeBufferLastLevel", last ? last->AsCountedObject() : nullptr);
    // Half the level's resolution: 64 up to level 6, 32 at level 7, 16 at level 8. The clamp keeps
    // the shift between 0 and 31, where it is defined for an int.
    const int r = (128 >> std::min(std::max(level - 6, 0), 31)) / 2;
    int x = r + 1, y = r + 1, z = r + 1;
    // With r = 64, passes 0 and 2 dispatch 17 groups on each axis, pass 1 dispatches 2 by 17 by
    // 65, and other passes 65 on each axis. The added 1 covers the remainder lost by the integer
    // division.
    if (p == 0 || p == 2)
        x = y = z = r / 4 + 1;
    else if (p == 1)
        x = r / 64 + 1, y = r / 4 + 1, z = r + 1;
    SetNumber(*effect, u"clipmapLevel", level);
    // Level 0 has no finer level before it, so the parameter is left alone. Levels above 6 use the
    // minimum of level 5, the last one asked for.
    if (level >= 1 && manager)
        CallbackSupport::SetInt3(*effect, u"prevLevelCoordMin", manager->LevelCoordMin(std::min(level - 1, 5)));
    SetNumber(*effect, u"transitionRegion", 10);
    SetNumber(*effect, u"enableLowerDownsample", 1);
    const BoundTargets saved(*device);
    const int passes = device->BeginEffect(*dc, *effect);
    if (passes > 0)
    {
        RunPass(*dc, *device, *effect, int(p), x, y, z);
        device->EndEffect();
    }
    device->PostDispatchReset(0);
    saved.Bind();
    return true;
}

// Copies the current voxel buffer into the voxel texture for one clip level. The texture must
// already exist, as it is not made here; a missing buffer is passed on as null and does not stop
// the pass.
bool VoxelConeTracingCallback::CopyBufferToTextureClipMap(ScriptInterpreter* interpreter)
{
    Devices::EffectInstance* effect = EffectOf(interpreter, u"VoxelBufferToTextureEffect");
    AParameter* texture = CallbackSupport::Variable(interpreter, Intern(u"@VoxelTexture"));
    Devices::AVirtualDevice* device = interpreter->VirtualDevice();
    Devices::ADrawContext* dc = interpreter->DrawContext();
    if (!effect || !texture || !texture->AsTexture() || !device || !dc)
        return false;
    const int level = IntVariable(interpreter, u"clipLevel");
    AParameter* current = CallbackSupport::Variable(interpreter, Intern(u"@voxelsBuffer"));
    CallbackSupport::SetObject(*effect, u"srcVolumeBuffer", current ? current->AsCountedObject() : nullptr);
    CallbackSupport::SetObject(*effect, u"destVolumeTexture", texture->AsTexture());
    SetNumber(*effect, u"clipmapLevel", level);
    SetNumber(*effect, u"alphaOffset", 80);
    SetNumber(*effect, u"cyclicAddressing", 1);
    // Binds the same targets again without unordered-access buffers. SetRegionParam may have left
    // the voxel buffer bound for writing, and it has to be released before the effect reads it as
    // a source.
    BoundTargets(*device).Bind();
    // The resolution is 128 up to level 5, 64 at level 6 and 32 at level 7. Halving starts one
    // level earlier than in DownsampleClipMap, because that method also divides by 2.
    const int r = 128 >> std::min(std::max(level - 5, 0), 31);
    const int passes = device->BeginEffect(*dc, *effect);
    if (passes > 0)
    {
        // For 128 this makes 130 / 64 + 1 = 3 by 130 / 4 + 1 = 33 by 131 groups.
        RunPass(*dc, *device, *effect, 0, (r + 2) / 64 + 1, (r + 2) / 4 + 1, r + 3);
        device->EndEffect();
    }
    device->PostDispatchReset(0);
    return true;
}

// Gathers fine diffuse light at the scene target's size in three compute passes that share a pixel
// buffer, a counter and an output image. These are kept in script variables, so later frames reuse
// them until the size changes.
bool VoxelConeTracingCallback::FineDiffuseConeTracing(ScriptInterpreter* interpreter)
{
    Devices::EffectInstance* effect = EffectOf(interpreter, u"FineCoarseDiffuseConeTracingEffect");
    Devices::ATarget* scene =
        CallbackSupport::TargetOf(CallbackSupport::Variable(interpreter, Intern(u"localSceneTarg")));
    Devices::AVirtualDevice* device = interpreter->VirtualDevice();
    Devices::ADrawContext* dc = interpreter->DrawContext();
    if (!effect || !scene || !device || !dc)
        return false;
    const int w = scene->Width(), h = scene->Height();
    // Widened before multiplying, so the range check below sees the true product. The limit keeps
    // 2 * pixels under 2^31 and makes the casts of the pixel count to int exact.
    const long long pixels = (long long)w * h;
    AParameter* pixelBuffer = CallbackSupport::Variable(interpreter, Intern(u"@diffusePixelBuffer"));
    AParameter* counter = CallbackSupport::Variable(interpreter, Intern(u"@diffuseAtomicBuffer"));
    AParameter* fine = CallbackSupport::Variable(interpreter, Intern(u"@fineDiffuse"));
    if (!pixelBuffer || !counter || !fine || pixels <= 0 || pixels > 0x3FFFFFFF)
        return false;
    Devices::AStructuredBuffer* held = BufferOf(pixelBuffer);
    // Only the pixel count matters here: 1920 by 1080 and 1080 by 1920 share a buffer. Each pixel
    // takes two words, so 2073600 pixels make 4147200 words. If a new buffer can't be made, the
    // variable keeps what it had.
    if (!held || held->Count() != pixels)
    {
        Objects::AutoPtr<Objects::ARefCounted> made = NewBuffer(int(pixels), 2 * pixels);
        if (made)
            pixelBuffer->AsCountedObject(made.Get());
    }
    if (!BufferOf(counter))
    {
        Objects::AutoPtr<Objects::ARefCounted> made = NewBuffer(4, 4);
        if (made)
            counter->AsCountedObject(made.Get());
    }
    // The image the passes write: a target of the scene's size, sampled linearly.
    Devices::TextureInstance* image = fine->AsTexture();
    Devices::ATarget* imageTarget = image ? image->Target() : nullptr;
    // Unlike the pixel buffer, the image must match in width and height separately. The variable
    // is replaced only once the new target is valid and wrapped in a texture.
    if (!imageTarget || imageTarget->Width() != w || imageTarget->Height() != h)
    {
        Objects::AutoPtr<Devices::ATarget> target =
            Objects::MakeShared<Devices::ATarget>(device, w, h, Objects::EFORMAT_R16G16B16A16_FLOAT);
        if (target && target->IsValid())
        {
            Objects::AutoPtr<Devices::TextureInstance> made = Objects::MakeShared<Devices::TextureInstance>(
                target.Get(), Devices::AcquireSamplerState(device, Intern(u"LinearClamp")));
            if (made)
                fine->AsTexture(made.Get());
        }
    }
    // Takes the voxel buffer off the outputs, since it is read below as the radiance volume.
    BoundTargets(*device).Bind();
    // The objects are read from the variables again, as the steps above may have replaced them.
    CallbackSupport::SetObject(*effect, u"fineDiffuseBuffer", fine->AsTexture());
    CallbackSupport::SetObject(*effect, u"pixelCoordBuffer", pixelBuffer->AsCountedObject());
    CallbackSupport::SetObject(*effect, u"pixelCounter", counter->AsCountedObject());
    if (AParameter* voxels = CallbackSupport::Variable(interpreter, Intern(u"@voxelsBuffer")))
        CallbackSupport::SetObject(*effect, u"radianceVolume", voxels->AsCountedObject());
    // Where the clip map lies, for the effect's trace (names it lacks are skipped).
    if (Manager* manager = mManager.Get(); manager && manager->HasRegions())
    {
        const int i = CallbackSupport::ParameterIndex(*effect, Intern(u"voxelSize0"));
        // The index is negative when the effect lacks the parameter, and must not be used to index
        // the array.
        if (i >= 0)
            effect->Parameters()[i]->AsFloat(manager->VoxelSize(0));
        static const wchar* const kMins[6] = {u"levelCoordMin0", u"levelCoordMin1", u"levelCoordMin2",
                                              u"levelCoordMin3", u"levelCoordMin4", u"levelCoordMin5"};
        for (int l = 0; l < 6; ++l)
            CallbackSupport::SetInt3(*effect, kMins[l], manager->LevelCoordMin(l));
    }
    // One row per pass. For a 1920 by 1080 scene the second pass runs 481 by 271 groups, one for
    // each 4 by 4 block, and the third 2073600 / 64 + 1 = 32401, enough for every pixel whatever
    // the counter holds.
    const int groups[3][3] = {{1, 1, 1}, {w / 4 + 1, h / 4 + 1, 1}, {int(pixels / 64 + 1), 1, 1}};
    int begun = 0;
    for (int p = 0; p < 3; ++p)
    {
        // The effect is begun anew for each pass, with the compute bindings reset in between, so
        // that what one pass wrote is released before the next reads it. A pass the effect doesn't
        // have is skipped.
        begun = device->BeginEffect(*dc, *effect);
        if (begun > p)
            RunPass(*dc, *device, *effect, p, groups[p][0], groups[p][1], groups[p][2]);
        device->PostDispatchReset(0);
        if (p < 2 && begun > 0)
            device->EndEffect();
    }
    // Ends the last round, which the loop leaves open; the rounds before it were ended inside.
    if (begun > 0)
        device->EndEffect();
    return true;
}
} // namespace Graphics
} // namespace Vyx
