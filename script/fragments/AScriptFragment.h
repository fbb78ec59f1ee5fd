#pragma once

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The exported interface of script fragments for plug-ins: a procedural
// fragment that counts its live instances. Nothing in the library derives
// from it or calls it.
class VYX_GRAPHICS_API AScriptFragment : public Devices::AProcFragment,
                                         public Objects::NetObjectCountImpl<AScriptFragment>
{
    VYX_NET_OBJECT_COUNT(AScriptFragment);

public:
    explicit AScriptFragment(CreationType creation = eCreatedInCode) : AProcFragment(creation) {}
    AScriptFragment(const AScriptFragment& other) = default;

    VYX_CLASS_IDENTITY(AScriptFragment, u"Vyx.Gfx.AScriptFragment", AProcFragment)
    Objects::UString* SuperClass() override
    {
        static Objects::UString* const name = Objects::Intern(u"AScriptFragment");
        return name;
    }
    bool Run(void* context) override = 0;
};
} // namespace Graphics
} // namespace Vyx
