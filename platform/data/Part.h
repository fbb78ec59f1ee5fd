#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/data/DataStreams.h"

namespace quorvan::platform::data::type::asset::v1
{

// A part of an asset: a name, a file name, a content type and its bytes.
class IPart
{
public:
    IPart(core::string::WideString name, core::string::WideString fileName,
          core::string::WideString contentType)
        : mName(std::move(name)), mFileName(std::move(fileName)), mContentType(std::move(contentType)),
          mBytes(std::make_shared<std::vector<uint8_t>>())
    {
    }

    const core::string::WideString& name() const { return mName; }
    const core::string::WideString& fileName() const { return mFileName; }
    const core::string::WideString& contentType() const { return mContentType; }
    const core::memory::SharedPtr<std::vector<uint8_t>>& bytes() const { return mBytes; }

    // A read stream over the content (the length -1 is all of it).
    std::unique_ptr<core::io::IDataReadStream> readStream(int64_t = -1) const
    {
        return std::make_unique<core::io::MemoryDataReadStream>(mBytes);
    }
    // A write stream that replaces the content when it is closed.
    std::unique_ptr<core::io::IDataWriteStream> writeStream()
    {
        return std::make_unique<core::io::MemoryDataWriteStream>(mBytes);
    }

private:
    core::string::WideString mName;
    core::string::WideString mFileName;
    core::string::WideString mContentType;
    core::memory::SharedPtr<std::vector<uint8_t>> mBytes;
};

using IResource = IPart;

} // namespace quorvan::platform::data::type::asset::v1
