/*
 * Keeps an asset's direct children and parts in lists searched in order by exact name. Creating an
 * asset whose name is taken returns the existing one, while creating a part whose name is taken
 * returns null. Callers share ownership of what they are given.
 */
#include "platform/data/Asset.h"

namespace quorvan::platform::data::type::asset::v1
{
using core::memory::SharedPtr;
using core::string::WideString;

SharedPtr<IAsset> IAsset::findAsset(const WideString& name) const
{
    for (const auto& a : mAssets)
        if (a->name() == name)
            return a;
    return nullptr;
}

SharedPtr<IAsset> IAsset::createAsset(const WideString& name)
{
    if (SharedPtr<IAsset> found = findAsset(name))
        return found;
    try
    {
        // If the list cannot grow, the new asset is freed and the list stays as it was.
        mAssets.push_back(std::make_shared<IAsset>(name));
        return mAssets.back();
    }
    catch (...)
    {
        // Out of memory: no asset.
        return nullptr;
    }
}

SharedPtr<IPart> IAsset::findPart(const WideString& name) const
{
    for (const auto& p : mParts)
        if (p->name() == name)
            return p;
    return nullptr;
}

SharedPtr<IPart> IAsset::createPart(const WideString& name, const WideString& fileName,
                                    const WideString& contentType, const WideString&, int, int)
{
    if (findPart(name))
        return nullptr;
    try
    {
        mParts.push_back(std::make_shared<IPart>(name, fileName, contentType));
        return mParts.back();
    }
    catch (...)
    {
        // Out of memory: no part.
        return nullptr;
    }
}

bool IAsset::removePart(const WideString& name)
{
    for (auto it = mParts.begin(); it != mParts.end(); ++it)
        if ((*it)->name() == name)
        {
            // Drops only this asset's handle; a caller still holding the part keeps it alive. The
            // erase invalidates the iterator, hence the immediate return.
            mParts.erase(it);
            return true;
        }
    return false;
}

} // namespace quorvan::platform::data::type::asset::v1
