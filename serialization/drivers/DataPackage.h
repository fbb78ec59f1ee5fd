#pragma once

#include <string>

#include "platform/data/Package.h"
#include "serialization/core/SerializerTypes.h"

namespace Vyx
{
namespace Serialization
{

enum EPackageOperation : int
{
    ePackageCreate = 0,
    ePackageOpen = 1,
};

// A scene package opened, created or saved by path, or made around a
// package of the data platform.
class VYX_GRAPHICS_API DataPackage : public Objects::ARefCounted
{
public:
    DataPackage(const wchar* path, EPackageOperation operation);
    explicit DataPackage(SharedPtr<Data::package::IPackage>& package);

    int CurObjectCount() const { return 0; }
    SharedPtr<Data::package::IPackage>& Package() { return mPackage; }
    const wchar* Path() const { return mPath.c_str(); }
    // Writes the package to the path, replacing a file there whole or not
    // at all; false (with an error report) when it could not be written.
    bool Save(const wchar* path);
    bool Save() { return Save(Path()); }
    // Why the package could not be opened, when it could not.
    const std::string& ErrorText() const { return mError; }

protected:
    ~DataPackage() override = default;
    bool Load();
    bool Create();
    static bool Exist(const wchar* path);

private:
    SharedPtr<Data::package::IPackage> mPackage;
    WideString mPath;
    bool mWrapped = false;
    std::string mError;
};

} // namespace Serialization
} // namespace Vyx
