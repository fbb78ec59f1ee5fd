#pragma once

#include "core/changes/ChangePacket.h"
#include "platform/objects/geometry/curves/Curve.h"

namespace Vyx
{
namespace Graphics
{
template <class T> class ALineNode;

// Bits of a curve packet's change type (besides the base packet's).
namespace CurveChange
{
constexpr unsigned int NewEffect = 0x4;
constexpr unsigned int NewModel = 0x10000000;
} // namespace CurveChange

// The change packet of a curve node: a new curve and a new effect instance,
// applied on SyncChanges when their bits are set (setting a value does not
// set its bit). A new model drops the node's realized items of every level
// at its next realization.
template <class T> class VYX_GRAPHICS_API CurveChangePacket : public ChangePacket
{
public:
    explicit CurveChangePacket(ALineNode<T>& node);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

    Objects::Curve<T>* NewMathModel() const { return mNewModel.Get(); }
    void NewMathModel(Objects::Curve<T>* model) { mNewModel = model; }
    Devices::EffectInstance* NewEffect() const { return mNewEffect.Get(); }
    void NewEffect(Devices::EffectInstance* effect) { mNewEffect = effect; }

protected:
    ~CurveChangePacket() override;

private:
    Objects::AutoPtr<Objects::Curve<T>> mNewModel;
    Objects::AutoPtr<Devices::EffectInstance> mNewEffect;
};

extern template class CurveChangePacket<float>;
extern template class CurveChangePacket<double>;
} // namespace Graphics
} // namespace Vyx
