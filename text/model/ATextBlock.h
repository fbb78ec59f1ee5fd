#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/model/AutoPtr.h"
#include "text/model/BlockStyle.h"

namespace Vyx::Text
{

// A block of lines in a text; the one kind is the column. Its style is
// shared by reference count (null allowed).
class VYX_GRAPHICS_API ATextBlock
{
public:
    ATextBlock() = default;
    // Shares the other block's style (one more reference).
    ATextBlock(const ATextBlock& other) : mStyle(other.mStyle) {}
    ATextBlock& operator=(const ATextBlock& other)
    {
        mStyle = other.mStyle;
        return *this;
    }
    virtual ~ATextBlock() = default;

    virtual int32_t BlockType() const = 0;
    // A heap copy, or null when out of memory.
    virtual ATextBlock* clone() const = 0;
    virtual void ContentBox(const Objects::_Box2& box) = 0;
    virtual const Objects::_Box2& ContentBox() const = 0;
    virtual void LineCount(int32_t count) = 0;
    virtual int32_t LineCount() const = 0;
    virtual void FirstLine(int32_t index) = 0;
    virtual int32_t FirstLine() const = 0;
    virtual void InlineExtentFixed(bool fixed) = 0;
    virtual bool InlineExtentFixed() const = 0;
    virtual void ProgressionExtentFixed(bool fixed) = 0;
    virtual bool ProgressionExtentFixed() const = 0;

    virtual void Style(BlockStyle* style) { mStyle = style; }
    virtual BlockStyle* Style() const { return mStyle.Get(); }

protected:
    Objects::AutoPtr<BlockStyle> mStyle;
};

} // namespace Vyx::Text
