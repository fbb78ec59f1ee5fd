/*
 * Turns a zip file into a tree of in-memory folders and back. open splits each entry name at its
 * slashes and files the bytes in nested folders below mRoot; save checks the names in that tree,
 * then joins them into entry names again. create and open hand back a package along with a failure
 * status too, so the caller still has to destroy it.
 */
#include "platform/archive/ZipPackage.h"

#include <filesystem>
#include <vector>

#include "platform/data/ZipFile.h"
#include "platform/os/OS.h"

namespace Vyx::Serialization
{
using quorvan::platform::package::ZipEntry;
using quorvan::platform::package::ZipFile;

namespace
{
// Folders give no entry of their own, so one with no stream below it is not written.
void Collect(const Qs::MemoryStorage& folder, const std::string& prefix, std::vector<ZipEntry>& out)
{
    for (const auto& [name, bytes] : folder.Streams())
        out.push_back(ZipEntry{prefix + OS::Utf16ToUtf8(name), std::string(), bytes, nullptr});
    for (const auto& [name, child] : folder.Children())
        Collect(*child, prefix + OS::Utf16ToUtf8(name) + "/", out);
}

// A slash inside a single name is refused because open would split it: a stream named a/b would
// come back as stream b in folder a.
bool SafeName(const std::u16string& name)
{
    const std::string narrow = OS::Utf16ToUtf8(name);
    return ZipFile::SafeEntryName(narrow) && narrow.find('/') == std::string::npos;
}

// Only checks names, down the whole tree; out stays untouched, so save calls Collect for the
// entries.
bool CollectChecked(const Qs::MemoryStorage& folder, const std::string& prefix, std::vector<ZipEntry>& out)
{
    for (const auto& [name, bytes] : folder.Streams())
        if (!SafeName(name))
            return false;
    for (const auto& [name, child] : folder.Children())
        if (!SafeName(name) || !CollectChecked(*child, prefix, out))
            return false;
    return true;
}
} // namespace

ZipPackage* ZipPackage::create(const wchar* path, EZipStatus& status)
{
    if (!path || !*path)
    {
        status = eZipCannotOpen;
        return new ZipPackage(std::u16string());
    }
    status = eZipOk;
    return new ZipPackage(path);
}

ZipPackage* ZipPackage::open(const wchar* path, EZipStatus& status)
{
    ZipPackage* package = new ZipPackage(path ? path : u"");
    std::vector<ZipEntry> entries;
    std::error_code ec;
    if (!path || !std::filesystem::exists(std::filesystem::path(OS::Utf16ToUtf8(path)), ec))
    {
        package->mError = "no file at the path";
        status = eZipCannotOpen;
        return package;
    }
    if (!ZipFile::Read(path, entries, package->mError))
    {
        status = eZipDamaged;
        return package;
    }
    for (ZipEntry& e : entries)
    {
        Qs::MemoryStorage* folder = &package->mRoot;
        size_t start = 0;
        // For a/b/c the slashes at 1 and 3 give folders a and b, and start ends at 4, leaving c as
        // the stream name.
        for (size_t slash = e.name.find('/'); slash != std::string::npos; slash = e.name.find('/', start))
        {
            folder = folder->AddChild(OS::Utf8ToUtf16(e.name.substr(start, slash - start)));
            if (!folder)
            {
                package->mError = "out of memory";
                status = eZipDamaged;
                return package;
            }
            start = slash + 1;
        }
        folder->SetStream(OS::Utf8ToUtf16(e.name.substr(start)), std::move(*e.bytes));
    }
    status = eZipOk;
    return package;
}

void ZipPackage::save(EZipStatus& status)
{
    std::vector<ZipEntry> entries;
    // Checking comes before Write, so a refused name leaves the file untouched.
    if (!CollectChecked(mRoot, "", entries))
    {
        mError = "a folder or stream name that leaves its folder";
        status = eZipCannotWrite;
        return;
    }
    Collect(mRoot, "", entries);
    status = ZipFile::Write(mPath, entries, mError) ? eZipOk : eZipCannotWrite;
}

} // namespace Vyx::Serialization
