#pragma once

#include <vector>

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin fragment of an effect that only passes its sources' margins
// on: float2 inputs "<name>_TileMargin", each (0, 0) by default, and the
// output "TileMargin", their component-wise maximum and never below 0.
// Subclasses name the inputs and may widen the result.
class VYX_GRAPHICS_API BaseByPassMarginFragment : public Devices::AProcFragment
{
public:
    // Inputs from the first `count` names, in order, each with "_TileMargin"
    // appended; then the output. Sets no name.
    BaseByPassMarginFragment(const wchar* const* inputNames, int count);
    BaseByPassMarginFragment(const BaseByPassMarginFragment& other) = default;
    BaseByPassMarginFragment& operator=(const BaseByPassMarginFragment& other) = default;
    ~BaseByPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(BaseByPassMarginFragment, u"BaseByPassMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(BaseByPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes MaxSourceMargin(); the context is not used.
    bool Run(void* context) override;

    int InputNameCount() const { return mInputCount; }
    // The full name of the i-th pass-through input.
    Objects::UString* InputName(int i) const { return mInputNames[static_cast<size_t>(i)]; }

protected:
    // (0, 0) raised by each pass-through input's value in force, component
    // by component, where that is strictly greater: a negative or NaN
    // component never raises it.
    vec2<float> MaxSourceMargin() const;

private:
    int mInputCount = 0;
    // Interned full input names, each fragment holding its own list.
    std::vector<Objects::UString*> mInputNames;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
