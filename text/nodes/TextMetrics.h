#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/model/IDelete.h"

namespace Vyx::Text
{
class AFullText;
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

private:
    CommonFullText* Common() const;

    AFullText* mText;
};

} // namespace Vyx::Text
