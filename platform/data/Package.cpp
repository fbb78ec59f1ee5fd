/*
 * Turns a tree of assets and parts into a flat list of zip entries and back. Opening splits each
 * entry's name at its slashes to walk down from the root, then makes the part there from the rest
 * of the name and the entry's comment. Saving walks the tree depth first and hands the list to the
 * zip writer only once the whole tree has passed its checks, so a refused name or damaged part
 * stops it before the write starts.
 */
#include "platform/data/Package.h"

#include "platform/data/ZipFile.h"
#include "platform/os/OS.h"

namespace quorvan::platform::package
{
using core::memory::SharedPtr;
using core::string::WideString;
using data::type::asset::v1::IAsset;
using data::type::asset::v1::IPart;

namespace
{
// `prefix` is empty at the root and otherwise ends with '/'. On false, `out` may still hold the
// entries gathered so far.
bool Collect(const IAsset& asset, const std::string& prefix, std::vector<ZipEntry>& out, std::string& error)
{
    for (const auto& part : asset.parts())
    {
        ZipEntry e;
        e.name = prefix + Vyx::OS::Utf16ToUtf8(part->fileName());
        // A slash within a file name is refused apart, since open would read it back as one more
        // asset level.
        if (!ZipFile::SafeEntryName(e.name) || part->fileName().find(u'/') != WideString::npos)
        {
            error = "a part file name that leaves its asset: " + e.name;
            return false;
        }
        e.comment = Vyx::OS::Utf16ToUtf8(part->name()) + "\n" + Vyx::OS::Utf16ToUtf8(part->contentType());
        // Content deflated as a file held it is checked before it is copied.
        if (part->deflatedUnchecked() && (part->bytes(), part->damaged()))
        {
            error = "a damaged part: " + e.name;
            return false;
        }
        // The check above went through bytes(), which drops the deflated form, so content from a
        // file goes out as bytes. What is still deflated here came from a deflating write stream.
        if (part->deflated())
            e.deflated = part->deflated();
        else
            e.bytes = part->bytes();
        out.push_back(std::move(e));
    }
    for (const auto& child : asset.assets())
    {
        const std::string name = Vyx::OS::Utf16ToUtf8(child->name());
        if (!ZipFile::SafeEntryName(name) || name.find('/') != std::string::npos)
        {
            error = "an asset name that leaves its package: " + name;
            return false;
        }
        if (!Collect(*child, prefix + name + "/", out, error))
            return false;
    }
    return true;
}
} // namespace

SharedPtr<IPackage> IPackage::create()
{
    try
    {
        return std::make_shared<IPackage>();
    }
    catch (...)
    {
        // Out of memory: no package.
        return nullptr;
    }
}

SharedPtr<IPackage> IPackage::open(const WideString& path, std::string& error)
{
    std::vector<ZipEntry> entries;
    // A package's parts stay deflated until they are read (side by side, by their readers).
    if (!ZipFile::Read(path, entries, error, true))
        return nullptr;
    try
    {
        auto package = std::make_shared<IPackage>();
        for (const ZipEntry& e : entries)
        {
            const size_t slash = e.name.rfind('/');
            SharedPtr<IAsset> asset = package->mRoot;
            size_t start = 0;
            // For "a/b/c.xml" the last slash is at 3: the turns take "a" (0 to 1) and "b" (2 to
            // 3), then `start` is 4 and the loop ends. A name without a slash stays at the root.
            while (slash != std::string::npos && start < slash)
            {
                const size_t end = e.name.find('/', start);
                asset = asset->createAsset(Vyx::OS::Utf8ToUtf16(e.name.substr(start, end - start)));
                if (!asset)
                {
                    error = "out of memory";
                    return nullptr;
                }
                start = end + 1;
            }
            const WideString fileName =
                Vyx::OS::Utf8ToUtf16(slash == std::string::npos ? e.name : e.name.substr(slash + 1));
            const size_t newline = e.comment.find('\n');
            // Without a newline the whole comment is the name and the type stays empty.
            const WideString partName =
                e.comment.empty() ? fileName : Vyx::OS::Utf8ToUtf16(e.comment.substr(0, newline));
            const WideString type = newline == std::string::npos
                                        ? WideString()
                                        : Vyx::OS::Utf8ToUtf16(e.comment.substr(newline + 1));
            SharedPtr<IPart> part = asset->createPart(partName, fileName, type);
            if (!part)
            {
                error = "a part named twice: " + e.name;
                return nullptr;
            }
            if (e.deflated)
                part->deflatedFromFile(e.deflated);
            else
                part->bytes()->swap(*e.bytes);
        }
        return package;
    }
    catch (...)
    {
        error = "out of memory";
        return nullptr;
    }
}

// Although const, this can change how parts hold their content, as checking inflates them in
// place.
bool IPackage::save(const WideString& path, std::string& error) const
{
    std::vector<ZipEntry> entries;
    try
    {
        if (!Collect(*mRoot, "", entries, error))
            return false;
    }
    catch (...)
    {
        error = "out of memory";
        return false;
    }
    return ZipFile::Write(path, entries, error);
}

} // namespace quorvan::platform::package
