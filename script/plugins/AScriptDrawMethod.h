#pragma once

#include "foundation/Export.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/factory/IPlugInObject.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"

namespace Vyx
{
namespace Graphics
{
// A draw function a script installs on its draw context with the command
// SetDrawMethod, in place of the items' own drawing. Hosts supply the classes.
class VYX_GRAPHICS_API AScriptDrawMethod : public Objects::ARefCounted,
                                           public Objects::IPlugInObject,
                                           public Objects::IClone
{
public:
    AScriptDrawMethod() = default;
    AScriptDrawMethod(const AScriptDrawMethod& other) = default;
    AScriptDrawMethod& operator=(const AScriptDrawMethod& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* SuperClass() override;

    // Whether the method may be used on a draw context.
    virtual bool IsSupported(Devices::ADrawContext& context) = 0;
    // The function handed to ADrawContext::OverrideDrawMethod.
    virtual Devices::ADrawContext::DrawMethod DrawFunction() = 0;
};
} // namespace Graphics
} // namespace Vyx
