#pragma once

#include "serialization/core/SerializerCallBack.h"
#include "serialization/core/SerializerTrait.h"

namespace Vyx
{
namespace Serialization
{

// Options of the render-node serializers of one driver: flags and a host
// callback (unowned) told around every node written or read.
class VYX_GRAPHICS_API RenderNodeTrait : public SerializerTrait
{
public:
    RenderNodeTrait() = default;
    RenderNodeTrait(const RenderNodeTrait& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }
    SerializerTrait* Clone() override { return new RenderNodeTrait(); }
    Objects::UString* ResourceInterfaceID() override;
    virtual void SetCallback(SerializerCallBack* callback) { mCallback = callback; }
    virtual SerializerCallBack* GetCallback() { return mCallback; }

private:
    SerializerCallBack* mCallback = nullptr;
};

} // namespace Serialization
} // namespace Vyx
