#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/factory/IPlugInObject.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"

namespace Vyx::Objects
{
class IWorld;
}

namespace Vyx::Devices
{
class ADrawContext;
class AParameter;

// A renderer plug-in: draws a world on a draw context as its configuration
// says. Scripts keep renderers in variables and reach their parameters by name.
class VYX_DEVICES_API ARenderer : public Vyx::Objects::ARefCounted,
                                  public Vyx::Objects::IPlugInObject,
                                  public Vyx::Objects::IClone
{
public:
    ARenderer() = default;
    ARenderer(const ARenderer& other) = default;
    ARenderer& operator=(const ARenderer& other) = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::UString* SuperClass() override;

    virtual int CurObjectCount() { return 0; }
    virtual bool Initialize() = 0;
    virtual bool IsInitialized() = 0;
    virtual void Configuration(Vyx::Objects::UString* configuration) = 0;
    virtual Vyx::Objects::UString* Configuration() = 0;
    virtual bool Render(ADrawContext& context, Vyx::Objects::IWorld* world) = 0;
    // The renderer's parameter of that name, or null.
    virtual AParameter* GetParameter(Vyx::Objects::UString* name) = 0;
};

} // namespace Vyx::Devices
