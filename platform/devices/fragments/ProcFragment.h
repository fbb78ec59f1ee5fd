#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/factory/IPlugInObject.h"

namespace Vyx::Devices
{

// A fragment whose work is code of its own, run with its caller's context:
// scripts run procedural fragments with the interpreter as context. It is a
// plug-in object, created by name through the class factory; its unique name
// is the fragment's name.
class VYX_DEVICES_API AProcFragment : public AFragment, public Vyx::Objects::IPlugInObject
{
public:
    // How the fragment came to be: made in code, or loaded from a package.
    enum CreationType : int
    {
        eCreatedInCode = 0,
        eLoaded = 1,
    };
    static constexpr int kProceduralFragmentType = 17;

    explicit AProcFragment(CreationType creation = eCreatedInCode);
    AProcFragment(const AProcFragment& other) = default;
    AProcFragment& operator=(const AProcFragment& other) = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::UString* SuperClass() override;

    // The unique name is the fragment's name.
    void Name(Vyx::Objects::UString* name) override { AFragment::Name(name); }
    Vyx::Objects::UString* Name() const override { return AFragment::Name(); }

    CreationType Creation() const { return mCreation; }

private:
    CreationType mCreation;
};

} // namespace Vyx::Devices
