#pragma once

#include <atomic>
#include <mutex>

#include "foundation/Export.h"
#include "platform/devices/fragments/FragmentGraph.h"

namespace Vyx::Graphics
{
// A graph of style fragments that a node carries as its line style, or that
// the swap agent is given. It knows whether any of its fragments depends on
// the view, and keeps the space and bounds modifier its last run left.
class VYX_GRAPHICS_API StyleGraph : public Devices::FragmentGraph
{
public:
    // Where the last run left its lines.
    enum ResultType : int32_t
    {
        eResultNotSet = 0,
        eResultScreenSpace = 1,
        eResultModelSpace = 2,
    };

    StyleGraph() = default;
    StyleGraph(const StyleGraph& other);
    ~StyleGraph() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }
    Objects::IClone* Clone() override;

    // Initializes the graph once and answers whether a fragment (or a
    // nested style graph) depends on the view.
    bool IsViewDependent();
    ResultType ResultSpace() const { return mResultSpace.load(std::memory_order_relaxed); }
    void ResultSpace(ResultType space) { mResultSpace.store(space, std::memory_order_relaxed); }
    double BoundsModifier() const { return mBoundsModifier.load(std::memory_order_relaxed); }
    // Held while a visit binds the graph's "SymbolEngine" and "SymbolRenderer" inputs.
    std::mutex& BindingLock() { return mBinding; }
    void BoundsModifier(double value) { mBoundsModifier.store(value, std::memory_order_relaxed); }

    // Reads the graph, then prepares its cache-id wiring and initializes it,
    // so that a stored graph behaves like one built in code. False only when
    // the reading fails.
    bool FromXML(Objects::StringBuilderA& text) override;
    // Finds the view dependence once (under a lock: a shared graph may be
    // asked on several threads). False for a null entry or a fragment that
    // is neither a style fragment nor a style graph.
    bool Initialize() override;

private:
    std::atomic<bool> mViewDependent{false};
    std::atomic<ResultType> mResultSpace{eResultNotSet};
    std::atomic<double> mBoundsModifier{0.0};
    std::mutex mInitializing;
    std::mutex mBinding;
};
} // namespace Vyx::Graphics
