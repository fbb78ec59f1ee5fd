#pragma once

namespace Vyx
{
namespace Graphics
{
// The fragment library's part of start-up and shut-down: the system
// manager handed to the device library as its default fragment manager,
// and the access through which the script layer loads library fragments by
// name (one process-wide load-mode manager on the default library, made on
// first use).
namespace FragmentLibrarySupport
{
// After the "SystemFragmentManager" prototype is registered.
void Start();
// Takes the access and the default manager back, destroys the process-wide
// manager and forgets the shader-file path.
void Stop();
} // namespace FragmentLibrarySupport
} // namespace Graphics
} // namespace Vyx
