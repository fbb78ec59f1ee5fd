/*
 * Carries out the text commands that effect scripts send to configure voxel cone tracing and
 * switch it on and off for a graphics scheme. Execute turns the first operand into a command word,
 * handles the commands that need no setting, then resolves the second operand to a setting object
 * and passes it to the matching handler. State travels through script variables: Declare and
 * DeclareClipRegionManager create them, and later commands look them up again by name. A script
 * therefore declares first, edits the setting, calls Commit to install it in the scheme, and ends
 * with RestorePrevious. Construction and destruction share one manager pointer and a live count,
 * both tied to a lock.
 */
#include "renderers/effects/voxels/VoxelConeTracingCallback.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Objects::Intern;
using Objects::UString;

// Raised by both constructors and lowered by the destructor; the drop to zero is what clears the
// shared manager pointer.
std::atomic<int> VoxelConeTracingCallback::sLive{0};

namespace
{
// The manager the live callbacks share (null while none lives).
std::mutex& SharedLock()
{
    // A function-local static is built on first use, so a callback constructed during static
    // initialization already finds a working lock.
    static std::mutex lock;
    return lock;
}
Utilities::ClipRegionManager*& Shared()
{
    // A bare pointer that holds no reference: the mManager members of the callbacks keep the
    // object alive. The constructor and destructor touch it only while holding SharedLock.
    static Utilities::ClipRegionManager* shared = nullptr;
    return shared;
}

void Warn(const wchar* text)
{
    Devices::Sys::Warning(text);
}

// Exactly n comma-separated floats.
bool FloatList(const UString* text, int n, float* values)
{
    // The commas are counted before parsing, so a list of the wrong length leaves values
    // untouched. With n = 3, "1,2,3" has two commas and goes on to the parser, while "5" has none
    // and is refused, which lets SetBoxSize try it as a single number.
    if (!text)
        return false;
    int commas = 0;
    for (int i = 0; i < text->Length(); ++i)
        commas += text->Text()[i] == u',' ? 1 : 0;
    return commas == n - 1 && ScriptInterpreter::ConvertFloatCSL(text->Text(), n, values);
}

Devices::TextureInstance* TextureOf(AParameter* p)
{
    return p ? p->AsTexture() : nullptr;
}
} // namespace

VoxelConeTracingCallback::VoxelConeTracingCallback()
{
    Name(Intern(u"VoxelConeTracingCallback"));
    // The lock spans the null test, the creation and the count, so two first callbacks on
    // different threads cannot each make a manager.
    std::lock_guard<std::mutex> guard(SharedLock());
    if (!Shared())
    {
        // mManager takes the owning reference before the bare address is published through Shared.
        mManager = Objects::MakeShared<Manager>();
        Shared() = mManager.Get();
    }
    else
        mManager = Shared();
    ++sLive;
}

// The source already holds the manager, so a copy takes its reference from there and needs no look
// at Shared. Only the live count has to change.
VoxelConeTracingCallback::VoxelConeTracingCallback(const VoxelConeTracingCallback& other)
    : AScriptCallback(other), mManager(other.mManager)
{
    ++sLive;
}

VoxelConeTracingCallback& VoxelConeTracingCallback::operator=(const VoxelConeTracingCallback& other)
{
    // Assignment creates no callback, so sLive stays as it is.
    AScriptCallback::operator=(other);
    mSaved = other.mSaved;
    mManager = other.mManager;
    return *this;
}

VoxelConeTracingCallback::~VoxelConeTracingCallback()
{
    // Dropped before the lock is taken, so destroying a setting here does not run while SharedLock
    // is held.
    mSaved = nullptr;
    std::lock_guard<std::mutex> guard(SharedLock());
    // The last callback lets go of the shared manager; settings committed
    // with it keep their own reference.
    if (--sLive == 0)
        Shared() = nullptr;
    // Comes after Shared is cleared and still under the lock. When the count has reached zero, a
    // constructor waiting for the lock then finds null and makes a new manager instead of taking
    // the address of one this line may destroy.
    mManager = nullptr;
}

