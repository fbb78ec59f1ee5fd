/*
 * Turns a parsed effect file into a live effect: a parameter set with defaults for its instances,
 * the vertex channels its stages read, and the uniform names its parameters bind to. Drawing runs
 * in a fixed order: Update stores the instance, Activate begins the effect on the context's
 * device, ActivatePass applies a pass, and Terminate ends the effect and forgets the instance. The
 * programs are kept in one entry per device, created on first request and freed with the effect.
 */
#include "platform/devices/effects/Effect.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// The names match the types the effect file parser accepts, so a new type has to be added in both
// places. One known to the parser alone would end up untyped here.
int ParameterTypeOf(const std::string& t)
{
    if (t == "bool")
        return AParameter::eBool;
    if (t == "int")
        return AParameter::eInt;
    if (t == "uint")
        return AParameter::eUint;
    if (t == "float")
        return AParameter::eFloat;
    if (t == "float2")
        return AParameter::eFloat2;
    if (t == "float3")
        return AParameter::eFloat3;
    if (t == "float4")
        return AParameter::eFloat4;
    if (t == "matrix")
        return AParameter::eMatrix;
    if (t == "texture")
        return AParameter::eTexture;
    if (t == "sampler")
        return AParameter::eSampler;
    if (t == "buffer")
        return AParameter::eBuffer;
    if (t == "int3")
        return AParameter::eInt3;
    if (t == "int4")
        return AParameter::eInt4;
    return AParameter::eUntyped;
}
} // namespace

ARenderEffect::ARenderEffect(Vyx::Objects::UString* name, const EffectFile& file,
                             const std::string& technique, const std::vector<EffectMacroText>& macros)
    : mName(name), mFile(file), mTechnique(technique), mMacros(macros)
{
    // Runs in the body, not the initialiser list, because it needs mFile and mTechnique to be in
    // place.
    ReadSource();
    for (const EffectFileParameter& d : mFile.parameters)
    {
        AParameter* p = new AParameter(Vyx::Objects::Intern(d.name.c_str()), ParameterTypeOf(d.type));
        if (!p)
            continue;
        const int type = p->Type();
        const auto& v = d.defaults;
        if (!v.empty())
        {
            if (type == AParameter::eBool)
                p->AsBool(v[0] != 0.0f);
            else if (type == AParameter::eInt)
                p->AsInt(static_cast<int>(v[0])); // the file reader keeps it in range
            else if (type == AParameter::eUint)
                p->AsUint(static_cast<unsigned>(v[0]));
            else if (type == AParameter::eInt3 || type == AParameter::eInt4)
            {
                // Components without a default stay 0: an int3 declared with the values 1 2
                // becomes (1, 2, 0).
                int whole[4] = {0, 0, 0, 0};
                const size_t n = type == AParameter::eInt3 ? 3 : 4;
                for (size_t k = 0; k < n && k < v.size(); ++k)
                    whole[k] = static_cast<int>(v[k]); // the file reader keeps them in range
                if (type == AParameter::eInt3)
                    p->AsInt3(whole[0], whole[1], whole[2]);
                else
                    p->AsInt4(whole[0], whole[1], whole[2], whole[3]);
            }
            else if (type == AParameter::eMatrix && v.size() >= 16)
                p->AsMatrix(v.data());
            else if (type >= AParameter::eFloat && type <= AParameter::eFloat4)
            {
                // Copies no more values than the type holds and no more than the file gives: a
                // float3 with five defaults takes the first three, and with two it passes on just
                // those two. The range test above counts on eFloat to eFloat4 being consecutive.
                const size_t n = p->ValueSize() / sizeof(float);
                p->AsFloatArray(v.data(), static_cast<int>(v.size() < n ? v.size() : n));
            }
        }
        // Defaults do not count as values set by a caller.
        p->Flags(0);
        mParameters.Add(p);
    }
}

