/*
 * Stores and loads single values, arrays, texts, class names, matrices and boxes over two
 * channels. If the context holds a host stream, values go there in call order without keys;
 * otherwise they are typed properties of a container, found by key. The typed overloads pick a
 * value code and pass on to the generic SetProperty and GetProperty, which do the checks. Reads
 * must therefore repeat the order, codes and counts of the writes when a stream is used. Damaged
 * input is reported through BadInput, while a missing key simply returns failure.
 */
#include "serialization/helpers/GeneralSerializer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/IDataDriver.h"

namespace Vyx
{
namespace Serialization
{
using namespace Data::data::metadata;

namespace
{
// Scalars per item and the element size of a code on the stream channel.
unsigned ScalarsPerItem(int code)
{
    // Counts given by callers are in items, but storage and streams count scalars. One
    // eValueMatrix3 is 9 scalars, and a text item is a single character, which falls under the
    // default.
    switch (code)
    {
    case eValueUuid:
        return 16;
    case eValueVector2:
        return 2;
    case eValueVector3:
        return 3;
    case eValueVector4:
    case eValueMatrix2:
        return 4;
    case eValueMatrix3:
        return 9;
    case eValueMatrix4:
        return 16;
    default:
        return 1;
    }
}

// Stored scalars of `count` items of a code.
size_t StoredScalars(int code, unsigned count)
{
    // The cast comes before the multiplication so that it is done in size_t. With 64-bit sizes,
    // 300,000,000 items of eValueMatrix4 give 4,800,000,000 scalars, which would wrap in 32 bits.
    return static_cast<size_t>(ScalarsPerItem(code)) * count;
}

bool StreamWrite(Qs::IWriteStreamBase* s, const void* data, int code, unsigned scalars)
{
    // No type tag goes onto the stream, so these groups must stay the same as in StreamRead; a
    // code moved in one of them alone would shift everything read after it.
    switch (code)
    {
    case eValueBytes:
    case eValueUInt8:
    case eValueUuid:
    case eValueRaw:
        return s->WriteBytes(static_cast<const uint8_t*>(data), scalars);
    case eValueText:
    case eValueUri:
    case eValueTime:
    case eValueVersion:
    case eValueText2:
        return s->WriteWideChars(static_cast<const wchar*>(data), scalars);
    case eValueBool:
        return s->WriteBools(static_cast<const bool*>(data), scalars);
    case eValueInt8:
        return s->WriteChars(static_cast<const char*>(data), scalars);
    case eValueUInt64:
        return s->WriteUInt64s(static_cast<const uint64_t*>(data), scalars);
    case eValueInt32:
        return s->WriteInt32s(static_cast<const int32_t*>(data), scalars);
    case eValueUInt32:
        return s->WriteUInt32s(static_cast<const uint32_t*>(data), scalars);
    case eValueInt64:
        return s->WriteInt64s(static_cast<const int64_t*>(data), scalars);
    case eValueUInt16:
        return s->WriteUInt16s(static_cast<const uint16_t*>(data), scalars);
    case eValueFloat:
        return s->WriteFloats(static_cast<const float*>(data), scalars);
    // eValueDouble ends here together with the vector and matrix codes, so the memory behind those
    // must hold doubles. One eValueVector3 is written as 3 doubles.
    default:
        return s->WriteDoubles(static_cast<const double*>(data), scalars);
    }
}

bool StreamRead(const Qs::IReadStreamBase* s, void* data, int code, unsigned scalars)
{
    switch (code)
    {
    case eValueBytes:
    case eValueUInt8:
    case eValueUuid:
    case eValueRaw:
        return s->ReadBytes(static_cast<uint8_t*>(data), scalars);
    case eValueText:
    case eValueUri:
    case eValueTime:
    case eValueVersion:
    case eValueText2:
        return s->ReadWideChars(static_cast<wchar*>(data), scalars);
    case eValueBool:
        return s->ReadBools(static_cast<bool*>(data), scalars);
    case eValueInt8:
        return s->ReadChars(static_cast<char*>(data), scalars);
    case eValueUInt64:
        return s->ReadUInt64s(static_cast<uint64_t*>(data), scalars);
    case eValueInt32:
        return s->ReadInt32s(static_cast<int32_t*>(data), scalars);
    case eValueUInt32:
        return s->ReadUInt32s(static_cast<uint32_t*>(data), scalars);
    case eValueInt64:
        return s->ReadInt64s(static_cast<int64_t*>(data), scalars);
    case eValueUInt16:
        return s->ReadUInt16s(static_cast<uint16_t*>(data), scalars);
    case eValueFloat:
        return s->ReadFloats(static_cast<float*>(data), scalars);
    // Takes in the same codes as the default in StreamWrite, so vectors and matrices are filled as
    // doubles.
    default:
        return s->ReadDoubles(static_cast<double*>(data), scalars);
    }
}

// The size in bytes of one scalar of a code in memory (bool is one byte).
size_t MemoryScalarSize(int code)
{
    return ElementSize(code);
}

bool ValidCode(int code)
{
    // The test depends on eValueBytes being the lowest code and eValueMatrix4 the highest. Callers
    // need it because the switches above would treat an unknown code as a double.
    return code >= eValueBytes && code <= eValueMatrix4;
}
} // namespace

ESerializerState GeneralSerializer::BadInput(SerializationContext& ctx, const char* message, const wchar* key)
{
    // The report is optional but the returned state is always failure, so callers can return this
    // call directly. With key "Radius", the place reads as the current part's name followed by ":
    // Radius".
    if (ctx.mDriver)
    {
        WideString where = ctx.mDriver->CurrentPartName();
        if (key)
            where += WideString(u": ") + key;
        ctx.mDriver->InputError(message, where);
    }
    return eSerializerFailure;
}

WideString GeneralSerializer::Numbered(const char* format, int number)
{
    char text[64];
    // The format must consume exactly one int. Results longer than 63 characters are cut, and each
    // char is widened by itself, so the format should stay plain ASCII.
    std::snprintf(text, sizeof text, format, number);
    return WideString(text, text + std::strlen(text));
}

// --- generic values -------------------------------------------------------

ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, const void* data, int code,
                                                unsigned count, SerializationContext& ctx)
{
    if (!ValidCode(code))
        return eSerializerSuccess;
    const size_t scalars = StoredScalars(code, count);
    // The stream takes precedence over the container, so c may be null here and the key serves
    // only for the message. A failed write is reported to the driver, and the return value remains
    // success.
    if (ctx.mWriteStream)
    {
        if (!StreamWrite(ctx.mWriteStream, data, code, static_cast<unsigned>(scalars)) && ctx.mDriver)
            ctx.mDriver->SaveError("A value cannot be written to the host stream.", key ? key : u"");
        return eSerializerSuccess;
    }
    // A record already made text is complete: what is written into it again
    // is what it holds.
    if (!c || !key || c->rendered())
        return eSerializerSuccess;
    // A property already under this key is reused and overwritten, but only if it has the same
    // code; a value is never converted to fit.
    IPrimitive* p = c->property(key);
    if (!p)
        p = c->createProperty(key, code);
    if (!p || p->type() != code || !p->set(data, scalars))
    {
        if (ctx.mDriver)
            ctx.mDriver->SaveError("A value cannot be stored.", key);
        return eSerializerFailure;
    }
    return eSerializerSuccess;
}

ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, void* data, int code,
                                                unsigned count, SerializationContext& ctx)
{
    if (!ValidCode(code))
        return eSerializerSuccess;
    const size_t scalars = StoredScalars(code, count);
    if (ctx.mReadStream)
    {
        // The size is checked before reading, so a value that cannot fit is refused before data is
        // touched. Nine doubles need 72 bytes, and with 71 remaining the call fails.
        if (scalars * MemoryScalarSize(code) > ctx.mReadStream->Remaining() ||
            !StreamRead(ctx.mReadStream, data, code, static_cast<unsigned>(scalars)))
            return BadInput(ctx, "The stream ends before a value.", key);
        return eSerializerSuccess;
    }
    if (!c || !key)
        return eSerializerFailure;
    // Absence is not reported as bad input, which lets callers treat a key as optional and keep
    // their default.
    IPrimitive* p = c->property(key);
    if (!p)
        return eSerializerFailure;
    // The stored count is in scalars, so two eValueVector3 items match only a property of exactly
    // 6.
    if (p->type() != code || p->count() != scalars)
        return BadInput(ctx, "A stored value has the wrong type or size.", key);
    if (code == eValueBool)
    {
        // Stored bools are bytes; one that is neither 0 nor 1 is damage, not a bool.
        uint8_t few[16];
        // Up to 16 bools use the stack buffer and the vector stays empty; only longer runs
        // allocate. Loading goes through bytes because a C++ bool holding any other bit pattern
        // has undefined behaviour.
        std::vector<uint8_t> many(scalars > sizeof few ? scalars : 0);
        uint8_t* bytes = scalars > sizeof few ? many.data() : few;
        if (!p->get(bytes, scalars))
            return BadInput(ctx, "A stored value has the wrong type or size.", key);
        // All bytes are checked before the first one is stored, so a damaged run leaves the
        // caller's data unchanged.
        for (size_t i = 0; i < scalars; ++i)
            if (bytes[i] > 1)
                return BadInput(ctx, "A stored bool is neither 0 nor 1.", key);
        for (size_t i = 0; i < scalars; ++i)
            static_cast<bool*>(data)[i] = bytes[i] != 0;
        return eSerializerSuccess;
    }
    if (!p->get(data, scalars))
        return BadInput(ctx, "A stored value has the wrong type or size.", key);
    return eSerializerSuccess;
}

