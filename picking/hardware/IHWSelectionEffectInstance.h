#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
class HWSelectionState;

// What the hardware pick agent asks of an effect instance that draws ids: take
// the values of one item, and go back to the defaults after it.
class VYX_GRAPHICS_API IHWSelectionEffectInstance
{
public:
    virtual ~IHWSelectionEffectInstance() = default;
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"IHWSelectionEffectInstance");
        return id;
    }
    virtual void UpdateValues(const HWSelectionState& state) = 0;
    virtual void Reset() {}
    virtual bool RequiresInstanceIDStreamOnLegacyDevices() const { return false; }
};
} // namespace Graphics
} // namespace Vyx
