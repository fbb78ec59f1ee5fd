#include "picking/SelectionState.h"

#include <new>
#include <typeinfo>

namespace Vyx
{
namespace Graphics
{
SelectionState::SelectionState()
{
    // A record starts selectable; the selection filter clears the mark for
    // nodes that are not.
    Flags(Devices::NodeState::kSelectable);
}

SelectionState::SelectionState(const SelectionState& other)
    : ClientTraversalState(other), Devices::NodeState(other)
{
}

SelectionState& SelectionState::operator=(const SelectionState& other)
{
    Devices::NodeState::operator=(other);
    return *this;
}

SelectionState::~SelectionState() = default;

Objects::UString* SelectionState::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx::Graphics::SelectionState");
    return id;
}

void* SelectionState::GetInterface(Objects::UString* id)
{
    // Asked several times for every node a query visits, mostly for the
    // record: both names are read once.
    static Objects::UString* const record = Devices::NodeState::InterfaceID();
    static Objects::UString* const own = InterfaceID();
    if (id == record)
        return static_cast<Devices::NodeState*>(this);
    if (id == own)
        return this;
    if (!id)
        return nullptr;
    return ClientTraversalState::GetInterface(id);
}

Objects::UString* SelectionState::ClassName()
{
    return InterfaceID();
}

Objects::IClone* SelectionState::Clone()
{
    return new (std::nothrow) SelectionState(*this);
}

ClientTraversalState* SelectionState::Acquire()
{
    return new (std::nothrow) SelectionState();
}

void SelectionState::Reset(ClientTraversalState* source)
{
    // Every state of a query resets its record from its parent's, which is
    // of this class: no interface is asked for then.
    if (!source)
        return;
    auto* other = typeid(*source) == typeid(SelectionState)
                      ? static_cast<SelectionState*>(source)
                      : static_cast<SelectionState*>(source->GetInterface(InterfaceID()));
    if (other)
        Devices::NodeState::Reset(*other);
}

void SelectionState::CopyFrom(ClientTraversalState* source)
{
    Reset(source);
}

void SelectionState::Clear()
{
    Devices::NodeState::Clear();
    Flags(Devices::NodeState::kSelectable);
}

void SelectionState::Delete()
{
    delete this;
}

ISelect::~ISelect() = default;
} // namespace Graphics
} // namespace Vyx
