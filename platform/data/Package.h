#pragma once

#include <string>

#include "platform/data/Asset.h"

namespace quorvan::platform::package
{

// A scene package: a tree of assets and parts kept in memory, read from and
// written to a zip file. A part is the zip entry named by its assets' names
// and its file name, joined with '/'; the entry's comment holds the part's
// name and content type.
class IPackage
{
public:
    IPackage() : mRoot(std::make_shared<data::type::asset::v1::IAsset>(u"")) {}
    IPackage(const IPackage&) = delete;
    IPackage& operator=(const IPackage&) = delete;

    static core::memory::SharedPtr<IPackage> create();
    // The package of a zip file; null, with a description in `error`, when
    // the file is missing, damaged or holds names that leave their folders.
    static core::memory::SharedPtr<IPackage> open(const core::string::WideString& path, std::string& error);

    core::memory::SharedPtr<data::type::asset::v1::IAsset>
    findAsset(const core::string::WideString& name) const
    {
        return mRoot->findAsset(name);
    }
    core::memory::SharedPtr<data::type::asset::v1::IAsset> createAsset(const core::string::WideString& name)
    {
        return mRoot->createAsset(name);
    }
    // Writes the package to the path, replacing a file there whole or not at all.
    bool save(const core::string::WideString& path, std::string& error) const;

private:
    core::memory::SharedPtr<data::type::asset::v1::IAsset> mRoot;
};

} // namespace quorvan::platform::package
