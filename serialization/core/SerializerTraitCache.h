#pragma once

#include <utility>
#include <vector>

#include "serialization/core/SerializerTrait.h"

namespace Vyx
{
namespace Serialization
{

// The traits one driver (or one persistent object manager) uses, by name.
class VYX_GRAPHICS_API SerializerTraitCache : public Objects::ARefCounted
{
public:
    SerializerTraitCache() = default;

    SerializerTrait* Find(Objects::UString* name) const;
    bool Add(Objects::UString* name, SerializerTrait* trait);
    bool Remove(Objects::UString* name);
    // The stored trait, or a clone of the trait factory's prototype stored now.
    SerializerTrait* Acquire(Objects::UString* name);
    int Count() const { return static_cast<int>(mTraits.size()); }

protected:
    ~SerializerTraitCache() override = default;

private:
    std::vector<std::pair<Objects::UString*, Objects::AutoPtr<SerializerTrait>>> mTraits;
};

// The process-wide prototypes of the traits, by their ResourceInterfaceID().
class VYX_GRAPHICS_API SerializerTraitFactory
{
public:
    static SerializerTraitFactory* Instance();
    static void Destroy();
    SerializerTrait* Create(Objects::UString* name) const;
    void Add(Objects::UString* name, SerializerTrait* prototype);

private:
    SerializerTraitFactory() = default;
    void Initialize();

    std::vector<std::pair<Objects::UString*, Objects::AutoPtr<SerializerTrait>>> mPrototypes;
};

} // namespace Serialization
} // namespace Vyx
