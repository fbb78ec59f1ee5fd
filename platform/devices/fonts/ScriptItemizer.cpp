#include "platform/devices/fonts/ScriptItemizer.h"

#include <hb.h>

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
        if (IsComplex(ScriptOf(NextCharacter(text, count, i))))
            return true;
    return false;
}

void ScriptItemizer::Itemize(const char16_t* text, uint32_t count, std::vector<ScriptItem>& out)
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
}

} // namespace Vyx::Devices
