#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ClassIdentity.h"
#include "stylization/edges/ITextContour.h"

namespace Vyx::Text
{
class ATextNode;

// A marker a text node stores at each level of detail beside its render
// items, so that readers of the node's realized-data cache recognise cached
// text and reach its node (no reference held). Edge graphs reach the node's
// glyph outlines through its ITextContour part.
class VYX_GRAPHICS_API TextNodeAttribute : public Objects::ARefCounted, public Graphics::ITextContour
{
public:
    TextNodeAttribute() = default;
    explicit TextNodeAttribute(ATextNode* node) : mNode(node) {}
    TextNodeAttribute(const TextNodeAttribute& other) : Objects::ARefCounted(), mNode(other.mNode) {}
    TextNodeAttribute& operator=(const TextNodeAttribute& other)
    {
        mNode = other.mNode;
        return *this;
    }

    VYX_CLASS_IDENTITY(TextNodeAttribute, u"TextNodeAttribute", ARefCounted, Graphics::ITextContour)

    ATextNode* Node() const { return mNode; }
    Graphics::ARenderNode* ContourNode() const override;
    Objects::ListOfCurves<float>* ContourCurves() const override;

private:
    ATextNode* mNode = nullptr;
};

} // namespace Vyx::Text
