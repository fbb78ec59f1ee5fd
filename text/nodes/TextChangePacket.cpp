/*
 * Collects new values for a text node and writes them to it later. The setters here store a value
 * without touching the change-type bits, so a value takes effect only if its bit is set as well.
 * UpdateNode and MergeChanges both finish in the base packet, which handles its own changes.
 */
#include "text/nodes/TextChangePacket.h"

#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/strings/UString.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{

TextChangePacket::TextChangePacket(ATextNode& node) : ChangePacket(&node), mTextNode(&node)
{
}

Objects::UString* TextChangePacket::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"TextChangePacket");
    return id;
}

void* TextChangePacket::GetInterface(Objects::UString* id)
{
    // Ids are compared by pointer, so callers must pass the interned string, not an equal copy.
    if (id == InterfaceID())
        return this;
    return ChangePacket::GetInterface(id);
}

Objects::UString* TextChangePacket::ClassName()
{
    return InterfaceID();
}

void TextChangePacket::NewTextEffectInstance(Devices::EffectInstance* instance)
{
    mNewInstance = instance;
}

bool TextChangePacket::UpdateNode()
{
    ATextNode* node = mTextNode.Get();
    if (!node)
        return false;
    const unsigned int type = ChangeType();
    if (type & eNewTextColor)
    {
        // The style is copied, changed and set as a whole, so its other fields survive.
        TextStyle style = node->DefaultTextStyle();
        style.Color = mNewTextColor;
        node->DefaultTextStyle(style);
    }
    if (type & eNewUseDrawOrderZ)
        node->SetTextFlags(ATextNode::eUseDrawOrderZ, mNewUseDrawOrderZ);
    if (type & eNewEffect)
    {
        node->EffectInstanceCallback(mNewCallback);
        // The geometry flag follows the callback: a null callback clears it.
        node->SetTextFlags(ATextNode::eGeometryText, mNewCallback != nullptr);
        node->TextEffectInstance(mNewInstance.Get());
    }
    if (type & eNewFontKerning)
        node->SetTextFlags(ATextNode::eKerning, mNewFontKerning);
    return ChangePacket::UpdateNode();
}

Graphics::IChangePacket& TextChangePacket::MergeChanges(Graphics::IChangePacket& later)
{
    if (auto* other = static_cast<TextChangePacket*>(later.GetInterface(InterfaceID())))
    {
        // The later packet wins value by value: its blue replaces red here only if its colour bit
        // is set.
        const unsigned int type = other->ChangeType();
        if (type & eNewTextColor)
            mNewTextColor = other->mNewTextColor;
        if (type & eNewUseDrawOrderZ)
            mNewUseDrawOrderZ = other->mNewUseDrawOrderZ;
        if (type & eNewEffect)
        {
            mNewCallback = other->mNewCallback;
            mNewInstance = other->mNewInstance.Get();
        }
        if (type & eNewFontKerning)
            mNewFontKerning = other->mNewFontKerning;
        // Adds the text bits only; the rest is left to the base merge.
        ChangeType(ChangeType() | (type & (eNewTextColor | eNewUseDrawOrderZ | eNewEffect | eNewFontKerning)));
    }
    ChangePacket::MergeChanges(later);
    return *this;
}

} // namespace Vyx::Text
