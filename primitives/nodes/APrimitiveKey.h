#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/objects/geometry/curves/APrimitive.h"
#include "platform/objects/strings/KString.h"

namespace Vyx
{
namespace Objects
{
class APrimitiveContext;
}
namespace Graphics
{
class TraversalState;

// The name of a primitive's sampled geometry: its name, each sampling count
// and the context's handedness, joined by "."; the shared buffers are cached
// under the key followed by ".VB" and ".IB".
class VYX_GRAPHICS_API APrimitiveKey : public Objects::ARefCounted,
                                       public Objects::NetObjectCountImpl<APrimitiveKey>
{
public:
    APrimitiveKey(Objects::APrimitive* primitive, Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                  TraversalState& ts);
    APrimitiveKey(const APrimitiveKey& other);
    APrimitiveKey(APrimitiveKey&& other) noexcept;
    APrimitiveKey& operator=(const APrimitiveKey& other);
    APrimitiveKey& operator=(APrimitiveKey&& other) noexcept;
    ~APrimitiveKey() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    virtual int CurObjectCount();

    virtual Objects::UString* PrimitiveName();
    // The key string, and the names of its vertex and index buffers, interned.
    virtual Objects::UString* Key();
    virtual Objects::UString* VertexBuffer();
    virtual Objects::UString* IndexBuffer();

protected:
    void AppendKey(const wchar* text);
    void AppendKey(int value);

private:
    Objects::KString mKey;
    Objects::AutoPtr<Objects::APrimitive> mPrimitive;

    VYX_NET_OBJECT_COUNT(APrimitiveKey);
};
} // namespace Graphics
} // namespace Vyx
