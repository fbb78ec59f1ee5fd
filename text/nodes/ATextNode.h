#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/KString.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class EffectInstance;
class IRenderEffect;
} // namespace Vyx::Devices

namespace Vyx::Text
{
class AFullText;
class ATextNode;

// The host callback through which a text node supplies the effect instance of
// its items: the node, the effect the generator would use, the instance name
// the generator would cache, the device and the slot for the instance. True
// when it supplied one.
using AcquireTextEffectInstanceCB = bool (*)(ATextNode* node, Devices::IRenderEffect* effect,
                                             const Objects::KString* key, Devices::AVirtualDevice* device,
                                             Objects::AutoPtr<Devices::EffectInstance>* instance);

// A text node as the renderable generators read it: its effect-instance
// callback and its full text (not owned). The node's realization, layout and
// scene-graph side build on this class.
class VYX_GRAPHICS_API ATextNode
{
public:
    ATextNode() = default;
    virtual ~ATextNode() = default;
    ATextNode(const ATextNode&) = default;
    ATextNode& operator=(const ATextNode&) = default;

    AcquireTextEffectInstanceCB EffectInstanceCallback() const { return mEffectInstanceCallback; }
    void EffectInstanceCallback(AcquireTextEffectInstanceCB callback) { mEffectInstanceCallback = callback; }
    AFullText* FullText() const { return mFullText; }
    void FullText(AFullText* text) { mFullText = text; }

private:
    AcquireTextEffectInstanceCB mEffectInstanceCallback = nullptr;
    AFullText* mFullText = nullptr;
};

} // namespace Vyx::Text