ESerializerState GeneralSerializer::SetProperty(ITable* t, const wchar* key, const void* data, int code,
                                                unsigned count, SerializationContext& ctx)
{
    if (!ValidCode(code))
        return eSerializerSuccess;
    // The stream branch of the container overload never looks at the container, so a null one is
    // enough to share it.
    if (ctx.mWriteStream)
        return SetProperty(static_cast<IContainer*>(nullptr), key, data, code, count, ctx);
    if (!t || !key)
        return eSerializerSuccess;
    // Unlike the container overload, this one does not look for an existing property first, and it
    // returns failure without a message to the driver.
    IPrimitive* p = t->create(key, code);
    if (!p || p->type() != code || !p->set(data, StoredScalars(code, count)))
        return eSerializerFailure;
    return eSerializerSuccess;
}

// --- typed values ---------------------------------------------------------

ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, bool v,
                                                SerializationContext& ctx)
{
    // The code must name the exact C++ type behind the pointer, since the void pointer loses it;
    // this holds for the overloads that follow too.
    return SetProperty(c, key, &v, eValueBool, 1, ctx);
}
ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, int v,
                                                SerializationContext& ctx)
{
    return SetProperty(c, key, &v, eValueInt32, 1, ctx);
}
ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, unsigned int v,
                                                SerializationContext& ctx)
{
    return SetProperty(c, key, &v, eValueUInt32, 1, ctx);
}
ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, float v,
                                                SerializationContext& ctx)
{
    return SetProperty(c, key, &v, eValueFloat, 1, ctx);
}
ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, double v,
                                                SerializationContext& ctx)
{
    return SetProperty(c, key, &v, eValueDouble, 1, ctx);
}
ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, bool& v,
                                                SerializationContext& ctx)
{
    // Reading into a local keeps v unchanged on failure and ensures that only a checked bool is
    // assigned.
    bool read = v;
    const ESerializerState s = GetProperty(c, key, &read, eValueBool, 1, ctx);
    if (s == eSerializerSuccess)
        v = read;
    return s;
}
ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, int& v,
                                                SerializationContext& ctx)
{
    return GetProperty(c, key, &v, eValueInt32, 1, ctx);
}
ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, unsigned int& v,
                                                SerializationContext& ctx)
{
    return GetProperty(c, key, &v, eValueUInt32, 1, ctx);
}
ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, float& v,
                                                SerializationContext& ctx)
{
    return GetProperty(c, key, &v, eValueFloat, 1, ctx);
}
ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, double& v,
                                                SerializationContext& ctx)
{
    return GetProperty(c, key, &v, eValueDouble, 1, ctx);
}

ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, const float* v, int count,
                                                SerializationContext& ctx)
{
    // A negative count is refused before the cast, because -1 would turn into 4294967295 items.
    // The other array overloads do the same.
    return count < 0 ? eSerializerFailure
                     : SetProperty(c, key, v, eValueFloat, static_cast<unsigned>(count), ctx);
}
ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, float* v, int count,
                                                SerializationContext& ctx)
{
    return count < 0 ? eSerializerFailure
                     : GetProperty(c, key, v, eValueFloat, static_cast<unsigned>(count), ctx);
}
ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, const int* v, int count,
                                                SerializationContext& ctx)
{
    return count < 0 ? eSerializerFailure
                     : SetProperty(c, key, v, eValueInt32, static_cast<unsigned>(count), ctx);
}
ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, int* v, int count,
                                                SerializationContext& ctx)
{
    return count < 0 ? eSerializerFailure
                     : GetProperty(c, key, v, eValueInt32, static_cast<unsigned>(count), ctx);
}
ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, const double* v, int count,
                                                SerializationContext& ctx)
{
    return count < 0 ? eSerializerFailure
                     : SetProperty(c, key, v, eValueDouble, static_cast<unsigned>(count), ctx);
}
ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, double* v, int count,
                                                SerializationContext& ctx)
{
    return count < 0 ? eSerializerFailure
                     : GetProperty(c, key, v, eValueDouble, static_cast<unsigned>(count), ctx);
}