VoxelConeTracingCallback::Manager* VoxelConeTracingCallback::ManagerOf(ScriptInterpreter* interpreter) const
{
    AParameter* p = CallbackSupport::Variable(interpreter, Intern(u"ClipRegionManager"), AParameter::ePointer);
    void* held = p ? p->AsPointer() : nullptr;
    // The script's pointer is only compared, never converted to a Manager and used, so a foreign
    // address is not dereferenced here. The result is mManager's own pointer or null.
    return held && held == static_cast<void*>(mManager.Get()) ? mManager.Get() : nullptr;
}

bool VoxelConeTracingCallback::Execute(ScriptInterpreter* interpreter, UString* arg0, UString* arg1, UString* arg2)
{
    if (!interpreter)
        return false;
    UString* command = CallbackSupport::Command(interpreter, arg0);
    // Words are compared by pointer, not by text. This works as long as both sides are interned
    // strings, so a new command must be tested against an Intern result too.
    const auto is = [command](const wchar* word) { return command == Intern(word); };
    if (is(u"Declare"))
        return Declare(interpreter, arg1);
    if (is(u"DeclareClipRegionManager"))
        return DeclareClipRegionManager(interpreter);
    if (is(u"FineDiffuseConeTracing"))
        return FineDiffuseConeTracing(interpreter);
    if (is(u"RestorePrevious"))
        return RestorePrevious(interpreter);
    if (is(u"CheckMSAA"))
        return CheckMSAA(interpreter, arg1, arg2);
    if (is(u"ReleaseMSAAGBuffer"))
        return ReleaseMSAAGBuffer(interpreter);
    if (is(u"CheckGroundShadow"))
        return CheckGroundShadow(interpreter);
    // Accepted and ignored, so a script may keep the command without failing.
    if (is(u"Debug"))
        return true;

    // From here on the second operand must name a declared setting, even for commands that make no
    // use of it, such as RestoreViewport or ExchangeBuffer. An unknown command with a bad setting
    // name therefore ends in this warning, not in the silent false at the end.
    AParameter* variable = CallbackSupport::Variable(interpreter, arg1);
    Objects::ARefCounted* held = variable ? variable->AsCountedObject() : nullptr;
    if (!held)
    {
        Warn(u"Invalid voxel cone tracing setting name.");
        return false;
    }
    // Asking for the interface refuses counted objects of another class, which would otherwise be
    // cast to Setting wrongly.
    auto* setting = static_cast<Setting*>(held->GetInterface(Setting::InterfaceID()));
    if (!setting)
    {
        Warn(u"Invalid voxel cone tracing setting parameter value.");
        return false;
    }
    // May be null, for example when the script has not run DeclareClipRegionManager. That is no
    // refusal here; the handlers receive the null.
    Manager* manager = ManagerOf(interpreter);
    if (is(u"SetVoxelConeTracingMode"))
        return SetMode(interpreter, *setting, arg2);
    if (is(u"SetVoxelBoundingBoxCenter"))
        return SetBoxCenter(interpreter, *setting, arg2);
    if (is(u"SetVoxelBoundingBoxSize"))
        return SetBoxSize(interpreter, *setting, arg2);
    if (is(u"SetVoxels"))
        return SetVoxels(interpreter, *setting, arg2);
    if (is(u"SetSkyColor") || is(u"SetSkyMap"))
    {
        // One branch serves both commands: the command fixes the type the variable must have,
        // three floats for a colour or a cube texture for a map, and so which setter runs.
        const bool colour = is(u"SetSkyColor");
        AParameter* p = CallbackSupport::Variable(interpreter, arg2,
                                                  colour ? AParameter::eFloat3 : AParameter::eTextureCube);
        if (!p)
        {
            Warn(u"Bad sky color type of VoxelConeTracingCallback.");
            return false;
        }
        if (colour)
            setting->SkyColor(p->AsFloat3());
        else
            setting->SkyMap(p->AsTexture());
        return true;
    }
    if (is(u"SetQuality"))
    {
        AParameter* p = CallbackSupport::Variable(interpreter, arg2, AParameter::eInt);
        if (!p)
        {
            Warn(u"Bad quality type of VoxelConeTracingCallback.");
            return false;
        }
        setting->quality = p->AsInt();
        return true;
    }
    if (is(u"CalculateVoxelMultiplier"))
        return CalculateVoxelMultiplier(interpreter, *setting);
    if (is(u"Commit"))
        return Commit(interpreter, *setting, manager);
    if (is(u"UpdateClipRegionManager"))
        return UpdateClipRegionManager(interpreter, *setting, manager, arg2);
    if (is(u"ClearClipMap"))
        return ClearClipMap(interpreter, *setting, manager);
    if (is(u"ExchangeBuffer"))
        return ExchangeBuffer(interpreter);
    if (is(u"DownsampleClipMap"))
        return DownsampleClipMap(interpreter, *setting, manager, arg2);
    if (is(u"CopyBufferToTextureClipMap"))
        return CopyBufferToTextureClipMap(interpreter);
    if (is(u"VerifyRegion"))
        return VerifyRegion(interpreter, manager);
    if (is(u"SetRegionParam"))
        return SetRegionParam(interpreter, *setting, manager);
    if (is(u"SetEnableProgressive"))
    {
        // The value comes from a variable with a fixed name, not from the third operand. If it is
        // missing, the setting keeps its old value and no warning is given.
        AParameter* p = CallbackSupport::Variable(interpreter, Intern(u"@enableProgressive"), AParameter::eBool);
        if (!p)
            return false;
        setting->progressiveEnabled = p->AsBool();
        return true;
    }
    if (is(u"CalcuProgressiveThreshold"))
        return CalcuProgressiveThreshold(interpreter, *setting);
    if (is(u"RestoreViewport"))
    {
        interpreter->SetViewports(nullptr, 0, false);
        return true;
    }
    // Reached when no word matched: the call fails without a warning.
    return false;
}

