#pragma once

#include <vector>

#include "platform/devices/fragments/Fragment.h"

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

    // Connects an input to an output of another fragment.
    static bool Connect(OutParameter* output, InParameter* input);
    // Runs every fragment of the graph in order with the context (Run, then
    // PostRun), each connected input first taking the value of its output;
    // true when every run succeeded.
    bool Interpret(void* context);
    // Brings an input up to date by running the fragment whose output feeds
    // it: always when forced, else only while that output holds no value.
    // False when the input has no connection or the run fails.
    static bool EvaluateParameter(InParameter* input, void* context, bool force);

private:
    std::vector<AFragment*> mFragments;
};

} // namespace Vyx::Devices
