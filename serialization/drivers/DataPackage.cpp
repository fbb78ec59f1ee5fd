/*
 * Opens a package from a file or creates a new one, as the constructor's operation chooses, and
 * saves it to a path. A failed open leaves the package pointer null with the reason in mError, so
 * callers must check before use.
 */
#include "serialization/drivers/DataPackage.h"

#include <filesystem>

#include "platform/devices/system/Sys.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Serialization
{

DataPackage::DataPackage(const wchar* path, EPackageOperation operation) : mPath(path ? path : u"")
{
    if (operation == ePackageOpen)
    {
        if (Exist(Path()))
            Load();
        else
            mError = "no file at the path";
    }
    else
        Create();
}

// The path stays empty here, so Save() without an argument returns false; such a package is saved
// by passing a path.
DataPackage::DataPackage(SharedPtr<Data::package::IPackage>& package) : mPackage(package), mWrapped(true) {}

bool DataPackage::Exist(const wchar* path)
{
    if (!path || !*path)
        return false;
    // The error_code overload keeps an unreadable path from throwing; it then counts as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(OS::Utf16ToUtf8(path)), ec);
}

bool DataPackage::Create()
{
    mPackage = Data::package::IPackage::create();
    return mPackage != nullptr;
}

bool DataPackage::Load()
{
    mPackage = Data::package::IPackage::open(mPath, mError);
    if (!mPackage)
    {
        const WideString where = mPath + u": " + OS::Utf8ToUtf16(mError);
        Devices::Sys::Error(u"The scene package cannot be opened.", where.c_str());
    }
    return mPackage != nullptr;
}

bool DataPackage::Save(const wchar* path)
{
    if (!mPackage || !path || !*path)
        return false;
    std::string error;
    if (!mPackage->save(path, error))
    {
        const WideString where = WideString(path) + u": " + OS::Utf8ToUtf16(error);
        Devices::Sys::Error(u"The scene package cannot be written.", where.c_str());
        return false;
    }
    return true;
}

} // namespace Serialization
} // namespace Vyx
