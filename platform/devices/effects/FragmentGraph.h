#pragma once

#include <vector>

#include "platform/devices/effects/Fragment.h"

namespace Vyx::Devices
{

// An ordered graph of fragments, each held by one reference (entries may be null).
class VYX_DEVICES_API FragmentGraph : public AFragment
{
public:
    FragmentGraph();
    FragmentGraph(const FragmentGraph& other);
    FragmentGraph& operator=(const FragmentGraph&) = delete;
    ~FragmentGraph() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::IClone* Clone() override;

    int FragmentCount() const { return static_cast<int>(mFragments.size()); }
    AFragment* Fragment(int index) const;
    // Appends a fragment (null allowed); false when out of memory.
    bool AddFragment(AFragment* fragment);

private:
    std::vector<AFragment*> mFragments;
};

} // namespace Vyx::Devices
