/*
 * Carries a multi-line text from markup to a finished layout and swaps effect instances on its
 * realized items while it is highlighted. The box, style, alignment and escapement setters store a
 * value in the full text and then drop layout and realization, so later work starts from the state
 * the text is left in. GenerateLayout moves that state from kNotParsed over kParsed to kLaidOut,
 * and GenerateAbsolutePosition accepts a laid-out text only. Highlighting walks the runs of the
 * level-of-detail cache and records in mOriginals which instance each copy replaced.
 */
#include "text/nodes/GenericTextNode.h"

#include <new>

#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/CommonFullText.h"
#include "text/layout/LayoutManager.h"
#include "text/markup/VyxMarkupParser.h"
#include "text/render/effects/TextEffectInstance.h"
#include "text/render/generators/RenderableTextRun.h"
#include "text/richtext/UniverseElement.h"

namespace Vyx::Text
{

CommonFullText* GenericTextNode::Common() const
{
    // The cast is unchecked: it relies on the node holding the CommonFullText that
    // GenerateInternalRepresentation creates. A null stays null.
    return static_cast<CommonFullText*>(FullText());
}

void GenericTextNode::GenerateInternalRepresentation()
{
    // A failed allocation hands over null instead of throwing, so the other methods test for a
    // text before they use it.
    ReplaceFullText(new (std::nothrow) CommonFullText());
}

void GenericTextNode::Envelop(const vec2<float>& envelop)
{
    if (!EnsureFullText())
        return;
    Common()->Envelop(envelop);
    // Lines and realized items both depend on the box, so both are invalidated after the new value
    // is stored.
    Common()->InvalidLayout();
    InvalidRealization();
}

vec2<float> GenericTextNode::Envelop()
{
    // Without a full text the box reads as 0 by 0, the same value that stands for unbounded.
    return EnsureFullText() ? Common()->Envelop() : vec2<float>{0.0f, 0.0f};
}

void GenericTextNode::DefaultBlockStyle(const BlockStyle& style)
{
    if (!EnsureFullText())
        return;
    Common()->DefaultBlockStyle(style);
    Common()->InvalidLayout();
    InvalidRealization();
}

void GenericTextNode::DefaultParagraphStyle(const ParagraphStyle& style)
{
    if (!EnsureFullText())
        return;
    Common()->DefaultParagraphStyle(style);
    Common()->InvalidLayout();
    InvalidRealization();
}

const BlockStyle& GenericTextNode::DefaultBlockStyle()
{
    // The method returns a reference, so the fallback must outlive the call; a plain local would
    // dangle.
    static const BlockStyle kNone;
    return EnsureFullText() ? Common()->DefaultBlockStyle() : kNone;
}

const ParagraphStyle& GenericTextNode::DefaultParagraphStyle()
{
    static const ParagraphStyle kNone;
    return EnsureFullText() ? Common()->DefaultParagraphStyle() : kNone;
}

void GenericTextNode::GlobalAlignment(AlignmentType alignment)
{
    if (!EnsureFullText())
        return;
    Common()->Alignment(alignment);
    Common()->InvalidLayout();
    InvalidRealization();
}

AlignmentType GenericTextNode::GlobalAlignment()
{
    return EnsureFullText() ? Common()->Alignment() : AlignmentType(0);
}

void GenericTextNode::GlobalEscapement(float escapement)
{
    if (!EnsureFullText())
        return;
    Common()->Escapement(escapement);
    Common()->InvalidLayout();
    InvalidRealization();
}

float GenericTextNode::GlobalEscapement()
{
    return EnsureFullText() ? Common()->Escapement() : 0.0f;
}

bool GenericTextNode::SetColumn(int count, float* widths, float* heights, float* gutters, bool* fixedWidths,
                                bool* fixedHeights, BlockStyle** styles)
{
    if (!EnsureFullText())
        return false;
    // A refused replacement returns before the invalidation, so the realized items stay as they
    // are.
    if (Common()->SetColumn(count, widths, heights, gutters, fixedWidths, fixedHeights, styles) != kTextSuccess)
        return false;
    InvalidRealization();
    return true;
}

bool GenericTextNode::GenerateLayout()
{
    if (!EnsureFullText())
        return false;
    CommonFullText* text = Common();
    // Finished texts leave here, before the text system is asked for. Flags changed afterwards
    // therefore reach the text only once its layout has been invalidated.
    if (text->TestFlags(AFullText::kExtentSet) || text->State() == AFullText::kLaidOut)
        return true;
    if (!TextSystem::Started(u"GenericTextNode::GenerateLayout"))
        return false;
    if (TestTextFlags(eFixedSize))
        text->IsFixedSize(true);
    if (TestTextFlags(eEqualDistribution))
        text->IsFusionEqualDistribution(true);
    if (text->State() == AFullText::kNotParsed)
    {
        using namespace RichText::Plexa;
        static constexpr wchar kGenerator[] = u"TEXT_MTEXT";
        // The length leaves out the terminating zero: the array has 11 elements, the name 10
        // characters.
        IGenerator* generator = UniverseElement::Instance().Find(kGenerator, int32_t(std::size(kGenerator) - 1));
        if (!generator)
            return false;
        IParser* parser = nullptr;
        const Status made = generator->CreateParser(&parser);
        // The top bit marks a failure, so statuses such as 0 and 1 both pass.
        if (made & 0x80000000u)
            return false;
        const Vyx_Text_Status parsed = VyxMarkupParser::ParseInternalRepresentation(text, parser);
        // The parser goes back to its generator before the result is tested, so a failed parse
        // does not leak it.
        generator->DestroyParser(parser);
        if (parsed != kTextSuccess)
            return false;
    }
    // The state is read again instead of using an else: a text parsed just above continues here,
    // and one that was parsed earlier enters directly without a second parse.
    if (text->State() == AFullText::kParsed)
    {
        LayoutManager* layout = LayoutManager::Instance();
        if (!layout || layout->VisualConformation(text, TestTextFlags(eKerning)) != kTextSuccess)
            return false;
    }
    return text->State() == AFullText::kLaidOut;
}

bool GenericTextNode::GenerateAbsolutePosition()
{
    // Reads the text without creating one, since a new text would have no layout to place.
    CommonFullText* text = Common();
    if (!text || text->State() != AFullText::kLaidOut)
        return false;
    // Positions that are already done are kept, so repeated calls cost nothing.
    if (text->TestFlags(AFullText::kPositionsDone))
        return true;
    LayoutManager* layout = LayoutManager::Instance();
    return layout && layout->GenerateAbsolutePositionsForTextRun(text) == kTextSuccess;
}

// Calls visit on the background run, the shape font run and then each ladder entry. A node without
// a cache has no runs yet, and the call does nothing.
template <class F> void GenericTextNode::ForEachRun(F visit)
{
    TextLodCache* cache = LodCache();
    if (!cache)
        return;
    visit(cache->BackgroundRun);
    visit(cache->ShapeFontRun);
    for (auto& entry : cache->Ladder)
        visit(*entry);
}

namespace
{
// Inverts the colour of a text or solid instance; false for other kinds.
bool Invert(Devices::EffectInstance& instance)
{
    if (auto* text = static_cast<TextEffectInstance*>(instance.GetInterface(TextEffectInstance::InterfaceID())))
    {
        const vec3<float> c = text->Color();
        const vec3<float> inverted{1.0f - c.x, 1.0f - c.y, 1.0f - c.z};
        // A colour such as 1.5, which would turn into -0.5, is left unchanged but still counts as
        // handled, so the caller installs the copy all the same. In range, (0.2, 0.5, 1) becomes
        // (0.8, 0.5, 0).
        for (float v : {inverted.x, inverted.y, inverted.z})
            if (v < 0.0f || v > 1.0f)
                return true;
        text->Color(inverted);
        return true;
    }
    if (auto* solid =
            static_cast<Devices::SolidEffectInstance*>(instance.GetInterface(Devices::SolidEffectInstance::InterfaceID())))
    {
        const vec3<float> c = solid->Color();
        solid->Color({1.0f - c.x, 1.0f - c.y, 1.0f - c.z});
        return true;
    }
    return false;
}
} // namespace

// Gives each item an inverted clone of its instance. The table of clones lives for one call, so
// two sets of runs that share an instance get a clone each.
void GenericTextNode::ApplyHighlight(LodRenderableTextRun& runs)
{
    if (!runs.Runs)
        return;
    // One own instance per shared one, so items that shared it still do.
    std::map<Devices::EffectInstance*, Devices::EffectInstance*> made;
    for (auto& run : *runs.Runs)
        for (int i = 0; i < run->Items.Count(); ++i)
        {
            Devices::IRenderItem* item = run->Items[i];
            Devices::EffectInstance* current = item ? item->EffectInst() : nullptr;
            // The keys of mOriginals are the node's own copies. Skipping them keeps a second pass,
            // as after a new realization, from inverting a colour back.
            if (!current || mOriginals.count(current))
                continue;
            // The lookup adds a null slot for an instance seen for the first time. If cloning or
            // inverting fails the slot stays null, and the next item with that instance tries
            // again.
            Devices::EffectInstance*& own = made[current];
            if (!own)
            {
                auto* copy = static_cast<Devices::EffectInstance*>(current->Clone());
                if (!copy)
                    continue;
                // Releases the clone when Invert refuses it. On success the item must receive the
                // clone before this goes out of scope, because the key in mOriginals is a raw
                // pointer and keeps nothing alive.
                Objects::AutoPtr<Devices::EffectInstance> hold(copy);
                if (!Invert(*copy))
                    continue;
                mOriginals[copy] = current;
                own = copy;
                item->EffectInst(copy);
                continue;
            }
            item->EffectInst(own);
        }
}

void GenericTextNode::RestoreColours(LodRenderableTextRun& runs)
{
    if (!runs.Runs)
        return;
    for (auto& run : *runs.Runs)
        for (int i = 0; i < run->Items.Count(); ++i)
        {
            Devices::IRenderItem* item = run->Items[i];
            if (!item)
                continue;
            // Items that were never swapped are not found here and keep their instance.
            auto found = mOriginals.find(item->EffectInst());
            if (found != mOriginals.end())
                item->EffectInst(found->second.Get());
        }
}

void GenericTextNode::Highlight(bool on)
{
    if (on == mHighlight)
        return;
    // The flag is stored even when nothing is realized yet; RealizeNode applies it later.
    mHighlight = on;
    if (on)
        ForEachRun([this](LodRenderableTextRun& runs) { ApplyHighlight(runs); });
    else
    {
        // Restoring has to come before the clear, which throws away the only link from a copy to
        // its original.
        ForEachRun([this](LodRenderableTextRun& runs) { RestoreColours(runs); });
        mOriginals.clear();
    }
}

void GenericTextNode::RealizeNode(Devices::ADrawContext& dc, Graphics::TraversalState& state,
                                  Objects::IWorldIterator** it)
{
    // The base call comes first because the highlight can only reach items that already exist.
    ATextNode::RealizeNode(dc, state, it);
    // Items made by this realization are highlighted like the others.
    if (mHighlight)
        ForEachRun([this](LodRenderableTextRun& runs) { ApplyHighlight(runs); });
}

} // namespace Vyx::Text
