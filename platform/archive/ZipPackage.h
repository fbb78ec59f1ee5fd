#pragma once

#include <memory>
#include <string>

#include "platform/archive/ZipFolder.h"

namespace Vyx::Serialization
{

// A zip package whose folders are host storages: `create` starts an empty
// package for a path, `open` reads one, `save` writes the folders back,
// replacing the file whole or not at all, and `destroy` frees the package.
class ZipPackage
{
public:
    enum EZipStatus : int
    {
        eZipOk = 0,
        eZipCannotOpen = 1,
        eZipDamaged = 2,
        eZipCannotWrite = 3,
    };

    static ZipPackage* create(const wchar* path, EZipStatus& status);
    static ZipPackage* open(const wchar* path, EZipStatus& status);

    ZipFolder* getRoot() { return &mRoot; }
    void save(EZipStatus& status);
    void destroy() { delete this; }
    // What went wrong last, for the caller's report.
    const std::string& errorText() const { return mError; }

private:
    explicit ZipPackage(std::u16string path) : mPath(std::move(path)) {}
    ~ZipPackage() = default;

    std::u16string mPath;
    ZipFolder mRoot;
    std::string mError;
};

} // namespace Vyx::Serialization
