#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/data/DataStreams.h"
#include "platform/data/Deflate.h"

namespace quorvan::platform::data::type::asset::v1
{

// A part of an asset: a name, a file name, a content type and its bytes,
// which may be held deflated (as a save writes them).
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
    // The content's bytes (inflated first when it is held deflated: empty
    // when that content is damaged).
    const core::memory::SharedPtr<std::vector<uint8_t>>& bytes() const
    {
        if (mDeflated)
        {
            auto deflated = std::move(mDeflated);
            mDeflated = nullptr;
            mBytes = std::make_shared<std::vector<uint8_t>>();
            core::io::Deflate::Inflate(*deflated, *mBytes);
        }
        return mBytes;
    }
    // The content deflated, when it is held so (null otherwise).
    core::memory::SharedPtr<const core::io::DeflatedContent> deflated() const { return mDeflated; }

    // A read stream over the content (the length -1 is all of it).
    std::unique_ptr<core::io::IDataReadStream> readStream(int64_t = -1) const
    {
        return std::make_unique<core::io::MemoryDataReadStream>(bytes());
    }
    // A write stream that replaces the content when it is closed.
    std::unique_ptr<core::io::IDataWriteStream> writeStream()
    {
        mDeflated = nullptr;
        return std::make_unique<core::io::MemoryDataWriteStream>(mBytes);
    }
    // A write stream that deflates the content as it comes (on the
    // scheduler's threads): the part holds it deflated from then on.
    std::unique_ptr<core::io::IDataWriteStream> deflatingWriteStream()
    {
        mDeflated = std::make_shared<core::io::DeflatedContent>();
        mBytes = std::make_shared<std::vector<uint8_t>>();
        return std::make_unique<core::io::DeflatingWriteStream>(mDeflated);
    }

private:
    core::string::WideString mName;
    core::string::WideString mFileName;
    core::string::WideString mContentType;
    mutable core::memory::SharedPtr<std::vector<uint8_t>> mBytes;
    mutable core::memory::SharedPtr<core::io::DeflatedContent> mDeflated;
};

using IResource = IPart;

} // namespace quorvan::platform::data::type::asset::v1
