#pragma once

#include "primitives/nodes/APrimitiveKey.h"

namespace Vyx
{
namespace Graphics
{
template <class T> class ASurfaceNode;

// A surface's key: the primitive key followed, when the node carries a
// surface style, by "." and the style's view type.
template <class T>
class VYX_GRAPHICS_API ASurfaceKey : public APrimitiveKey, public Objects::NetObjectCountImpl<ASurfaceKey<T>>
{
public:
    ASurfaceKey(ASurfaceNode<T>* node, Objects::APrimitive* primitive, Objects::APrimitiveContext* ctx,
                Devices::ADrawContext& dc, TraversalState& ts);
    ASurfaceKey(const ASurfaceKey& other) = default;
    ASurfaceKey& operator=(const ASurfaceKey& other) = default;
    ~ASurfaceKey() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    VYX_NET_OBJECT_COUNT(ASurfaceKey<T>);
};

extern template class ASurfaceKey<float>;
extern template class ASurfaceKey<double>;
} // namespace Graphics
} // namespace Vyx
