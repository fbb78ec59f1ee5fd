#pragma once

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/factory/IPlugInObject.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// An exported plug-in interface of the interpreter for hosts' own code. It
// counts its live instances; nothing in the library implements or calls it.
class VYX_GRAPHICS_API AScriptInterpreterCallback
    : public Objects::ARefCounted,
      public Objects::IPlugInObject,
      public Objects::NetObjectCountImpl<AScriptInterpreterCallback>
{
    VYX_NET_OBJECT_COUNT(AScriptInterpreterCallback);

public:
    AScriptInterpreterCallback() = default;
    AScriptInterpreterCallback(const AScriptInterpreterCallback& other) = default;

    VYX_CLASS_IDENTITY(AScriptInterpreterCallback, u"Vyx.Gfx.AScriptInterpreterCallback", ARefCounted)
    Objects::UString* SuperClass() override
    {
        static Objects::UString* const name = Objects::Intern(u"AScriptInterpreterCallback");
        return name;
    }
    virtual int CurObjectCount() { return NetObjectCount(); }
};
} // namespace Graphics
} // namespace Vyx
