#pragma once

#include "serialization/libraries/FragmentManager.h"

namespace Vyx
{
namespace Graphics
{
// The process-wide manager of the default fragment library, in load mode.
// Library start-up registers one in the class factory under
// "SystemFragmentManager" and hands it to the device library as its
// default fragment manager; shut-down takes both back. Its clone is the
// object itself, so every creation by that name gives the one instance:
// whoever creates it by name must not destroy it.
class VYX_GRAPHICS_API SystemFragmentManager : public FragmentManager
{
public:
    SystemFragmentManager() : FragmentManager(eOperationLoad, nullptr) {}

    VYX_CLASS_IDENTITY(SystemFragmentManager, u"Vyx.Graphics.SystemFragmentManager", FragmentManager)
    Objects::IClone* Clone() override { return this; }
};
} // namespace Graphics
} // namespace Vyx