bool VoxelConeTracingCallback::Declare(ScriptInterpreter* interpreter, UString* name)
{
    // Declaring the same name twice is allowed: the existing setting stays with the values it has.
    // A name already used for something else is refused, not overwritten.
    if (AParameter* existing = CallbackSupport::Variable(interpreter, name))
    {
        Objects::ARefCounted* held = existing->AsCountedObject();
        if (existing->Type() == AParameter::eCountedObject && held && held->GetInterface(Setting::InterfaceID()))
            return true;
        Warn(u"Invalid voxel cone tracing setting object.");
        return false;
    }
    // A null name skips the call and ends in the same warning as a failed addition.
    AParameter* added = name ? interpreter->AddNewParam(name, AParameter::eCountedObject, true) : nullptr;
    if (!added)
    {
        Warn(u"Invalid variable name.");
        return false;
    }
    Objects::AutoPtr<Setting> setting = Objects::MakeShared<Setting>();
    if (!setting)
        return false;
    // The local AutoPtr gives up its reference on return, so from here the setting depends on the
    // parameter to stay alive.
    added->AsCountedObject(setting.Get());
    return true;
}

bool VoxelConeTracingCallback::DeclareClipRegionManager(ScriptInterpreter* interpreter)
{
    UString* name = Intern(u"ClipRegionManager");
    if (AParameter* existing = CallbackSupport::Variable(interpreter, name))
    {
        // Any non-null pointer passes as already declared. Whether it is this callback's manager
        // is decided later, in ManagerOf.
        if (existing->Type() == AParameter::ePointer && existing->AsPointer())
            return true;
        Warn(u"Invalid clip region manager object.");
        return false;
    }
    AParameter* added = interpreter->AddNewParam(name, AParameter::ePointer, true);
    if (!added)
    {
        Warn(u"Invalid variable name.");
        return false;
    }
    added->AsPointer(mManager.Get());
    added->MarkSet();
    return true;
}

