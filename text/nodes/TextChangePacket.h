#pragma once

#include "core/changes/ChangePacket.h"
#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"
#include "text/nodes/ATextNode.h"

namespace Vyx::Devices
{
class EffectInstance;
}

namespace Vyx::Text
{

// The deferred edit of a text node: its colour, draw-order depth, effect
// callback and instance, and kerning, each applied by UpdateNode only under
// its change-type bit.
class VYX_GRAPHICS_API TextChangePacket : public Graphics::ChangePacket
{
public:
    // Change-type bits of the text values.
    enum ETextChange : unsigned int
    {
        eNewEffect = 0x4,
        eNewTextColor = 0x10000000,
        eNewUseDrawOrderZ = 0x20000000,
        eNewFontKerning = 0x40000000,
    };

    explicit TextChangePacket(ATextNode& node);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    void NewTextColor(const vec4<float>& colour) { mNewTextColor = colour; }
    const vec4<float>& NewTextColor() const { return mNewTextColor; }
    void NewUseDrawOrderZ(bool on) { mNewUseDrawOrderZ = on; }
    bool NewUseDrawOrderZ() const { return mNewUseDrawOrderZ; }
    void NewTextEffectInstanceCB(AcquireTextEffectInstanceCB callback) { mNewCallback = callback; }
    AcquireTextEffectInstanceCB NewTextEffectInstanceCB() const { return mNewCallback; }
    void NewTextEffectInstance(Devices::EffectInstance* instance);
    Devices::EffectInstance* NewTextEffectInstance() const { return mNewInstance.Get(); }
    void NewFontKerning(bool on) { mNewFontKerning = on; }
    bool NewFontKerning() const { return mNewFontKerning; }

    bool UpdateNode() override;
    // Takes the later packet's values under its bits; the effect group
    // carries both the callback and the instance.
    Graphics::IChangePacket& MergeChanges(Graphics::IChangePacket& later) override;

protected:
    ~TextChangePacket() override = default;

private:
    Objects::AutoPtr<ATextNode> mTextNode;
    vec4<float> mNewTextColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool mNewUseDrawOrderZ = false;
    AcquireTextEffectInstanceCB mNewCallback = nullptr;
    Objects::AutoPtr<Devices::EffectInstance> mNewInstance;
    bool mNewFontKerning = false;
};

} // namespace Vyx::Text
