#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IValueEquals.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{

// One field of a vertex: its data type, its usage (meaning) with a usage index, its
// offset in 4-byte words within its stream, and its stream. A field may carry a
// name (an element found by name, such as instance matrices).
struct VYX_DEVICES_API VertexField
{
    int type = eFieldFloat3;
    int usage = eUsagePosition;
    int offset = 0; // in 4-byte words; negative: placed after the stream's last field
    int usageIndex = 0;
    int stream = 0;
    int reserved = 0;
    Vyx::Objects::UString* name = nullptr;

    VertexField() = default;
    VertexField(int type_, int usage_, int offset_ = -1, int usageIndex_ = 0, int stream_ = 0)
        : type(type_), usage(usage_), offset(offset_), usageIndex(usageIndex_), stream(stream_)
    {
    }

    // Size of the field in 4-byte words (0 for an unknown type).
    int SizeInWords() const;
    int SizeInMemory() const { return SizeInWords() * 4; }
    // Two fields are the same field when usage, usage index and name agree.
    bool SameField(const VertexField& other) const
    {
        return usage == other.usage && usageIndex == other.usageIndex && name == other.name;
    }
    bool operator==(const VertexField& other) const
    {
        return type == other.type && usage == other.usage && offset == other.offset &&
               usageIndex == other.usageIndex && stream == other.stream && name == other.name;
    }
};

// An ordered set of vertex fields. Formats handed out by the format cache are
// canonical (one object per layout) and must not be changed; Clone gives a private
// copy that may be.
class VYX_DEVICES_API AVertexFormat : public Vyx::Objects::ARefCounted,
                                      public Vyx::Objects::IValueEquals<AVertexFormat>
{
public:
    AVertexFormat() = default;
    AVertexFormat(const AVertexFormat& other);
    // The layout of a format code (see EVertexFormat).
    explicit AVertexFormat(uint32_t formatBits);

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();

    // Appends a field; a negative offset places it after the last field of its stream.
    void AddField(const VertexField& field);
    void ClearFields();
    int FieldCount() const { return static_cast<int>(mFields.size()); }
    const VertexField& Field(int i) const { return mFields[static_cast<size_t>(i)]; }
    const std::vector<VertexField>& Fields() const { return mFields; }

    // Index of the field with this usage and usage index, or -1.
    int IndexOf(int usage, int usageIndex = 0) const;
    bool Contains(int usage) const;
    // The position field's index, or -1.
    int PositionElement() const { return IndexOf(eUsagePosition); }
    // An element found by name, or -1.
    int IndexOfName(Vyx::Objects::UString* name) const;

    // Semantic queries: whether a field of the usage exists, its stream and its offset
    // in words (-1 when absent).
    bool HasSemantic(int usage) const { return Contains(usage); }
    int StreamOfSemantic(int usage) const;
    int OffsetOfSemantic(int usage) const;

    int StreamCount() const;
    // Stride of a stream in 4-byte words.
    int Stride(int stream = 0) const;

    // The format code this layout matches, or 0 when it has no code; with
    // `withFlags` bit 0x80000 marks a format with more than one stream.
    uint32_t FormatBits(bool withFlags = false) const;

    AVertexFormat* Clone() const;
    bool ValueEquals(const AVertexFormat& other) const override;

private:
    std::vector<VertexField> mFields;
};

using VertexFormat = AVertexFormat;

} // namespace Vyx::Devices
