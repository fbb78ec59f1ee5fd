/*
 * Divides text into runs that can each be shaped whole. One Itemize resolves the bidirectional
 * levels and hands them to the other, which walks the characters once, closing an item where the
 * level or the real script changes, and sets the direction and shaping flags in a second pass,
 * when the scripts are final. HasComplex goes by script alone and ignores direction, so text it
 * calls plain can still give complex items in a right-to-left paragraph.
 */
#include "platform/devices/fonts/ScriptItemizer.h"

#include "platform/devices/fonts/BidiResolver.h"

#include <hb.h>


namespace Vyx::Devices
{
namespace
{
// Reads one code point and moves i past its one or two units; i must be below count. D83D DE00
// gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, while an unpaired surrogate comes back as its
// own value.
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
        // Setting this bit folds 'A' to 'Z' onto 'a' to 'z'; '@' becomes 0x60 and '[' becomes
        // 0x7B, both just outside the letters.
        const uint32_t lower = character | 0x20;
        return lower >= 'a' && lower <= 'z' ? uint32_t(HB_SCRIPT_LATIN) : uint32_t(HB_SCRIPT_COMMON);
    }
    return uint32_t(hb_unicode_script(hb_unicode_funcs_get_default(), character));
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
    // A script not listed counts as complex, so it goes to the shaper rather than being drawn
    // glyph by glyph.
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

bool ScriptItemizer::Itemize(const char16_t* text, uint32_t count, std::vector<ScriptItem>& out,
                             bool rightToLeftParagraph)
{
    out.clear();
    if (!text || count == 0)
        return true;
    std::vector<uint8_t> levels;
    if (!BidiResolver::Resolve(text, count, rightToLeftParagraph, levels))
        return false;
    Itemize(text, count, levels.data(), out);
    return true;
}

void ScriptItemizer::Itemize(const char16_t* text, uint32_t count, const uint8_t* levels,
                             std::vector<ScriptItem>& out)
{
    out.clear();
    if (!text || !levels || count == 0)
        return;
    ScriptItem current;
    current.script = HB_SCRIPT_COMMON;
    // Starting at the first unit's level keeps the first character out of the level branch below,
    // which would push an empty item.
    current.level = levels[0];
    for (uint32_t i = 0; i < count;)
    {
        const uint32_t start = i;
        const uint32_t script = ScriptOf(NextCharacter(text, count, i));
        if (levels[start] != current.level)
        {
            // A new level starts a new item, of the common script until a
            // real one comes.
            out.push_back(current);
            current = ScriptItem();
            current.start = start;
            current.length = i - start;
            current.level = levels[start];
            current.script = IsNeutral(script) ? uint32_t(HB_SCRIPT_COMMON) : script;
            continue;
        }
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
        // Two real scripts meet within one level: "a, б" gives a Latin item of three units, comma
        // and space included, then a Cyrillic one starting at 3.
        out.push_back(current);
        const uint8_t level = current.level;
        current = ScriptItem();
        current.start = start;
        current.length = i - start;
        current.script = script;
        current.level = level;
    }
    out.push_back(current);
    for (ScriptItem& item : out)
    {
        item.rightToLeft = (item.level & 1) != 0;
        // Latin at level 1 is therefore shaped, while digits at level 2 inside Hebrew are left to
        // right and are not, unless their script asks for it.
        item.complex = IsComplex(item.script) || item.rightToLeft;
    }
}

} // namespace Vyx::Devices
