#pragma once

#include <cstdint>
#include <vector>

namespace Qs
{
class MemoryStorage;
}

namespace Vyx::Fuzz
{
// A storage keeps every stream it hands out for its own lifetime, so each
// input reads a copy of its seed storage: nothing of one input stays behind
// (LeakSanitizer's checks after every input that left allocations made the
// host-storage targets fifty times slower).
void CopyStorage(const Qs::MemoryStorage& from, Qs::MemoryStorage& to);

// The "world" stream of the scene "DefaultScene" of a host storage, or null.
std::vector<uint8_t>* WorldStream(Qs::MemoryStorage& host);
} // namespace Vyx::Fuzz
