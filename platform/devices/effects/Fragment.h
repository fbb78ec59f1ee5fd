#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/ParameterSet.h"
#include "platform/objects/model/ObjectModel.h"

namespace Vyx::Devices
{
class FragmentGraph;

// A named piece of a rendering description (shader fragments, procedural and
// script fragments, style fragments) with its input and output parameters.
class VYX_DEVICES_API AFragment : public Vyx::Objects::ARefCounted, public Vyx::Objects::IClone
{
public:
    AFragment() = default;
    AFragment(const AFragment& other);
    AFragment& operator=(const AFragment& other);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    Vyx::Objects::UString* Name() const { return mName; }
    // Also sets the internal name while that is empty.
    void Name(Vyx::Objects::UString* name);
    Vyx::Objects::UString* InternalName() const { return mInternalName; }
    void InternalName(Vyx::Objects::UString* name) { mInternalName = name; }
    virtual int FragmentType() const { return mType; }
    void FragmentType(int type) { mType = type; }
    int FeatureLevel() const { return mFeatureLevel; }
    void FeatureLevel(int level) { mFeatureLevel = level; }

    AParameterSet& Inputs() { return mInputs; }
    AParameterSet& Outputs() { return mOutputs; }
    FragmentGraph* Parent() const { return mParent; }
    void Parent(FragmentGraph* parent) { mParent = parent; }

    // Runs the fragment with the caller's context; the base does nothing and succeeds.
    virtual bool Run(void* context);

private:
    Vyx::Objects::UString* mName = nullptr;
    Vyx::Objects::UString* mInternalName = nullptr;
    int mType = 0;
    int mFeatureLevel = 30;
    AParameterSet mInputs;
    AParameterSet mOutputs;
    FragmentGraph* mParent = nullptr;
};

} // namespace Vyx::Devices
