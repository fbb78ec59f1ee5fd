#pragma once

#include "core/states/ClientTraversalState.h"
#include "foundation/Export.h"
#include "platform/devices/selection/NodeState.h"

namespace Vyx
{
namespace Graphics
{
// The selection record every state of a software selection traversal
// carries, attached under "Vyx::Graphics::SelectionState": a client state
// that is also the device's NodeState, so that node tests and geometry tests
// read and write one record. Children inherit the parent's record.
class VYX_GRAPHICS_API SelectionState : public ClientTraversalState, public Devices::NodeState
{
public:
    SelectionState();
    SelectionState(const SelectionState& other);
    // Assigns the record only.
    SelectionState& operator=(const SelectionState& other);
    ~SelectionState() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::IClone* Clone() override;
    // A new, default record.
    ClientTraversalState* Acquire() override;
    void Reset(ClientTraversalState* source) override;
    void CopyFrom(ClientTraversalState* source) override;
    void Activate(Devices::ADrawContext&) override {}
    void Clear() override;
    void Delete() override;
};

// An exported interface with nothing but a virtual destructor.
class VYX_GRAPHICS_API ISelect
{
public:
    ISelect() = default;
    virtual ~ISelect();
};
} // namespace Graphics
} // namespace Vyx
