#include "platform/devices/fonts/ScriptItemizer.h"

#include <hb.h>

#include <cstddef>

namespace Vyx::Devices
{
namespace
{
uint32_t NextCharacter(const char16_t* text, uint32_t count, uint32_t& i)
{
    uint32_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < count && text[i] >= 0xDC00 && text[i] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i++]) - 0xDC00);
    return c;
}

bool IsNeutral(uint32_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}
} // namespace

uint32_t ScriptItemizer::CommonScript() { return HB_SCRIPT_COMMON; }
uint32_t ScriptItemizer::InheritedScript() { return HB_SCRIPT_INHERITED; }

uint32_t ScriptItemizer::ScriptOf(uint32_t character)
{
    // ASCII (most text) without the lookup: its letters are Latin, the rest
    // common to all scripts.
    if (character < 0x80)
    {
        const uint32_t lower = character | 0x20;
        return lower >= 'a' && lower <= 'z' ? uint32_t(HB_SCRIPT_LATIN) : uint32_t(HB_SCRIPT_COMMON);
    }
    return uint32_t(hb_unicode_script(hb_unicode_funcs_get_default(), character));
}

bool ScriptItemizer::IsRightToLeft(uint32_t script)
{
    return hb_script_get_horizontal_direction(hb_script_t(script)) == HB_DIRECTION_RTL;
}

bool ScriptItemizer::IsComplex(uint32_t script)
{
    switch (hb_script_t(script))
    {
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED:
    case HB_SCRIPT_UNKNOWN:
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_ARMENIAN:
    case HB_SCRIPT_GEORGIAN:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_BOPOMOFO:
    case HB_SCRIPT_HANGUL:
    case HB_SCRIPT_YI:
    case HB_SCRIPT_CHEROKEE:
    case HB_SCRIPT_BRAILLE:
        return false;
    default:
        return true;
    }
}

bool ScriptItemizer::HasComplex(const char16_t* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count;)
    {
        // Below U+0590 (Latin to Armenian, with the combining marks) no
        // script is complex.
        const uint32_t c = NextCharacter(text, count, i);
        if (c >= 0x0590 && IsComplex(ScriptOf(c)))
            return true;
    }
    return false;
}

void ScriptItemizer::Itemize(const char16_t* text, uint32_t count, std::vector<ScriptItem>& out,
                             bool rightToLeftParagraph)
{
    out.clear();
    if (!text || count == 0)
        return;
    ScriptItem current;
    current.script = HB_SCRIPT_COMMON;
    for (uint32_t i = 0; i < count;)
    {
        const uint32_t start = i;
        const uint32_t script = ScriptOf(NextCharacter(text, count, i));
        if (IsNeutral(script) || script == current.script)
        {
            current.length += i - start;
            continue;
        }
        if (IsNeutral(current.script))
        {
            // Leading neutral characters take the first real script.
            current.script = script;
            current.length += i - start;
            continue;
        }
        out.push_back(current);
        current = ScriptItem();
        current.start = start;
        current.length = i - start;
        current.script = script;
    }
    out.push_back(current);
    for (ScriptItem& item : out)
    {
        item.complex = IsComplex(item.script);
        item.rightToLeft = IsRightToLeft(item.script);
    }
    ResolveNeutrals(text, out, rightToLeftParagraph);
}

void ScriptItemizer::ResolveNeutrals(const char16_t* text, std::vector<ScriptItem>& items, bool rightToLeftParagraph)
{
    // Neutral characters (spaces, punctuation) joined the item before them.
    // Between items of opposite directions, and between an item and the
    // paragraph's start or end when its direction is not the paragraph's,
    // they take the paragraph's direction instead (UAX #9, N1 and N2): they
    // move to the neighbour of that direction or become an item of their
    // own. Between items of one direction they stay (N1).
    const bool p = rightToLeftParagraph;
    auto neutralAt = [&](uint32_t i) {
        const uint32_t c = text[i];
        // Combining marks stay with their base; digits are no neutrals.
        if (c >= 0xD800 && c < 0xE000)
            return false;
        const hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
        const hb_script_t script = hb_unicode_script(const_cast<hb_unicode_funcs_t*>(funcs), c);
        const hb_unicode_general_category_t category =
            hb_unicode_general_category(const_cast<hb_unicode_funcs_t*>(funcs), c);
        return script == HB_SCRIPT_COMMON && category != HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER;
    };
    // The neutral characters at the end of an item (at most the whole item
    // but its first character, which gave the item its script).
    auto trailing = [&](const ScriptItem& item) {
        uint32_t n = 0;
        while (n + 1 < item.length && neutralAt(item.start + item.length - 1 - n))
            ++n;
        return n;
    };
    std::vector<ScriptItem> out;
    out.reserve(items.size() + 2);
    for (std::size_t k = 0; k < items.size(); ++k)
    {
        ScriptItem item = items[k];
        // Leading neutrals of the text (they took the first script).
        if (k == 0 && item.rightToLeft != p)
        {
            uint32_t n = 0;
            while (n < item.length && neutralAt(item.start + n))
                ++n;
            if (n > 0 && n < item.length)
            {
                out.push_back(ScriptItem{item.start, n, HB_SCRIPT_COMMON, false, p});
                item.start += n;
                item.length -= n;
            }
        }
        const bool last = k + 1 == items.size();
        const bool nextDirection = last ? p : items[k + 1].rightToLeft;
        if (item.rightToLeft != p && nextDirection != item.rightToLeft)
        {
            // The next item (or the paragraph's end) has the paragraph's
            // direction: the neutrals go with it.
            const uint32_t n = trailing(item);
            item.length -= n;
            out.push_back(item);
            if (n == 0)
                continue;
            if (last)
                out.push_back(ScriptItem{item.start + item.length, n, HB_SCRIPT_COMMON, false, p});
            else
            {
                items[k + 1].start -= n;
                items[k + 1].length += n;
            }
            continue;
        }
        out.push_back(item);
    }
    items.swap(out);
}

} // namespace Vyx::Devices
