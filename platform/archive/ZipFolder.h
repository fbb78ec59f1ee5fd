#pragma once

#include "platform/storage/MemoryStorage.h"

namespace Vyx::Serialization
{

// A folder of a zip package, used as a host storage: child folders and
// streams by name, held in memory until the package is saved.
class ZipFolder : public Qs::MemoryStorage
{
};

} // namespace Vyx::Serialization
