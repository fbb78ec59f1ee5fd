#pragma once

#include <map>

#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"
#include "text/nodes/ATextNode.h"
#include "text/model/BlockStyle.h"
#include "text/model/ParagraphStyle.h"
#include "text/settings/SettingRecords.h"

namespace Vyx::Devices
{
class EffectInstance;
}

namespace Vyx::Text
{
class CommonFullText;
struct LodRenderableTextRun;

// Multi-line text written in multi-line-text markup over a CommonFullText:
// parsed through the "TEXT_MTEXT" rich-text generator, laid out in
// paragraphs, columns and lines, realized per level of detail.
class VYX_GRAPHICS_API GenericTextNode : public ATextNode, public Objects::NetObjectCountImpl<GenericTextNode>
{
    VYX_NET_OBJECT_COUNT(GenericTextNode);

public:
    GenericTextNode() = default;

    VYX_CLASS_IDENTITY(GenericTextNode, u"GenericTextNode", ATextNode)

    // The layout box (width, height; 0 means unbounded); a change lays out again.
    void Envelop(const vec2<float>& envelop);
    vec2<float> Envelop();
    void DefaultBlockStyle(const BlockStyle& style);
    const BlockStyle& DefaultBlockStyle();
    void DefaultParagraphStyle(const ParagraphStyle& style);
    const ParagraphStyle& DefaultParagraphStyle();
    // The alignment and escapement (degrees) of the whole text; a change
    // lays out again.
    void GlobalAlignment(AlignmentType alignment);
    AlignmentType GlobalAlignment();
    void GlobalEscapement(float escapement);
    float GlobalEscapement();
    // Replaces the text's columns by `count` columns of the given widths,
    // heights and gutters (the flag and style arrays may be null); widths and
    // heights that are not positive are written back as 1e-6. True when the
    // columns were replaced, which parses and lays the text out again.
    bool SetColumn(int count, float* widths, float* heights, float* gutters, bool* fixedWidths,
                   bool* fixedHeights, BlockStyle** styles);

    // Inverts the colours of the node's items (true) or restores them
    // (false). The node's items get instances of their own, so texts that
    // share a cached instance keep their colour, and a new realization of a
    // highlighted node is highlighted too.
    virtual void Highlight(bool on);
    bool IsHighlighted() const { return mHighlight; }

    void RealizeNode(Devices::ADrawContext& dc, Graphics::TraversalState& state,
                     Objects::IWorldIterator** it) override;

protected:
    ~GenericTextNode() override = default;

    void GenerateInternalRepresentation() override;
    bool GenerateLayout() override;
    bool GenerateAbsolutePosition() override;

private:
    CommonFullText* Common() const;
    void ApplyHighlight(LodRenderableTextRun& runs);
    void RestoreColours(LodRenderableTextRun& runs);
    template <class F> void ForEachRun(F visit);

    bool mHighlight = false;
    // The node's own inverted instances, each with the instance it replaced.
    std::map<Devices::EffectInstance*, Objects::AutoPtr<Devices::EffectInstance>> mOriginals;
};

} // namespace Vyx::Text