ESerializerState GeneralSerializer::SetArray(IContainer* c, const wchar* key, const void* data, int code,
                                             uint32_t count, SerializationContext& ctx)
{
    // Only the stream needs the count in front, as it has no other record of the length. In a
    // container the property's own count serves, and GetArray divides it back into items.
    if (ctx.mWriteStream)
        ctx.mWriteStream->WriteUInt32s(&count, 1);
    return SetProperty(c, key, data, code, count, ctx);
}

ESerializerState GeneralSerializer::GetArray(IContainer* c, const wchar* key, std::vector<uint8_t>& data,
                                             int code, uint32_t& count, SerializationContext& ctx)
{
    // Bytes per item: for eValueVector3 this is 3 times the size of one scalar. A zero is refused
    // below because it is used as a divisor.
    const size_t item = StoredScalars(code, 1) * MemoryScalarSize(code);
    if (!ValidCode(code) || item == 0)
        return eSerializerFailure;
    if (ctx.mReadStream)
    {
        uint32_t n = 0;
        // The limit is found by division so that a huge count cannot overflow a product. Remaining
        // is asked after the count has been read; with 100 bytes left and 24-byte items, at most 4
        // are accepted.
        if (!ctx.mReadStream->ReadUInt32s(&n, 1) || n > ctx.mReadStream->Remaining() / item)
            return BadInput(ctx, "An array counts more values than the stream holds.", key);
        count = n;
    }
    else
    {
        IPrimitive* p = c && key ? c->property(key) : nullptr;
        if (!p)
            return eSerializerFailure;
        // The scalars must form whole items: 7 scalars of eValueVector3 are rejected, while 6 give
        // a count of 2.
        if (p->type() != code || p->count() % ScalarsPerItem(code) != 0)
            return BadInput(ctx, "A stored array has the wrong type or size.", key);
        count = static_cast<uint32_t>(p->count() / ScalarsPerItem(code));
    }
    try
    {
        // Allocation follows the checks above, and a failure to allocate is turned into a reported
        // load error instead of an exception leaving the serializer.
        data.resize(static_cast<size_t>(count) * item);
    }
    catch (...)
    {
        return BadInput(ctx, "A stored array is too large to load.", key);
    }
    // An empty array ends here, since the data pointer of an empty vector may be null. Otherwise
    // GetProperty repeats the type and size checks and also tests bools.
    return count == 0 ? eSerializerSuccess : GetProperty(c, key, data.data(), code, count, ctx);
}

