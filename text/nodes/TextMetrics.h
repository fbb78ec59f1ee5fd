#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/IDelete.h"

namespace Vyx::Text
{
class AFullText;
class ATextRun;
class CommonFullText;

// Read-only queries over a laid-out full text, in the text's own plane
// (before the node's world matrix). It reads the text without owning it and
// must not outlive it nor be used while the text is laid out again. Line and
// block queries need a multi-line text; over a single run they find none.
class VYX_GRAPHICS_API TextMetrics : public Objects::IDelete
{
public:
    explicit TextMetrics(AFullText& text) : mText(&text) {}
    TextMetrics(const TextMetrics& other) = default;
    virtual ~TextMetrics() = default;
    void Delete() override { delete this; }

    int LineCount() const;
    int BlockCount() const;
    // Every character of the text's runs.
    uint32_t CharacterCount() const;
    // The characters of a line's runs, first through last; 0 for a missing line.
    uint32_t CharacterCountInLine(int line) const;
    bool Extent(Objects::_Box2& box) const;
    // Grows `box` by the block's rectangle; false without that block's element.
    bool BlockBox(int block, Objects::_Box2& box) const;

    // Where a line lies: its origin in its block (or its own place in a
    // text without blocks), the start of its ascent, and its end after the
    // last run's glyphs; LineExtent is the line's box moved there.
    bool LinePosition(int line, vec2<float>& position) const;
    bool LineStartPosition(int line, vec2<float>& position) const;
    bool LineEndPosition(int line, vec2<float>& position) const;
    bool LineExtent(int line, Objects::_Box2& box) const;
    // The pen position of character `c` of a line along the run's baseline
    // (0 for a tab slot), and the box of that character relative to the
    // line's start (tab slots span the tab's gap). CharacterBox counts the
    // characters over all lines and places the box in the text.
    bool CharacterPositionInLine(int line, uint32_t c, float& x) const;
    bool CharacterBoxInLine(int line, uint32_t c, Objects::_Box2& box) const;
    bool CharacterBox(uint32_t c, Objects::_Box2& box) const;

private:
    CommonFullText* Common() const;
    // The run of line `line` holding its character `c`, and `c` made
    // relative to that run; null when the line, the run or its metrics is
    // missing.
    ATextRun* RunOfCharacter(int line, uint32_t& c) const;
    // The glyph of run character `c` (not a tab slot): the character itself
    // in a plain run, whose tab holds a glyph without advance; in a shaped
    // run the character less the run's tab count through the run's
    // character-to-glyph map; -1 when there is none.
    static int GlyphOfCharacter(ATextRun& run, uint32_t c);

    AFullText* mText;
};

} // namespace Vyx::Text