bool VoxelConeTracingCallback::RestorePrevious(ScriptInterpreter* interpreter)
{
    if (Devices::GraphicScheme* scheme = CallbackSupport::Scheme(interpreter))
    {
        // The outgoing setting must lose its manager before the swap, because afterwards the
        // scheme returns the restored setting. Without this, a setting no longer installed would
        // go on holding the manager.
        if (Setting* current = scheme->VoxelConeTracing())
            current->clipRegionManager = nullptr;
        scheme->VoxelConeTracing(mSaved.Get());
    }
    // The slot is used up by one restore. With nothing saved, the scheme is given a null setting,
    // so calls should pair one to one with Commit.
    mSaved = nullptr;
    return true;
}

bool VoxelConeTracingCallback::CheckMSAA(ScriptInterpreter* interpreter, UString* flag, UString* target)
{
    AParameter* result = CallbackSupport::Variable(interpreter, flag, AParameter::eBool);
    AParameter* t = CallbackSupport::Variable(interpreter, target, AParameter::eTarget);
    Devices::ATarget* held = t ? t->AsTarget() : nullptr;
    // If either variable is missing or holds no target, the flag keeps its previous value and the
    // command still succeeds, so a script should give the flag a start value.
    if (result && held)
        CallbackSupport::WriteBool(result, held->SampleCount() != 1);
    return true;
}

bool VoxelConeTracingCallback::ReleaseMSAAGBuffer(ScriptInterpreter* interpreter)
{
    static const wchar* const kNames[4] = {u"AmbientTarget", u"NormalTarget", u"DiffuseColorTarget",
                                           u"DiffuseCoefTarget"};
    AParameter* multi[4];
    AParameter* single[4];
    // Checks all four pairs before changing one, so a missing target leaves the whole set as it
    // was. The partner's name is the plain name plus a suffix: "NormalTarget" goes with
    // "NormalTargetNoMSAA".
    for (int i = 0; i < 4; ++i)
    {
        std::u16string plain(kNames[i]);
        multi[i] = CallbackSupport::Variable(interpreter, Intern(plain.c_str()));
        single[i] = CallbackSupport::Variable(interpreter, Intern((plain + u"NoMSAA").c_str()));
        if (!CallbackSupport::TargetOf(multi[i]) || !CallbackSupport::TargetOf(single[i]))
            return false;
    }
    for (int i = 0; i < 4; ++i)
    {
        // Once swapped, a name already holds its single-sample target, which
        // is still in use: it never goes back to the cache.
        if (multi[i]->AsTarget() == single[i]->AsTarget())
            continue;
        // Released while the name still leads to the multisample target; the next line replaces
        // it. Afterwards both names hold the same target, so a repeated call skips the pair.
        multi[i]->AsTarget()->Release();
        multi[i]->AsTarget(single[i]->AsTarget());
    }
    return true;
}