// --- texts ----------------------------------------------------------------

ESerializerState GeneralSerializer::SetProperty(IContainer* c, const wchar* key, const wchar* text,
                                                SerializationContext& ctx)
{
    const std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
    // The channels hold texts differently. The stream gets a length and the characters without a
    // terminator, while the container gets size + 1 characters: "ab" is stored as 3, and an empty
    // or null text as 1.
    if (ctx.mWriteStream)
    {
        if (!write(ctx.mWriteStream, WideString(value)) && ctx.mDriver)
            ctx.mDriver->SaveError("A text cannot be written to the host stream.", key ? key : u"");
        return eSerializerSuccess;
    }
    if (!c || !key)
        return eSerializerSuccess;
    // Stored with its terminating zero.
    return SetProperty(c, key, text ? text : u"", eValueText, static_cast<unsigned>(value.size() + 1), ctx);
}

ESerializerState GeneralSerializer::GetProperty(IContainer* c, const wchar* key, WideString& text,
                                                SerializationContext& ctx)
{
    if (ctx.mReadStream)
    {
        if (!read(ctx.mReadStream, text))
            return BadInput(ctx, "A text on the stream is longer than the stream or its limit.", key);
        return eSerializerSuccess;
    }
    ESerializerState state = eSerializerSuccess;
    const IPrimitive* p = TextOf(c, key, ctx, state);
    if (!p)
        return state;
    // The count includes the terminator, so a stored "ab" gives n = 3 and is cut to 2. Without any
    // zero, all n characters are kept.
    const size_t n = p->count();
    WideString value(n, u'\0');
    p->get(value.data(), n);
    // The text ends at its first zero.
    const size_t end = value.find(u'\0');
    value.resize(end == WideString::npos ? n : end);
    text = std::move(value);
    return eSerializerSuccess;
}

