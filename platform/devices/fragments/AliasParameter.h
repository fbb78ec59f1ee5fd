#pragma once

#include "platform/devices/fragments/OutParameter.h"

namespace Vyx::Devices
{

// An output that stands for another parameter of its fragment (usually an
// input): users of the alias read and write the aliased parameter, which the
// alias holds by one reference. It is an output like any other, so inputs
// connect to it; they read the aliased parameter.
class VYX_DEVICES_API AliasParameter : public OutParameter
{
public:
    AliasParameter(AFragment* parent, Vyx::Objects::UString* name, AParameter* aliased);
    AliasParameter(const AliasParameter& other);
    ~AliasParameter() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    AParameter* Clone() const override;

    AParameter* Aliased() const { return mAliased; }
    void Aliased(AParameter* aliased) { Vyx::Objects::HoldIn(mAliased, aliased); }

private:
    AParameter* mAliased;
};

} // namespace Vyx::Devices
