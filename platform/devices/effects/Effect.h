#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/ParameterSet.h"
#include "platform/devices/effects/EffectFile.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{
class EffectInstance;
class ADrawContext;

// A narrow macro handed to the effect compiler.
struct VYX_DEVICES_API ShaderMacro
{
    const char* name = nullptr;
    const char* value = nullptr;
};

// The interface of effects.
class VYX_DEVICES_API IRenderEffect : public Vyx::Objects::ARefCounted
{
public:
    virtual Vyx::Objects::UString* Name() const = 0;
    virtual EffectInstance* NewInstance() = 0;
    virtual AParameterSet& Parameters() = 0;
    // Number of passes of the active technique.
    virtual int GetPassCount() const = 0;
};

// An effect read from effect text: its techniques and passes (GLSL), the parameters
// its instances carry, and the programs devices made of it. The effect itself holds
// only processor data; each device compiles its programs on its own thread.
class VYX_DEVICES_API ARenderEffect : public IRenderEffect
{
public:
    using InstanceFactory = EffectInstance* (*)(ARenderEffect* effect);

    ARenderEffect(Vyx::Objects::UString* name, const EffectFile& file,
                  const std::string& technique = std::string(),
                  const std::vector<EffectMacroText>& macros = {});
    ~ARenderEffect() override;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();

    Vyx::Objects::UString* Name() const override { return mName; }
    EffectInstance* NewInstance() override;
    AParameterSet& Parameters() override { return mParameters; }
    int GetPassCount() const override;
    int GetPassCount(ADrawContext&) const { return GetPassCount(); }

    // Effect-driven drawing on the context's device: Update chooses the instance whose
    // values the passes use (it must outlive the drawing), Activate begins the effect
    // (false without such an instance or when it cannot draw there), ActivatePass
    // applies pass p, Terminate ends the effect.
    void Update(ADrawContext& context, const EffectInstance& instance);
    bool Activate(ADrawContext& context, bool = false);
    bool ActivatePass(ADrawContext& context, int pass);
    void Terminate();

    // The class of the instances NewInstance makes (EffectInstance unless set).
    void SetInstanceFactory(InstanceFactory factory) { mFactory = factory; }

    const EffectFile& Source() const { return mFile; }
    // The GLSL uniform that the parameter of this name binds: its own name unless
    // the effect file binds it to another.
    Vyx::Objects::UString* UniformOf(Vyx::Objects::UString* parameter) const;
    const EffectFileTechnique* ActiveTechnique() const;
    // The vertex channels (EVertexFormat bits) the vertex stages of the
    // active technique read: the position always, the normal when a stage
    // (or the common block) declares an input at its location, 1.
    uint32_t VertexInputs() const { return mVertexInputs; }
    const std::vector<EffectMacroText>& Macros() const { return mMacros; }
    const std::string& TechniqueName() const { return mTechnique; }
    int InstanceCount() const { return mInstanceCount.load(); }

    // Programs of one device, one per pass (used by that device only, on its thread).
    struct DevicePrograms
    {
        uint64_t owner = 0;
        std::vector<GpuHandle> programs;
        bool failed = false;
        std::string error;
    };
    DevicePrograms& ProgramsFor(uint64_t deviceId);

protected:
    // Takes the effect text of an effect made without one (a fragment
    // effect's compiled shaders): its stages, vertex inputs and uniform
    // bindings. The parameters stay as they are. Only before any device
    // made programs of the effect.
    void AdoptSource(const EffectFile& file);

private:
    void ReadSource();

    const EffectInstance* mUpdated = nullptr;
    Vyx::Objects::UString* mName;
    EffectFile mFile;
    std::string mTechnique;
    std::vector<EffectMacroText> mMacros;
    AParameterSet mParameters;
    // (parameter, uniform) of the parameters bound to a uniform of another name.
    std::vector<std::pair<Vyx::Objects::UString*, Vyx::Objects::UString*>> mUniforms;
    InstanceFactory mFactory = nullptr;
    uint32_t mVertexInputs = 0;
    std::atomic<int> mInstanceCount{0};
    std::mutex mProgramsLock;
    std::vector<DevicePrograms*> mPrograms;
};

} // namespace Vyx::Devices