const IPrimitive* GeneralSerializer::TextOf(IContainer* c, const wchar* key, SerializationContext& ctx,
                                            ESerializerState& state)
{
    IPrimitive* p = c && key ? c->property(key) : nullptr;
    // The state matters only when null is returned: plain failure for a missing key, or the result
    // of BadInput for a wrong type. A count of 0 is also wrong, because even an empty text holds
    // its terminator.
    state = eSerializerFailure;
    if (p && (p->type() != eValueText || p->count() == 0))
    {
        state = BadInput(ctx, "A stored text has the wrong type.", key);
        return nullptr;
    }
    return p;
}

ESerializerState GeneralSerializer::GetTextLength(IContainer* c, const wchar* key, size_t& length,
                                                  SerializationContext& ctx)
{
    ESerializerState state = eSerializerSuccess;
    const IPrimitive* p = TextOf(c, key, ctx, state);
    if (!p)
        return state;
    // The text ends at its first zero.
    const uint8_t* bytes = p->data();
    const size_t n = p->count();
    length = 0;
    // Both bytes of a character must be zero to end the text, so a character with one zero byte,
    // such as u'A', still counts. Joining bytes with OR makes the test independent of byte order
    // and alignment.
    while (length < n && (bytes[2 * length] | bytes[2 * length + 1]) != 0)
        ++length;
    return eSerializerSuccess;
}

bool write(Qs::IWriteStreamBase* stream, const WideString& text)
{
    if (!stream)
        return false;
    const uint32_t length = static_cast<uint32_t>(text.size());
    const bool wrote = stream->WriteLength(&length);
    if (length > GeneralSerializer::kMaxStreamText)
        return false;
    // An empty text consists of its length alone, so the outcome of WriteLength is the final
    // answer.
    if (!wrote || length == 0)
        return wrote;
    return stream->WriteWideChars(text.data(), length);
}

bool read(const Qs::IReadStreamBase* stream, WideString& text)
{
    uint32_t length = 0;
    if (!stream || !stream->ReadLength(&length))
        return false;
    // Characters take 2 bytes each, so 9 remaining bytes allow a length of at most 4. Checking
    // before the string is made keeps a damaged length from causing a huge allocation.
    if (length > GeneralSerializer::kMaxStreamText || length > stream->Remaining() / 2)
    {
        stream->RejectLength();
        return false;
    }
    WideString value(length, u'\0');
    if (length && !stream->ReadWideChars(value.data(), length))
        return false;
    // The caller's text is replaced only after everything was read, so each failure above leaves
    // it as it was.
    text = std::move(value);
    return true;
}