void ARenderEffect::ReadSource()
{
    // The vertex channels the stages read: inputs by location (0 POSITION,
    // 1 NORMAL, as the device binds them).
    mVertexInputs = eVFPosition;
    if (const EffectFileTechnique* t = ActiveTechnique())
    {
        uint32_t locations = DeclaredInputLocations(mFile.common.text);
        for (const EffectFilePass& pass : t->passes)
            locations |= DeclaredInputLocations(pass.vertex.text);
        // Bit n stands for input location n, so a stage with "layout(location = 1) in" sets bit 1
        // and asks for normals. Inputs at other locations do not change the result.
        if (locations & (1u << 1))
            mVertexInputs |= eVFNormal;
    }
    // Cleared first because AdoptSource runs this a second time, and bindings of the former text
    // must not remain. Parameters bound to their own name are left out, since UniformOf answers
    // that name anyway.
    mUniforms.clear();
    for (const EffectFileParameter& d : mFile.parameters)
        if (!d.uniform.empty() && d.uniform != d.name)
            mUniforms.emplace_back(Vyx::Objects::Intern(d.name.c_str()), Vyx::Objects::Intern(d.uniform.c_str()));
}

void ARenderEffect::AdoptSource(const EffectFile& file)
{
    // Replaces the techniques and passes, so pointers got from ActiveTechnique before this call
    // must not be used afterwards. The technique name stays and is looked up in the new file.
    mFile = file;
    ReadSource();
}

Vyx::Objects::UString* ARenderEffect::UniformOf(Vyx::Objects::UString* parameter) const
{
    for (const auto& u : mUniforms)
        if (u.first == parameter)
            return u.second;
    return parameter;
}

ARenderEffect::~ARenderEffect()
{
    for (DevicePrograms* d : mPrograms)
    {
        // The handles are released before the entry that holds them is deleted; the entries were
        // allocated in ProgramsFor and belong to this effect.
        for (GpuHandle& h : d->programs)
            h.Release();
        delete d;
    }
}

Vyx::Objects::UString* ARenderEffect::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ARenderEffect");
    return id;
}

void* ARenderEffect::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ARenderEffect::ClassName()
{
    return InterfaceID();
}

EffectInstance* ARenderEffect::NewInstance()
{
    EffectInstance* instance = mFactory ? mFactory(this) : new EffectInstance(this);
    // An instance that could not copy the effect's parameters (out of memory)
    // is given back: the caller gets null, never part of an instance.
    if (instance && instance->Parameters().CopyFailed())
    {
        instance->Delete();
        return nullptr;
    }
    // Counts complete instances handed out. The number is not lowered when an instance goes away.
    if (instance)
        ++mInstanceCount;
    return instance;
}

const EffectFileTechnique* ARenderEffect::ActiveTechnique() const
{
    // An empty name selects the file's first technique. A name the file lacks gives null, and the
    // effect then has 0 passes.
    return mFile.Technique(mTechnique);
}

int ARenderEffect::GetPassCount() const
{
    const EffectFileTechnique* t = ActiveTechnique();
    return t ? static_cast<int>(t->passes.size()) : 0;
}

void ARenderEffect::Update(ADrawContext&, const EffectInstance& instance)
{
    mUpdated = &instance;
}

bool ARenderEffect::Activate(ADrawContext& context, bool)
{
    AVirtualDevice* device = context.VirtualDevice();
    if (!device)
        return false;
    // Refuses to start without a preceding Update, and also when the instance given there belongs
    // to another effect.
    if (!mUpdated || mUpdated->Effect() != this)
        return false;
    return device->BeginEffect(context, *mUpdated) > 0;
}

bool ARenderEffect::ActivatePass(ADrawContext& context, int pass)
{
    AVirtualDevice* device = context.VirtualDevice();
    // Requires that this effect is still the one active on the device, so a pass fails if Activate
    // was skipped or another effect has taken over since.
    return device && mUpdated && device->ActiveEffect() == this &&
           device->BeginPass(context, *mUpdated, pass);
}

void ARenderEffect::Terminate()
{
    if (AVirtualDevice* device = AVirtualDevice::DeviceDrawing(*this))
        device->EndEffect();
    // The instance is held by plain pointer, so it is dropped as soon as drawing ends. The next
    // Activate needs a new Update.
    mUpdated = nullptr;
}

ARenderEffect::DevicePrograms& ARenderEffect::ProgramsFor(uint64_t deviceId)
{
    // The lock protects the list, not the entry returned, which is used after the lock is gone by
    // the one device it belongs to.
    std::lock_guard<std::mutex> guard(mProgramsLock);
    for (DevicePrograms* d : mPrograms)
        if (d->owner == deviceId)
            return *d;
    // Entries are allocated one by one so that a reference returned earlier stays valid when the
    // vector grows for another device.
    DevicePrograms* d = new DevicePrograms();
    d->owner = deviceId;
    mPrograms.push_back(d);
    return *d;
}

} // namespace Vyx::Devices
