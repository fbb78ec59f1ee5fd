#pragma once

#include <type_traits>
#include <vector>

#include "platform/data/Asset.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "serialization/core/SerializationContext.h"

namespace Qs
{
class IReadStreamBase;
class IWriteStreamBase;
class IBinaryStreamBase;
class IBinaryReadStream;
class IStorageBase;
} // namespace Qs

namespace Vyx
{
namespace Serialization
{

// The helpers through which every serializer writes and reads its values.
// Without a host stream in the context a value is a named, typed property of
// a container; with one it is written to or read from the stream bare, in
// call order. A getter answers 4 for an absent key and leaves the value; a
// present value of another type or size than asked, or a stream that ends
// before the value, is refused (4) and reported as bad input.
class VYX_GRAPHICS_API GeneralSerializer
{
public:
    // Longest text on a host stream, in UTF-16 units.
    static constexpr uint32_t kMaxStreamText = 32768;

    static ESerializerState SetProperty(IContainer* c, const wchar* key, bool v, SerializationContext& ctx);
    static ESerializerState SetProperty(IContainer* c, const wchar* key, int v, SerializationContext& ctx);
    static ESerializerState SetProperty(IContainer* c, const wchar* key, unsigned int v,
                                        SerializationContext& ctx);
    static ESerializerState SetProperty(IContainer* c, const wchar* key, float v, SerializationContext& ctx);
    static ESerializerState SetProperty(IContainer* c, const wchar* key, double v, SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, bool& v, SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, int& v, SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, unsigned int& v,
                                        SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, float& v, SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, double& v,
                                        SerializationContext& ctx);

#define VYX_SERIALIZE_VECTOR(V, T, N)                                                                        \
    static ESerializerState SetProperty(IContainer* c, const wchar* key, const V<T>* v,                      \
                                        SerializationContext& ctx)                                           \
    {                                                                                                        \
        return SetProperty(c, key, static_cast<const void*>(v), CodeOf<T>(), N, ctx);                        \
    }                                                                                                        \
    static ESerializerState GetProperty(IContainer* c, const wchar* key, V<T>* v, SerializationContext& ctx) \
    {                                                                                                        \
        return GetProperty(c, key, static_cast<void*>(v), CodeOf<T>(), N, ctx);                              \
    }
    VYX_SERIALIZE_VECTOR(vec2, float, 2)
    VYX_SERIALIZE_VECTOR(vec3, float, 3)
    VYX_SERIALIZE_VECTOR(vec4, float, 4)
    VYX_SERIALIZE_VECTOR(vec2, double, 2)
    VYX_SERIALIZE_VECTOR(vec3, double, 3)
    VYX_SERIALIZE_VECTOR(vec4, double, 4)
    VYX_SERIALIZE_VECTOR(vec2, int, 2)
    VYX_SERIALIZE_VECTOR(vec3, int, 3)
    VYX_SERIALIZE_VECTOR(vec4, int, 4)
#undef VYX_SERIALIZE_VECTOR

    // Fixed arrays: exactly `count` items are written and read.
    static ESerializerState SetProperty(IContainer* c, const wchar* key, const float* v, int count,
                                        SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, float* v, int count,
                                        SerializationContext& ctx);
    static ESerializerState SetProperty(IContainer* c, const wchar* key, const int* v, int count,
                                        SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, int* v, int count,
                                        SerializationContext& ctx);
    static ESerializerState SetProperty(IContainer* c, const wchar* key, const double* v, int count,
                                        SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, double* v, int count,
                                        SerializationContext& ctx);

    // Arrays whose length is stored with them: on a host stream as a 32-bit
    // count before the values, so that the two forms read back alike. A
    // read never allocates beyond the bytes stored.
    static ESerializerState SetArray(IContainer* c, const wchar* key, const void* data, int code,
                                     uint32_t count, SerializationContext& ctx);
    static ESerializerState GetArray(IContainer* c, const wchar* key, std::vector<uint8_t>& data, int code,
                                     uint32_t& count, SerializationContext& ctx);

    // Texts (UTF-16).
    static ESerializerState SetProperty(IContainer* c, const wchar* key, const wchar* text,
                                        SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, WideString& text,
                                        SerializationContext& ctx);
    // The length of a text of a container (its units before the first
    // zero), read and refused as GetProperty reads and refuses it, without
    // a copy of the text.
    static ESerializerState GetTextLength(IContainer* c, const wchar* key, size_t& length,
                                          SerializationContext& ctx);

    // Any type code and count of scalars per the code.
    static ESerializerState SetProperty(IContainer* c, const wchar* key, const void* data, int code,
                                        unsigned count, SerializationContext& ctx);
    static ESerializerState GetProperty(IContainer* c, const wchar* key, void* data, int code, unsigned count,
                                        SerializationContext& ctx);
    static ESerializerState SetProperty(ITable* t, const wchar* key, const void* data, int code,
                                        unsigned count, SerializationContext& ctx);