// --- class ids ------------------------------------------------------------

ESerializerState GeneralSerializer::WriteInterfaceID(Objects::IBaseInterface* object, IContainer* c,
                                                     SerializationContext& ctx)
{
    // A null object or a missing class name is written as an empty text, which keeps the value
    // present in a stream read by position.
    Objects::UString* name = object ? object->ClassName() : nullptr;
    return SetProperty(c, u"interface_id", name ? name->Text() : u"", ctx);
}

ESerializerState GeneralSerializer::ReadInterfaceID(IContainer* c, WideString& className,
                                                    SerializationContext& ctx)
{
    // A stream has no keys to look up, so the choice between the two spellings applies to
    // containers only.
    if (ctx.mReadStream)
        return GetProperty(c, u"interface_id", className, ctx);
    // "InterfaceID" is used only if "interface_id" is absent; when both exist, the latter wins.
    // When neither exists, the last line returns failure.
    if (c && !c->property(u"interface_id") && c->property(u"InterfaceID"))
        return GetProperty(c, u"InterfaceID", className, ctx);
    return GetProperty(c, u"interface_id", className, ctx);
}

Objects::UString* GeneralSerializer::InternClassName(const WideString& className)
{
    // Interned strings live as long as the process: they may be remembered.
    constexpr size_t kCount = 8;
    struct Recent
    {
        Objects::UString* interned[kCount] = {};
        size_t next = 0;
    };
    // Each thread has its own list, so it needs no lock.
    thread_local Recent recent;
    const size_t bytes = className.size() * sizeof(char16_t);
    // Lengths are compared first, so memcmp never reads past the shorter text.
    for (Objects::UString* u : recent.interned)
        if (u && static_cast<size_t>(u->Length()) == className.size() &&
            std::memcmp(u->Text(), className.data(), bytes) == 0)
            return u;
    Objects::UString* interned = Objects::Intern(className);
    if (interned)
    {
        // Only successful results are remembered. The list is a ring: after slot 7, next returns
        // to 0 and the oldest entry is overwritten, which costs at most another call to Intern.
        recent.interned[recent.next] = interned;
        recent.next = (recent.next + 1) % kCount;
    }
    return interned;
}

// --- matrices and boxes ---------------------------------------------------

ESerializerState GeneralSerializer::Serialize(const Objects::ADevMatrix& m, IContainer* c,
                                              SerializationContext& ctx)
{
    // Only the identity bit for bit goes without its key: a -0.0 where the
    // identity holds 0 compares equal but would come back +0.0.
    static const Objects::ADevMatrix identity;
    // The shortcut is for containers only, where a missing key can be noticed. A stream reader
    // expects 16 floats at this place, so there the identity is written too.
    if (!ctx.mWriteStream && std::memcmp(m.Data(), identity.Data(), 16 * sizeof(float)) == 0)
        return eSerializerSuccess;
    return SetProperty(c, u"WorldMatrix", m.Data(), 16, ctx);
}

ESerializerState GeneralSerializer::DeSerialize(Objects::ADevMatrix& m, IContainer* c,
                                                SerializationContext& ctx)
{
    // The local array leaves m unchanged on failure. As an identity is stored without a key,
    // callers get failure for it and must have m set to the identity beforehand.
    float values[16];
    const ESerializerState s = GetProperty(c, u"WorldMatrix", values, 16, ctx);
    if (s == eSerializerSuccess)
        std::memcpy(m.Data(), values, sizeof values);
    return s;
}

ESerializerState GeneralSerializer::Serialize(const Objects::Box3& box, const wchar* key, IContainer* c,
                                              SerializationContext& ctx)
{
    // The order is minimum x, y, z, then maximum x, y, z; both box readers rely on these
    // positions.
    const float v[6] = {box.mMin.x, box.mMin.y, box.mMin.z, box.mMax.x, box.mMax.y, box.mMax.z};
    return SetProperty(c, key, v, 6, ctx);
}

