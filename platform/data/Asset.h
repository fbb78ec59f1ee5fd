#pragma once

#include <vector>

#include "platform/data/Part.h"

namespace quorvan::platform::data::type::asset::v1
{

// A named asset of a package: child assets and parts, each found by name.
class IAsset
{
public:
    explicit IAsset(core::string::WideString name) : mName(std::move(name)) {}
    IAsset(const IAsset&) = delete;
    IAsset& operator=(const IAsset&) = delete;

    const core::string::WideString& name() const { return mName; }

    core::memory::SharedPtr<IAsset> findAsset(const core::string::WideString& name) const;
    // The child asset of that name, made when missing; null when out of memory.
    core::memory::SharedPtr<IAsset> createAsset(const core::string::WideString& name);
    const std::vector<core::memory::SharedPtr<IAsset>>& assets() const { return mAssets; }

    core::memory::SharedPtr<IPart> findPart(const core::string::WideString& name) const;
    // A new part; null when one of that name exists.
    core::memory::SharedPtr<IPart> createPart(const core::string::WideString& name,
                                              const core::string::WideString& fileName,
                                              const core::string::WideString& contentType,
                                              const core::string::WideString& = {}, int = 0, int = 0);
    bool removePart(const core::string::WideString& name);
    const std::vector<core::memory::SharedPtr<IPart>>& parts() const { return mParts; }

    // The finishing call once the parts are written: nothing is pending here.
    bool finish() { return true; }

private:
    core::string::WideString mName;
    std::vector<core::memory::SharedPtr<IAsset>> mAssets;
    std::vector<core::memory::SharedPtr<IPart>> mParts;
};

} // namespace quorvan::platform::data::type::asset::v1
