#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/data/Asset.h"
#include "serialization/core/SerializerTypes.h"

namespace Qs
{
class IBinaryWriteStream;
}

namespace Vyx
{
namespace Devices
{
class AIndexBuffer;
class AVertexBuffer;
} // namespace Devices

namespace Serialization
{

// Packs the bytes of vertex and index buffers into pages ("stream_mesh_%03d":
// parts of the scene-graph asset, or binary streams of the scene's storage)
// and gives each buffer a record of where its bytes are: page, offset and
// size (and for index buffers whether the indices are 16-bit). Offsets and
// sizes are 64-bit. A page is closed after the buffer that takes it past
// the page limit, so every buffer lies whole in one page.
class VYX_GRAPHICS_API MeshStreamSerializer
{
public:
    static constexpr int64_t kDefaultMaxPageSize = 0x40000000;

    MeshStreamSerializer(IDataDriver* driver, ESerializerOperation operation);

    ESerializerState Serialize(Devices::AIndexBuffer* buffer, SharedPtr<IContainer>& container,
                               SerializationContext& ctx);
    ESerializerState Serialize(Devices::AVertexBuffer* buffer, SharedPtr<IContainer>& container,
                               SerializationContext& ctx);
    // The bytes of the buffer whose record the container (or the stream)
    // holds. No record: success with `found` false. A record that names a
    // missing page, or bytes beyond its page, is refused (4) and reported.
    ESerializerState DeserializeVertexBuffer(SharedPtr<IContainer>& container, std::vector<uint8_t>& bytes,
                                             bool& found, SerializationContext& ctx);
    ESerializerState DeserializeIndexBuffer(SharedPtr<IContainer>& container, std::vector<uint8_t>& bytes,
                                            bool& sixteenBit, bool& found, SerializationContext& ctx);
    // Closes the open page.
    bool Commit();
    int64_t GetMaxPageSize() const { return mMaxPageSize; }
    void SetMaxPageSize(int64_t size) { mMaxPageSize = size; }
    int CurrentPage() const { return mPage; }

    static WideString PageName(int page);

private:
    ESerializerState Write(const uint8_t* data, size_t size, const wchar* key, int64_t flag, bool index,
                           SharedPtr<IContainer>& container, SerializationContext& ctx);
    ESerializerState Read(SharedPtr<IContainer>& container, bool index, std::vector<uint8_t>& bytes,
                          int64_t& flag, bool& found, SerializationContext& ctx);
    bool ClosePage();

    int mPage;
    int64_t mOffset = 0;
    int64_t mMaxPageSize = kDefaultMaxPageSize;
    IDataDriver* mDriver;
    // Package driver: the page being written, and the page last read (never
    // written, so that a package loads again).
    SharedPtr<Data::data::type::asset::v1::IPart> mPart;
    SharedPtr<Data::data::type::asset::v1::IPart> mReadPart;
    // The page being written, deflated as it comes.
    std::unique_ptr<Data::core::io::IDataWriteStream> mWriter;
    int mReadPage = -1;
};

} // namespace Serialization
} // namespace Vyx
