#pragma once

#include <mutex>

#include "foundation/Export.h"
#include "text/richtext/Interfaces.h"

namespace Vyx::RichText::Plexa
{

// The process-wide registry of generators: eight slots, names unique. The
// slots stay compact: unregistering moves the later generators down, so
// every registered generator is reached through At(0) to At(Count() - 1).
class VYX_GRAPHICS_API UniverseElement final : public IUniverse
{
public:
    static constexpr int kSlots = 8;

    // The universe, made on first use; at process exit every registered
    // generator is detached.
    static UniverseElement& Instance();

    UniverseElement() = default;
    ~UniverseElement() override;
    UniverseElement(const UniverseElement&) = delete;
    UniverseElement& operator=(const UniverseElement&) = delete;

    Status Register(IGenerator* generator) override;
    Status Unregister(IGenerator* generator) override;
    int Count() const override;
    IGenerator* Find(const wchar* name, int32_t length) const override;
    IGenerator* At(int index) const override;

private:
    int IndexOfName(const wchar* name, int32_t length) const;
    mutable std::mutex mMutex;
    IGenerator* mSlots[kSlots] = {};
    int mCount = 0;
};

} // namespace Vyx::RichText::Plexa
