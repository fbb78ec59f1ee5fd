#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/ParameterSet.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{
class AFragment;

// An instance of a shader fragment with its own parameter values (lights, materials).
class VYX_DEVICES_API AFragmentInstance : public Vyx::Objects::ARefCounted
{
public:
    AFragmentInstance() = default;
    explicit AFragmentInstance(AFragment* fragment) { ShaderFragment(fragment); }
    ~AFragmentInstance() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    AFragment* ShaderFragment() const { return mFragment; }
    void ShaderFragment(AFragment* fragment);
    AParameterSet& Parameters() { return mParameters; }
    void StampModified(int stamp, int = 0) { mStamp = stamp; }
    int ModificationStamp() const { return mStamp; }
    // The parameter of the drawing that receives the instance (null: none).
    Vyx::Objects::UString* TargetParamName() const { return mTargetParamName; }
    void TargetParamName(Vyx::Objects::UString* name) { mTargetParamName = name; }

private:
    AFragment* mFragment = nullptr;
    Vyx::Objects::UString* mTargetParamName = nullptr;
    AParameterSet mParameters;
    int mStamp = 0;
};

} // namespace Vyx::Devices
