/*
 * Parses and lays out one plain run, taking its SingleFullText from kNotParsed over kParsed to
 * kLaidOut. GenerateLayout drives both steps, while SetGlyphPositions parses on demand and then
 * hands the given advances to the text. Both apply the layout switches first.
 */
#include "text/nodes/SingleTextNode.h"

#include <new>

#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/SingleFullText.h"
#include "text/layout/LayoutManager.h"
#include "text/markup/VyxMarkupParser.h"

namespace Vyx::Text
{

SingleFullText* SingleTextNode::Single() const
{
    return static_cast<SingleFullText*>(FullText());
}

void SingleTextNode::GenerateInternalRepresentation()
{
    ReplaceFullText(new (std::nothrow) SingleFullText());
}

void SingleTextNode::ApplyLayoutSwitches()
{
    // Callers must have passed EnsureFullText, since the pointer is used unchecked. A flag that is
    // off leaves the text's value alone.
    if (TestTextFlags(eFixedSize))
        FullText()->IsFixedSize(true);
    if (TestTextFlags(eEqualDistribution))
        FullText()->IsFusionEqualDistribution(true);
}

bool SingleTextNode::GenerateLayout()
{
    if (!EnsureFullText())
        return false;
    // Applied before the early return below, so the switches reach even a text that is already
    // laid out.
    ApplyLayoutSwitches();
    SingleFullText* text = Single();
    if (text->TestFlags(AFullText::kExtentSet) || text->State() == AFullText::kLaidOut)
        return true;
    if (!TextSystem::Started(u"SingleTextNode::GenerateLayout"))
        return false;
    if (text->State() == AFullText::kNotParsed && VyxMarkupParser::ParsePlainText(text) != kTextSuccess)
        return false;
    if (text->State() == AFullText::kParsed)
    {
        LayoutManager* layout = LayoutManager::Instance();
        if (!layout || layout->GeneratePlainLayout(text, TestTextFlags(eOnBaseline), TestTextFlags(eMarkRuns),
                                                   TestTextFlags(eKerning)) != kTextSuccess)
            return false;
    }
    return text->State() == AFullText::kLaidOut;
}

bool SingleTextNode::GenerateAbsolutePosition()
{
    LayoutManager* layout = LayoutManager::Instance();
    // Having no text counts as success, even without a layout manager, as there is nothing to
    // place.
    if (!FullText())
        return true;
    return layout && layout->GenerateAbsolutePositionsForPlainTextRun(Single()) == kTextSuccess;
}

bool SingleTextNode::SetGlyphPositions(const Objects::_ArrayList<float>& positions)
{
    // The system test stands first, so a call that comes too early never gets to EnsureFullText.
    if (!TextSystem::Started(u"SingleTextNode::SetGlyphPositions") || !EnsureFullText())
        return false;
    ApplyLayoutSwitches();
    SingleFullText* text = Single();
    if (text->State() == AFullText::kNotParsed && VyxMarkupParser::ParsePlainText(text) != kTextSuccess)
        return false;
    return text->SetGlyphPositions(positions) == kTextSuccess;
}

} // namespace Vyx::Text