bool VoxelConeTracingCallback::CheckGroundShadow(ScriptInterpreter* interpreter)
{
    AParameter* enable = CallbackSupport::Variable(interpreter, Intern(u"@EnableGroundShadow"));
    AParameter* evsm = CallbackSupport::Variable(interpreter, Intern(u"enableEVSMGroundShadow"));
    AParameter* csm = CallbackSupport::Variable(interpreter, Intern(u"enableCSMGroundShadow"));
    if (!enable || !evsm || !csm)
        return false;
    // Both flags are cleared before the light is examined, so the early false returns below leave
    // them off and not at a value from an earlier call.
    CallbackSupport::WriteBool(evsm, false);
    CallbackSupport::WriteBool(csm, false);
    Devices::GraphicScheme* scheme = CallbackSupport::Scheme(interpreter);
    // Only the first activated light decides; other lights are not looked at.
    Devices::LightInstance* light = scheme ? scheme->GetActivatedLight(0) : nullptr;
    if (!enable->AsBool() || !light)
        return false;
    Devices::AShadower* shadower = light->Shadower();
    auto* shadowMap = shadower ? static_cast<Devices::ShadowMapShadower*>(
                                     shadower->GetInterface(Devices::ShadowMapShadower::InterfaceID()))
                               : nullptr;
    Devices::AFragment* fragment = shadowMap ? shadowMap->ShaderFragment() : nullptr;
    if (!fragment)
        return false;
    UString* name = fragment->InternalName();
    // The shadow technique is recognised by the name of its shader fragment, compared as interned
    // pointers. At most one flag becomes true; with any other fragment both stay false and the
    // command still succeeds.
    CallbackSupport::WriteBool(evsm, name == Intern(u"shadowerExpVar4WrapDepth"));
    CallbackSupport::WriteBool(csm, name == Intern(u"shadowerCSM4"));
    return true;
}

bool VoxelConeTracingCallback::SetMode(ScriptInterpreter* interpreter, Setting& setting, UString* operand)
{
    int mode = 0;
    if (!CallbackSupport::IntOperand(interpreter, operand, mode))
    {
        Warn(u"Bad voxel cone tracing mode parameter of VoxelConeTracingCallback");
        return false;
    }
    // The cast folds two tests into one: -1 becomes a huge unsigned number and fails just as 5
    // does, leaving 0 to 4. The setting is unchanged on refusal.
    if (static_cast<unsigned>(mode) > 4u)
        return false;
    setting.mode = mode;
    return true;
}

bool VoxelConeTracingCallback::SetBoxCenter(ScriptInterpreter* interpreter, Setting& setting, UString* operand)
{
    float centre[3] = {0.0f, 0.0f, 0.0f};
    AParameter* p = CallbackSupport::Variable(interpreter, operand);
    // The bytes are copied without conversion, so the variable must hold floats. One too small for
    // three floats falls through, and the operand's own text is tried as a list such as "1,2,3".
    if (p && p->Value() && AParameter::ElementSize(p->Type()) >= int(sizeof(centre)))
        std::memcpy(centre, p->Value(), sizeof(centre));
    else if (!FloatList(operand, 3, centre))
    {
        Warn(u"Bad voxel bounding box center of VoxelConeTracingCallback");
        return false;
    }
    const Objects::Box3& box = setting.VoxelizationWorldBox();
    // Moving the box keeps its size: x from 0 to 10 has half size 5, so a new centre of 20 gives
    // 15 to 25. An empty box, recognised by its inverted x bounds, has no usable extent; half
    // stays zero and the box shrinks to the centre point, from which SetBoxSize can then grow it.
    vec3<float> half{0.0f, 0.0f, 0.0f};
    if (!(box.mMin.x > 1e30f && box.mMax.x < -1e30f))
        half = {(box.mMax.x - box.mMin.x) * 0.5f, (box.mMax.y - box.mMin.y) * 0.5f, (box.mMax.z - box.mMin.z) * 0.5f};
    setting.VoxelizationWorldBox(Objects::Box3({centre[0] - half.x, centre[1] - half.y, centre[2] - half.z},
                                               {centre[0] + half.x, centre[1] + half.y, centre[2] + half.z}));
    return true;
}

