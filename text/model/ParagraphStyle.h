#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/model/IBaseInterface.h"
#include "text/model/Tabstop.h"

namespace Vyx::Text
{

// Indents, spacing, alignment and tab stops of a paragraph.
struct VYX_GRAPHICS_API ParagraphStyle : public Objects::IBaseInterface
{
    ParagraphStyle() = default;
    // Copy and assignment copy the eight fields and the tab stops one by one;
    // when the tab stops cannot grow they report it and keep those copied so
    // far, and LineSpacingStyle (copied last) keeps its previous value.
    ParagraphStyle(const ParagraphStyle& other);
    ParagraphStyle& operator=(const ParagraphStyle& other);
    ~ParagraphStyle() override = default;

    // A heap copy, or null when out of memory.
    ParagraphStyle* clone() const;

    static Objects::UString* InterfaceID();
    Objects::UString* ClassName() override;
    void* GetInterface(Objects::UString* id) override;

    int32_t LineSpacingStyle = 2;
    int32_t Alignment = 0;
    float LeftIndent = 0.0f;
    float RightIndent = 0.0f;
    float FirstLineIndent = 0.0f;
    float LineSpacingFactor = 1.0f;
    float SpaceBefore = 0.0f;
    float SpaceAfter = 0.0f;
    TabstopArray Tabstops;

private:
    bool CopyFrom(const ParagraphStyle& other, const char16_t* message);
};

} // namespace Vyx::Text
