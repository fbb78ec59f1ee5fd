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
    // The content's bytes (inflated first when it is held deflated: empty,
    // and damaged() true, when that content does not inflate to its size
    // and CRC).
    const core::memory::SharedPtr<std::vector<uint8_t>>& bytes() const
    {
        if (mDeflated)
        {
            auto deflated = std::move(mDeflated);
            mDeflated = nullptr;
            mFromFile = false;
            mBytes = std::make_shared<std::vector<uint8_t>>();
            mDamaged = !core::io::Deflate::Inflate(*deflated, *mBytes);
        }
        return mBytes;
    }
    // Whether the deflated content the part held did not inflate to what
    // it said (its bytes are then empty).
    bool damaged() const { return mDamaged; }
    // The content deflated, when it is held so (null otherwise).
    core::memory::SharedPtr<const core::io::DeflatedContent> deflated() const { return mDeflated; }
    // Holds content deflated as a file held it: it is inflated, and its size
    // and CRC checked, when its bytes are first asked for.
    void deflatedFromFile(core::memory::SharedPtr<const core::io::DeflatedContent> content)
    {
        mDeflated = std::move(content);
        mBytes = std::make_shared<std::vector<uint8_t>>();
        mFromFile = mDeflated != nullptr;
        mDamaged = false;
    }
    // Whether the part holds deflated content from a file that has not been
    // checked yet (a save inflates it first, so that it never copies
    // damaged content).
    bool deflatedUnchecked() const { return mDeflated && mFromFile; }

    // A read stream over the content (the length -1 is all of it).
    std::unique_ptr<core::io::IDataReadStream> readStream(int64_t = -1) const
    {
        return std::make_unique<core::io::MemoryDataReadStream>(bytes());
    }
    // A write stream that replaces the content when it is closed.
    std::unique_ptr<core::io::IDataWriteStream> writeStream()
    {
        mDeflated = nullptr;
        mFromFile = false;
        mDamaged = false;
        return std::make_unique<core::io::MemoryDataWriteStream>(mBytes);
    }
    // A write stream that deflates the content as it comes (on the
    // scheduler's threads): the part holds it deflated from then on.
    std::unique_ptr<core::io::IDataWriteStream> deflatingWriteStream()
    {
        auto target = std::make_shared<core::io::DeflatedContent>();
        mDeflated = target;
        mFromFile = false;
        mDamaged = false;
        mBytes = std::make_shared<std::vector<uint8_t>>();
        return std::make_unique<core::io::DeflatingWriteStream>(std::move(target));
    }

private:
    core::string::WideString mName;
    core::string::WideString mFileName;
    core::string::WideString mContentType;
    mutable core::memory::SharedPtr<std::vector<uint8_t>> mBytes;
    mutable core::memory::SharedPtr<const core::io::DeflatedContent> mDeflated;
    mutable bool mFromFile = false;
    mutable bool mDamaged = false;
};

using IResource = IPart;

} // namespace quorvan::platform::data::type::asset::v1
