#pragma once

#include "serialization/core/SerializerCallBack.h"
#include "serialization/core/SerializerTrait.h"

namespace Vyx
{
namespace Serialization
{

// Bits of what a world save writes of each visited node.
enum ESerializationMode : int
{
    eSerializeNodes = 1,
    eSerializeRenderItems = 2,
};

// Options of the world serializers of one driver: the publish mode and a
// host callback (unowned).
class VYX_GRAPHICS_API WorldTrait : public SerializerTrait
{
public:
    WorldTrait() = default;
    WorldTrait(const WorldTrait& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }
    SerializerTrait* Clone() override { return new WorldTrait(); }
    Objects::UString* ResourceInterfaceID() override;
    virtual void PublishMode(int mode) { mMode = mode; }
    virtual int PublishMode() { return mMode; }
    virtual void SetCallback(SerializerCallBack* callback) { mCallback = callback; }
    virtual SerializerCallBack* GetCallback() { return mCallback; }

private:
    int mMode = eSerializeNodes;
    SerializerCallBack* mCallback = nullptr;
};

} // namespace Serialization
} // namespace Vyx
