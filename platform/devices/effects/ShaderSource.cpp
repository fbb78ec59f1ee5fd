/*
 * Defines the source record's defaulted constructor and destructor out of line.
 */
#include "platform/devices/effects/ShaderSource.h"

namespace Vyx::Devices
{

ShaderSource::ShaderSource() = default;

ShaderSource::~ShaderSource() = default;

} // namespace Vyx::Devices
