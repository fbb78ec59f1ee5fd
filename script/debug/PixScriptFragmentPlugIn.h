#pragma once

#include "foundation/Export.h"
#include "platform/devices/effects/ScriptDebugHook.h"

namespace Vyx
{
namespace Devices
{
class AVirtualDevice;
}
namespace Utilities
{
// A script debug hook that shows script execution in a GPU debugger: each
// named script fragment becomes a debugger event around its commands, and
// the commands that draw, clear, choose an effect or declare a variable set a
// marker ("Script: Render", "Script: Set Effect blur.fx", ...). Fragments
// that are not script fragments are not reported. The device is not owned;
// a hook without a device ignores every call.
class VYX_GRAPHICS_API PixScriptFragmentPlugIn : public Devices::IScriptDebugHook
{
public:
    PixScriptFragmentPlugIn() = default;
    explicit PixScriptFragmentPlugIn(Devices::AVirtualDevice* device) : mDevice(device) {}
    PixScriptFragmentPlugIn(const PixScriptFragmentPlugIn& other) = default;
    PixScriptFragmentPlugIn& operator=(const PixScriptFragmentPlugIn& other) = default;
    ~PixScriptFragmentPlugIn() override = default;

    Devices::AVirtualDevice* Device() const { return mDevice; }

    void StartFragment(Devices::AFragment* fragment, void* context) override;
    void StartProcedure(Devices::AFragment* fragment, void* context) override;
    // Marks command `command` of the fragment's list (the first for 0 or
    // less, the last for a position beyond the end).
    void RunCommand(Devices::AFragment* fragment, void* context, int command, bool skipping) override;
    void EndFragment(Devices::AFragment* fragment, void* context) override;

private:
    Devices::AVirtualDevice* mDevice = nullptr;
};
} // namespace Utilities
} // namespace Vyx