    static ESerializerState WriteInterfaceID(Objects::IBaseInterface* object, IContainer* c,
                                             SerializationContext& ctx);
    static ESerializerState ReadInterfaceID(IContainer* c, WideString& className, SerializationContext& ctx);
    // The interned form of a class name read from a record: the few names a
    // load meets are remembered on its thread, so that most are not
    // looked up in the process's table of interned strings.
    static Objects::UString* InternClassName(const WideString& className);

    // A record whose object is written whole: with a driver that makes
    // records text as they are finished, it becomes its text.
    static void RecordComplete(const SharedPtr<IContainer>& record, SerializationContext& ctx);

    // Links from the object being written to another object.
    static ESerializerState SerializeLink(SharedPtr<IContainer>& parent, const wchar* linkName,
                                          Objects::IBaseInterface* object, SerializationContext& ctx);
    static SharedPtr<IContainer> CreateLinkNode(const wchar* linkName, SharedPtr<IContainer>& parent,
                                                SharedPtr<IContainer>& target,
                                                Objects::IBaseInterface* object, SerializationContext& ctx,
                                                Objects::UString* className);
    static ESerializerState DeserializeLinkContainer(Objects::IBaseInterface*& out,
                                                     SharedPtr<IContainer>& parent,
                                                     SharedPtr<IContainer>& link, SerializationContext& ctx);

    // "WorldMatrix": 16 floats, left out of a container for the identity bit
    // for bit (a host stream always takes them).
    static ESerializerState Serialize(const Objects::ADevMatrix& m, IContainer* c, SerializationContext& ctx);
    static ESerializerState DeSerialize(Objects::ADevMatrix& m, IContainer* c, SerializationContext& ctx);
    static ESerializerState Serialize(const Objects::Box3& box, const wchar* key, IContainer* c,
                                      SerializationContext& ctx);
    static ESerializerState DeSerialize(Objects::Box3& box, const wchar* key, IContainer* c,
                                        SerializationContext& ctx);
    static ESerializerState Serialize(const Objects::SBox3& box, const wchar* key, IContainer* c,
                                      SerializationContext& ctx);
    static ESerializerState DeSerialize(Objects::SBox3& box, const wchar* key, IContainer* c,
                                        SerializationContext& ctx);

    // A number formatted by a printf format of one int ("%d", "p%d").
    static WideString Numbered(const char* format, int number);

    // Replaces each of & . / : ? [ \ ] by the replacement.
    static void UniformName(WideString& name, wchar replacement);
    // A name made from a text for a part, a file or a container: each
    // character that cleaning would replace, and the escape character
    // itself, becomes "_" and four hexadecimal digits, so that two texts
    // never share one name and no name holds a separator.
    static WideString UniqueName(const WideString& text);
    // True for a name that may be used as a file name inside a folder: not
    // empty, no separators, no drive, not "." or "..".
    static bool SafeFileName(const WideString& name);

    // Binary files copied into a package or host storage and back. A copy
    // answers 0, 1 when the file to read or write cannot be opened, and 4
    // when a write failed or the stream is missing; a file written back
    // that could not be completed is removed.
    using IAsset = Data::data::type::asset::v1::IAsset;
    using IResource = Data::data::type::asset::v1::IResource;
    using IDataReadStream = Data::core::io::IDataReadStream;
    // A new part of the asset (content type "application/octet-stream")
    // holding the file's bytes; a part of that name is replaced.
    static ESerializerState CreateResourceFromBinaryFile(SharedPtr<IResource>& out, SharedPtr<IAsset> asset,
                                                         const wchar* name, const wchar* fileName,
                                                         const wchar* sourcePath);
    // The file's bytes as the binary stream of that name of the storage.
    static ESerializerState CreateResourceFromBinaryFile(Qs::IBinaryStreamBase*& out,
                                                         Qs::IStorageBase* storage, const wchar* streamName,
                                                         const wchar* secondName, const wchar* sourcePath);
    static ESerializerState CreateBinaryFileFromResource(const wchar* destinationPath,
                                                         IDataReadStream* stream);
    static ESerializerState CreateBinaryFileFromResource(const wchar* destinationPath,
                                                         Qs::IBinaryReadStream* stream);
    // The path of a file of that name directly inside the folder: false, and
    // no path, for a name that is not a safe file name or a path that would
    // lead elsewhere (through links too).
    static bool PathInFolder(const WideString& folder, const WideString& name, WideString& path);

    // Reports bad input naming the current part and the key; answers 4.
    static ESerializerState BadInput(SerializationContext& ctx, const char* message, const wchar* key);

    template <class T> static constexpr int CodeOf()
    {
        if constexpr (std::is_same_v<T, float>)
            return 16;
        else if constexpr (std::is_same_v<T, double>)
            return 17;
        else
            return 13;
    }

private:
    // The property of a key that holds a text; null, with what to answer
    // in `state`, when there is none or it is not a text (reported).
    static const IPrimitive* TextOf(IContainer* c, const wchar* key, SerializationContext& ctx,
                                    ESerializerState& state);
};

// Length-prefixed texts on host streams.
VYX_GRAPHICS_API bool write(Qs::IWriteStreamBase* stream, const WideString& text);
VYX_GRAPHICS_API bool read(const Qs::IReadStreamBase* stream, WideString& text);

} // namespace Serialization
} // namespace Vyx
