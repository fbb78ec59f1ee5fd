#pragma once

#include "primitives/nodes/APrimitiveKey.h"

namespace Vyx
{
namespace Graphics
{
template <class T> class ALineNode;

// A curve's key: the primitive key followed by "." and 1 or 0 for a filled
// or an open outline.
template <class T>
class VYX_GRAPHICS_API ACurveKey : public APrimitiveKey, public Objects::NetObjectCountImpl<ACurveKey<T>>
{
public:
    ACurveKey(ALineNode<T>* node, Objects::APrimitive* primitive, Objects::APrimitiveContext* ctx,
              Devices::ADrawContext& dc, TraversalState& ts);
    ACurveKey(const ACurveKey& other) = default;
    ACurveKey& operator=(const ACurveKey& other) = default;
    ~ACurveKey() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    VYX_NET_OBJECT_COUNT(ACurveKey<T>);
};

extern template class ACurveKey<float>;
extern template class ACurveKey<double>;
} // namespace Graphics
} // namespace Vyx
