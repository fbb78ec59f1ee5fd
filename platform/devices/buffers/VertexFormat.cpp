/*
 * Describes vertex layouts as an ordered list of fields and converts between that list and compact
 * format codes. Offsets and strides are derived from the fields on demand rather than stored, so
 * appending a field depends on those added before it. The code constructor defines one fixed
 * layout per code, and the reverse conversion rebuilds that layout to check that it really
 * matches.
 */
#include "platform/devices/buffers/VertexFormat.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

int VertexField::SizeInWords() const
{
    switch (type)
    {
    case eFieldFloat1:
        return 1;
    case eFieldFloat2:
        return 2;
    case eFieldFloat3:
        return 3;
    case eFieldFloat4:
        return 4;
    // Packed types: four bytes or two shorts fill one 4-byte word.
    case eFieldUByte4Norm:
    case eFieldUByte4:
    case eFieldShort2:
        return 1;
    case eFieldShort4:
        return 2;
    case eFieldInt1:
        return 1;
    case eFieldInt2:
        return 2;
    case eFieldInt3:
        return 3;
    case eFieldInt4:
        return 4;
    default:
        return 0;
    }
}

// The bases are default-constructed on purpose: only the fields are copied, not the other object's
// reference-counting state.
AVertexFormat::AVertexFormat(const AVertexFormat& other)
    : Vyx::Objects::ARefCounted(), Vyx::Objects::IValueEquals<AVertexFormat>(), mFields(other.mFields)
{
}

// Each field is appended to stream 0 with offset -1, so the order of these tests fixes the layout.
// Position, normal and texture set 0 land at word offsets 0, 3 and 6, giving a stride of 8.
// Reordering the tests would change what every code means, including in FormatBits.
AVertexFormat::AVertexFormat(uint32_t bits)
{
    // Channel order in memory: position, normal, draw order, tangent, bitangent,
    // colour, four-float colour, texture sets.
    if (bits & eVFPosition)
        AddField(VertexField(eFieldFloat3, eUsagePosition));
    if (bits & eVFNormal)
        AddField(VertexField(eFieldFloat3, eUsageNormal));
    if (bits & eVFDrawOrder)
        AddField(VertexField(eFieldFloat1, eUsageDrawOrder));
    if (bits & eVFTangent)
        AddField(VertexField(eFieldFloat3, eUsageTangent));
    if (bits & eVFBitangent)
        AddField(VertexField(eFieldFloat3, eUsageBitangent));
    if (bits & eVFColor)
        AddField(VertexField(eFieldUByte4Norm, eUsageColor));
    // With both colours present the float colour takes usage index 1, so a lookup by usage and
    // index can tell them apart; alone it takes index 0.
    if (bits & eVFColorFloat4)
        AddField(VertexField(eFieldFloat4, eUsageColor, -1, (bits & eVFColor) ? 1 : 0));
    for (int k = 0; k < 8; ++k)
        if (bits & (eVFTexCoord0 << k))
            AddField(VertexField(eFieldFloat2, eUsageTexCoord, -1, k));
}

Vyx::Objects::UString* AVertexFormat::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AVertexFormat");
    return id;
}

void* AVertexFormat::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AVertexFormat::ClassName()
{
    return InterfaceID();
}

void AVertexFormat::AddField(const VertexField& field)
{
    VertexField f = field;
    // The stride is read before the field is stored, so it covers only earlier fields of the same
    // stream. An explicit offset is kept as given, without a check for overlap or duplicates.
    if (f.offset < 0)
        f.offset = Stride(f.stream);
    mFields.push_back(f);
}

void AVertexFormat::ClearFields()
{
    mFields.clear();
}

int AVertexFormat::IndexOf(int usage, int usageIndex) const
{
    for (size_t i = 0; i < mFields.size(); ++i)
        if (mFields[i].usage == usage && mFields[i].usageIndex == usageIndex)
            return static_cast<int>(i);
    return -1;
}

bool AVertexFormat::Contains(int usage) const
{
    for (const VertexField& f : mFields)
        if (f.usage == usage)
            return true;
    return false;
}

// Names match by pointer, and null finds nothing, so unnamed fields cannot be reached this way.
int AVertexFormat::IndexOfName(Vyx::Objects::UString* name) const
{
    for (size_t i = 0; i < mFields.size(); ++i)
        if (name && mFields[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Ignores the usage index: with several fields of one usage, the first in list order answers.
// OffsetOfSemantic does the same, so both describe the same field.
int AVertexFormat::StreamOfSemantic(int usage) const
{
    for (const VertexField& f : mFields)
        if (f.usage == usage)
            return f.stream;
    return -1;
}

int AVertexFormat::OffsetOfSemantic(int usage) const
{
    for (const VertexField& f : mFields)
        if (f.usage == usage)
            return f.offset;
    return -1;
}

// Highest stream number plus one, not the number of streams in use: fields in streams 0 and 2 give
// 3.
int AVertexFormat::StreamCount() const
{
    int n = 0;
    for (const VertexField& f : mFields)
        if (f.stream + 1 > n)
            n = f.stream + 1;
    return n;
}

// The furthest field end, not the sum of sizes, so gaps count and field order does not matter. A
// three-float field at offset 0 and a packed colour at offset 5 give 6. A stream without fields
// gives 0.
int AVertexFormat::Stride(int stream) const
{
    int stride = 0;
    for (const VertexField& f : mFields)
        if (f.stream == stream && f.offset + f.SizeInWords() > stride)
            stride = f.offset + f.SizeInWords();
    return stride;
}

// Gathers candidate bits from the usages alone, then keeps them only if the layout built from
// those bits equals this one in order, types, offsets, streams and names.
uint32_t AVertexFormat::FormatBits(bool withFlags) const
{
    uint32_t bits = 0;
    for (const VertexField& f : mFields)
    {
        switch (f.usage)
        {
        case eUsagePosition:
            bits |= eVFPosition;
            break;
        case eUsageNormal:
            bits |= eVFNormal;
            break;
        case eUsageDrawOrder:
            bits |= eVFDrawOrder;
            break;
        case eUsageTangent:
            bits |= eVFTangent;
            break;
        case eUsageBitangent:
            bits |= eVFBitangent;
            break;
        case eUsageColor:
            // Any colour type other than normalised bytes is put down as the float colour; if it
            // is not really four floats, the comparison below rejects the code.
            bits |= f.type == eFieldUByte4Norm ? eVFColor : eVFColorFloat4;
            break;
        case eUsageTexCoord:
            if (f.usageIndex >= 0 && f.usageIndex < 8)
                bits |= eVFTexCoord0 << f.usageIndex;
            break;
        default:
            break;
        }
    }
    // A layout that differs from the code's own layout has no code.
    if (!ValueEquals(AVertexFormat(bits)))
        bits = 0;
    // Code layouts use stream 0 only, so a format with more streams has already lost its bits and
    // returns just this flag.
    if (withFlags && StreamCount() > 1)
        bits |= 0x80000;
    return bits;
}

AVertexFormat* AVertexFormat::Clone() const
{
    try
    {
        return new AVertexFormat(*this);
    }
    catch (...)
    {
        // Out of memory while copying the fields: the half-made copy is given
        // back by the new-expression and the caller gets null.
        return nullptr;
    }
}

// Order matters: the same fields listed in a different sequence are not equal. The reserved member
// takes no part in the comparison.
bool AVertexFormat::ValueEquals(const AVertexFormat& other) const
{
    return mFields == other.mFields;
}

} // namespace Vyx::Devices