bool VoxelConeTracingCallback::SetBoxSize(ScriptInterpreter* interpreter, Setting& setting, UString* operand)
{
    float size[3] = {0.0f, 0.0f, 0.0f};
    if (AParameter* p = CallbackSupport::Variable(interpreter, operand))
    {
        switch (p->Type())
        {
        case AParameter::eInt:
            // A single number, whole or fractional, is spread over the three axes and makes a
            // cube.
            size[0] = size[1] = size[2] = float(p->AsInt());
            break;
        case AParameter::eFloat:
            size[0] = size[1] = size[2] = p->AsFloat();
            break;
        case AParameter::eFloat3:
        {
            const vec3<float> v = p->AsFloat3();
            size[0] = v.x, size[1] = v.y, size[2] = v.z;
            break;
        }
        case AParameter::eInt3:
        {
            const vec3<int> v = p->AsInt3();
            size[0] = float(v.x), size[1] = float(v.y), size[2] = float(v.z);
            break;
        }
        default:
            // A variable of another type ends the command at once; its name is not tried as text.
            Warn(u"Bad voxel bounding box size type of VoxelConeTracingCallback");
            return false;
        }
    }
    else if (!FloatList(operand, 3, size))
    {
        // A lone number such as "64" fails the three-value list for want of commas and is read
        // here, giving 64 on each axis.
        if (!operand || !ScriptInterpreter::ConvertFloat(operand->Text(), &size[0]))
        {
            Warn(u"Bad voxel bounding box size of VoxelConeTracingCallback");
            return false;
        }
        size[1] = size[2] = size[0];
    }
    const Objects::Box3& box = setting.VoxelizationWorldBox();
    // Resizing keeps the centre: x from 15 to 25 has its centre at 20, so a size of 4 gives 18 to
    // 22.
    const vec3<float> centre{(box.mMin.x + box.mMax.x) * 0.5f, (box.mMin.y + box.mMax.y) * 0.5f,
                             (box.mMin.z + box.mMax.z) * 0.5f};
    setting.VoxelizationWorldBox(
        Objects::Box3({centre.x - size[0] * 0.5f, centre.y - size[1] * 0.5f, centre.z - size[2] * 0.5f},
                      {centre.x + size[0] * 0.5f, centre.y + size[1] * 0.5f, centre.z + size[2] * 0.5f}));
    return true;
}

bool VoxelConeTracingCallback::SetVoxels(ScriptInterpreter* interpreter, Setting& setting, UString* operand)
{
    AParameter* p = CallbackSupport::Variable(interpreter, operand, AParameter::eTextureVolume);
    if (!p)
    {
        Warn(u"Bad voxels type of VoxelConeTracingCallback.");
        return false;
    }
    Devices::AVirtualDevice* device = interpreter->VirtualDevice();
    Devices::TextureInstance* voxels = p->AsTexture();
    // A variable of the right type may still hold no texture. That null is passed on to the
    // setting; only the sampler step is skipped. The sampler is set on the instance itself, so
    // other users of that instance get it too.
    if (voxels)
        voxels->SamplerState(Devices::AcquireSamplerState(device, Intern(u"LinearClamp")));
    setting.Voxels(voxels);
    AParameter* dither = CallbackSupport::Variable(interpreter, Intern(u"@DitherTexture"));
    // The dither texture is made only if the script declared the variable and left it empty. A
    // texture the script supplied is kept, and one stored here makes later calls skip this block.
    if (dither && !TextureOf(dither) && device)
    {
        // The 4 x 4 ordered-dither matrix, each entry times 16, row by row.
        static const uint8_t kBayer[16] = {0, 128, 32, 160, 192, 64, 224, 96, 48, 176, 16, 144, 240, 112, 208, 80};
        Devices::ASimpleTexture* texture = device->Caches().Textures().Acquire(
            Intern(u"VCTDitherTexture"), 4, 4, Objects::EFORMAT_R8_UNORM, kBayer);
        if (texture)
        {
            // Wrap addressing lets the small pattern repeat when it is sampled beyond its edges.
            Objects::AutoPtr<Devices::TextureInstance> instance = Objects::MakeShared<Devices::TextureInstance>(
                texture, Devices::AcquireSamplerState(device, Intern(u"LinearWrap")));
            if (instance)
                dither->AsTexture(instance.Get());
        }
    }
    // Read again because the block above may just have filled the variable. Without the variable
    // or a texture, the setting receives null.
    setting.DitherTable(TextureOf(dither));
    return true;
}

