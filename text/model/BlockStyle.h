#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Text
{

// How a block lays its lines out; shared by reference count between the
// settings' copies, full texts and columns.
struct VYX_GRAPHICS_API BlockStyle : public Objects::ARefCounted
{
    BlockStyle() = default;
    // Copies the six fields; the copy has a count of its own.
    BlockStyle(const BlockStyle& other);
    BlockStyle& operator=(const BlockStyle& other);
    ~BlockStyle() override = default;

    // A heap copy, or null when out of memory.
    BlockStyle* clone() const;

    static Objects::UString* InterfaceID();
    Objects::UString* ClassName() override;
    void* GetInterface(Objects::UString* id) override;
    static int CurObjectCount();

    bool IsHorizontal = true;
    int32_t InlineReversed = 0;
    int32_t ProgressionReversed = 0;
    int32_t Alignment = 0;
    int32_t BlockAlignment = 0;
    float Rotation = 0.0f;
};

} // namespace Vyx::Text
