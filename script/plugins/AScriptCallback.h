#pragma once

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/factory/IPlugInObject.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"

namespace Vyx
{
namespace Graphics
{
class ScriptInterpreter;

// Code a script runs with the command Call: created by class name through
// the class factory the first time a script names it, kept in a variable and
// run with up to three texts.
class VYX_GRAPHICS_API AScriptCallback : public Objects::ARefCounted,
                                         public Objects::IPlugInObject,
                                         public Objects::IClone,
                                         public Objects::NetObjectCountImpl<AScriptCallback>
{
    VYX_NET_OBJECT_COUNT(AScriptCallback);

public:
    AScriptCallback() = default;
    AScriptCallback(const AScriptCallback& other) = default;
    AScriptCallback& operator=(const AScriptCallback& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* SuperClass() override;
    virtual int CurObjectCount() { return NetObjectCount(); }

    // Runs the callback; the arguments are the command's arguments 1 to 3 (null when absent).
    virtual bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                         Objects::UString* arg2) = 0;
};
} // namespace Graphics
} // namespace Vyx