bool VoxelConeTracingCallback::CalculateVoxelMultiplier(ScriptInterpreter* interpreter, Setting& setting)
{
    // Starts at 1, which is also the result without a scheme or a sun light, so dim lights never
    // bring it lower.
    float multiplier = 1.0f;
    if (Devices::GraphicScheme* scheme = CallbackSupport::Scheme(interpreter))
        for (int i = 0; i < scheme->LightCount(); ++i)
        {
            Devices::LightInstance* light = scheme->Light(i);
            if (!light || light->LightProperties().Type() != Devices::BasicLightProperties::kSunLight)
                continue;
            const vec3<float>& c = light->LightProperties().Color();
            const vec3<float>& a = light->LightProperties().AmbientColor();
            // Takes the brightest single channel of colour plus ambient. A sun of (2, 1.5, 1) with
            // ambient 0.3 gives 2.3, while 0.6 plus 0.1 leaves the 1. Several suns are not added
            // up; the largest value wins.
            multiplier = std::max({multiplier, c.x + a.x, c.y + a.y, c.z + a.z});
        }
    setting.voxelMultiplier = multiplier;
    return true;
}

bool VoxelConeTracingCallback::Commit(ScriptInterpreter* interpreter, Setting& setting, Manager* manager)
{
    Devices::GraphicScheme* scheme = CallbackSupport::Scheme(interpreter);
    if (!scheme)
        return false;
    // Held before the scheme lets go of it, in case it is the setting itself.
    Objects::AutoPtr<Setting> keep(&setting);
    // There is one slot: if the scheme holds A, committing B saves A, and committing C after that
    // saves B and drops A. The assignment also releases the earlier saved setting, which the
    // reference in keep covers if it is this same one.
    mSaved = scheme->VoxelConeTracing();
    // Gives the setting its own hold on the manager, which RestorePrevious takes away again. It
    // may be null if the script's variable did not match.
    setting.clipRegionManager = manager;
    scheme->VoxelConeTracing(&setting);
    return true;
}

bool VoxelConeTracingCallback::CalcuProgressiveThreshold(ScriptInterpreter* interpreter, Setting& setting)
{
    // With progressive mode off there is nothing to adjust, and the time variables need not exist.
    if (!setting.progressiveEnabled)
        return true;
    AParameter* render = CallbackSupport::Variable(interpreter, Intern(u"@renderTime"), AParameter::eFloat);
    AParameter* expected =
        CallbackSupport::Variable(interpreter, Intern(u"@expectedConeTraceTime"), AParameter::eFloat);
    if (!render || !expected)
        return false;
    const float r = render->AsFloat(), e = expected->AsFloat();
    // Without a positive time budget the threshold stays as it is. Written as a negated
    // comparison, the test also catches NaN, as does the one below.
    if (!(e > 0.0f))
        return true;
    // Without a positive measured time there is no ratio to form, so the threshold goes to its
    // maximum. This also keeps the division below away from zero.
    if (!(r > 0.0f))
    {
        setting.progressiveThreshold = 1.0f;
        return true;
    }
    // Moves by a fifth of the relative time left over, at most 0.1 per call, so one odd frame
    // cannot swing it far. With r = 10 and e = 12 the step is 0.2 * 2 / 10 = 0.04; with r = 4 and
    // e = 10 it would be 0.3 and is cut to 0.1; with r = 20 and e = 10 it is -0.1.
    const float delta = std::clamp(0.2f * (e - r) / r, -0.1f, 0.1f);
    // The lower bound is above zero, so the threshold never reaches zero or turns negative however
    // long frames run over budget.
    setting.progressiveThreshold = std::clamp(setting.progressiveThreshold + delta, 0.00001f, 1.0f);
    return true;
}
} // namespace Graphics
} // namespace Vyx
