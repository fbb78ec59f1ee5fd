#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/Parameter.h"

namespace Vyx::Devices
{
class AFragment;

// A parameter that belongs to a fragment: its parent (not referenced, the
// fragment owns its parameters) and an internal name, which is the name
// unless set otherwise.
class VYX_DEVICES_API AFragmentParameter : public AParameter
{
public:
    AFragmentParameter(AFragment* parent, Vyx::Objects::UString* name, int type, int arraySize = 0,
                       int subType = 0);
    AFragmentParameter(const AFragmentParameter& other) = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    AParameter* Clone() const override;

    AFragment* Parent() const { return mParent; }
    void Parent(AFragment* parent) { mParent = parent; }
    Vyx::Objects::UString* InternalName() const { return mInternalName ? mInternalName : Name(); }
    void InternalName(Vyx::Objects::UString* name) { mInternalName = name; }

    // The internal name of a fragment parameter, the name of any other.
    static Vyx::Objects::UString* InternalNameOf(AParameter* parameter);

private:
    AFragment* mParent;
    Vyx::Objects::UString* mInternalName = nullptr;
};

} // namespace Vyx::Devices
