#pragma once

#include "platform/devices/fragments/AFragmentParameter.h"

namespace Vyx::Devices
{
class OutParameter;

// An input of a fragment: its own value, and the output of another fragment
// it is connected to (held by one reference), whose value is then the
// input's effective value. An input evaluated by its owner is computed by the
// owner fragment itself rather than read from a connection.
class VYX_DEVICES_API InParameter : public AFragmentParameter
{
public:
    InParameter(AFragment* parent, Vyx::Objects::UString* name, int type, int arraySize = 0, int subType = 0);
    InParameter(const InParameter& other);
    ~InParameter() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    AParameter* Clone() const override;

    bool EvaluatedByOwner() const { return mEvaluatedByOwner; }
    void EvaluatedByOwner(bool b) { mEvaluatedByOwner = b; }
    OutParameter* Connection() const { return mConnection; }
    // Connects the input to an output (null disconnects); the outputs keep count.
    void Connection(OutParameter* output);

private:
    bool mEvaluatedByOwner = false;
    OutParameter* mConnection = nullptr;
};

} // namespace Vyx::Devices
