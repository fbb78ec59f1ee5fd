#pragma once

#include "serialization/libraries/FragmentManager.h"

namespace Vyx
{
namespace Graphics
{
// The process-wide manager of the default fragment library, in load mode.
// Library start-up registers one in the class factory under
// "SystemFragmentManager" and hands it to the device library as its
// default fragment manager; shut-down takes both back. It is reached as the
// factory's prototype (ClassFactory::Find) or as the default fragment
// manager, never made by name: it has no clone, since whoever makes a class
// by name owns and destroys what it gets, and a name in a stored file could
// otherwise destroy the process-wide instance.
class VYX_GRAPHICS_API SystemFragmentManager : public FragmentManager
{
public:
    SystemFragmentManager() : FragmentManager(eOperationLoad, nullptr) {}

    VYX_CLASS_IDENTITY(SystemFragmentManager, u"Vyx.Graphics.SystemFragmentManager", FragmentManager)
    Objects::IClone* Clone() override { return nullptr; }
};
} // namespace Graphics
} // namespace Vyx
