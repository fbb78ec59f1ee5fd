#pragma once

#include "platform/devices/fragments/AFragmentParameter.h"

namespace Vyx::Devices
{

// An output of a fragment. It counts the inputs connected to it and carries a
// persistence flag (clear on construction).
class VYX_DEVICES_API OutParameter : public AFragmentParameter
{
public:
    OutParameter(AFragment* parent, Vyx::Objects::UString* name, int type, int arraySize = 0);
    OutParameter(const OutParameter& other);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    AParameter* Clone() const override;

    int ConnectionCount() const { return mConnections; }
    void ConnectionCount(int count) { mConnections = count; }
    bool IsPersistent() const { return mPersistent; }
    void IsPersistent(bool persistent) { mPersistent = persistent; }

private:
    int mConnections = 0;
    bool mPersistent = false;
};

} // namespace Vyx::Devices
