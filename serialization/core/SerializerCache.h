#pragma once

#include <unordered_map>
#include <vector>

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// The process-wide table of prototype serializers by class name. Created
// once (thread-safely) on first use, destroyed at library shut-down.
class VYX_GRAPHICS_API SerializerFactory
{
public:
    static SerializerFactory* Instance();
    static bool Destroy();
    // A new clone of the prototype registered under the name, or null.
    Serializer* GetSerializer(Objects::UString* className);
    void AddSerializer(Objects::UString* className, Serializer* prototype);
    bool Has(Objects::UString* className) const { return mPrototypes.count(className) != 0; }
    int Count() const { return static_cast<int>(mPrototypes.size()); }

private:
    SerializerFactory() = default;
    void Initialize();

    std::unordered_map<Objects::UString*, Objects::AutoPtr<Serializer>> mPrototypes;
};

// The serializers one driver has used, each started for the driver's pass.
class VYX_GRAPHICS_API SerializerCache
{
public:
    explicit SerializerCache(SerializationContext& context) : mContext(&context) {}
    SerializerCache(const SerializerCache&) = delete;
    SerializerCache& operator=(const SerializerCache&) = delete;

    // The driver's serializer of the class, its pass begun; null when the
    // class has no serializer.
    Serializer* GetSerializer(Objects::UString* className);
    void AddSerializer(Objects::UString* className, Serializer* serializer);
    int Count() const { return static_cast<int>(mOrder.size()); }
    Objects::AutoPtr<Serializer> ValueAt(int index) const;
    void Clear();

private:
    SerializationContext* mContext;
    std::unordered_map<Objects::UString*, Serializer*> mByName;
    std::vector<Objects::AutoPtr<Serializer>> mOrder;
};

} // namespace Serialization
} // namespace Vyx