ESerializerState GeneralSerializer::DeSerialize(Objects::Box3& box, const wchar* key, IContainer* c,
                                                SerializationContext& ctx)
{
    float v[6];
    // A container may hold the box as doubles, and its type has to be looked at first because
    // GetProperty accepts only an exact match. On a stream the type cannot be seen, so floats are
    // assumed.
    IPrimitive* p = !ctx.mReadStream && c && key ? c->property(key) : nullptr;
    if (p && p->type() == eValueDouble)
    {
        double d[6];
        if (GetProperty(c, key, d, 6, ctx) != eSerializerSuccess)
            return eSerializerFailure;
        // Narrowing rounds to the nearest representable float, so a box stored as doubles may come
        // back slightly changed.
        for (int i = 0; i < 6; ++i)
            v[i] = static_cast<float>(d[i]);
    }
    else if (GetProperty(c, key, v, 6, ctx) != eSerializerSuccess)
        return eSerializerFailure;
    box.mMin = {v[0], v[1], v[2]};
    box.mMax = {v[3], v[4], v[5]};
    return eSerializerSuccess;
}

ESerializerState GeneralSerializer::Serialize(const Objects::SBox3& box, const wchar* key, IContainer* c,
                                              SerializationContext& ctx)
{
    const double v[6] = {box.mMin.x, box.mMin.y, box.mMin.z, box.mMax.x, box.mMax.y, box.mMax.z};
    return SetProperty(c, key, v, 6, ctx);
}

ESerializerState GeneralSerializer::DeSerialize(Objects::SBox3& box, const wchar* key, IContainer* c,
                                                SerializationContext& ctx)
{
    double v[6];
    // The mirror case: a box stored as floats is accepted and widened, which is exact.
    IPrimitive* p = !ctx.mReadStream && c && key ? c->property(key) : nullptr;
    if (p && p->type() == eValueFloat)
    {
        float f[6];
        if (GetProperty(c, key, f, 6, ctx) != eSerializerSuccess)
            return eSerializerFailure;
        for (int i = 0; i < 6; ++i)
            v[i] = f[i];
        // Set only when the values came from floats; a box read as doubles keeps the mRadius it
        // had.
        box.mRadius = -1.0;
    }
    else if (GetProperty(c, key, v, 6, ctx) != eSerializerSuccess)
        return eSerializerFailure;
    box.mMin = {v[0], v[1], v[2]};
    box.mMax = {v[3], v[4], v[5]};
    return eSerializerSuccess;
}

// --- names ----------------------------------------------------------------

void GeneralSerializer::UniformName(WideString& name, wchar replacement)
{
    // Different names can become equal: with '_' as the replacement, "a.b" and "a:b" both give
    // "a_b". UniqueName is the one that keeps them apart.
    for (wchar& ch : name)
        if (ch == u'&' || ch == u'.' || ch == u'/' || ch == u':' || ch == u'?' || ch == u'[' || ch == u'\\' ||
            ch == u']')
            ch = replacement;
}

WideString GeneralSerializer::UniqueName(const WideString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    WideString out;
    for (wchar ch : text)
    {
        // The underscore is escaped as well because it starts each escape. Otherwise the literal
        // text "_002E" and an escaped '.' would produce the same name.
        if (ch == u'&' || ch == u'.' || ch == u'/' || ch == u':' || ch == u'?' || ch == u'[' || ch == u'\\' ||
            ch == u']' || ch == u'_' || ch < 0x20)
        {
            out.push_back(u'_');
            // Writes four hex digits, highest first. For '.', which is 0x2E, the shifts 12, 8, 4
            // and 0 give 0, 0, 2 and E, so "a.b" becomes "a_002Eb".
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(static_cast<wchar>(kHex[(ch >> shift) & 15]));
        }
        else
            out.push_back(ch);
    }
    return out;
}

bool GeneralSerializer::SafeFileName(const WideString& name)
{
    // Only the whole names "." and ".." are refused, so dots inside a name are fine. The loop then
    // rejects separators, colons and control characters, and PathInFolder adds a check of the
    // resolved path.
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (wchar ch : name)
        if (ch == u'/' || ch == u'\\' || ch == u':' || ch < 0x20)
            return false;
    return true;
}

} // namespace Serialization
} // namespace Vyx
