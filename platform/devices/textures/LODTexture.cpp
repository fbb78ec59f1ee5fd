/*
 * Keeps simple textures sorted by rising level number, one for a number, and finds the one nearest
 * to a wanted level. AddLOD fills the list and takes a reference on the texture, which goes back
 * when that level is replaced or the LODTexture is destroyed. The lookups, the stamps and AddLOD
 * share one mutex that is not recursive, so a thread that holds it through Lock must not call
 * them. The lookups hand out bare pointers and add no reference for the caller.
 */
#include "platform/devices/textures/LODTexture.h"

#include <cstring>
#include <string>

#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

LODTexture::LODTexture(const wchar* fileName)
{
    try
    {
        mFile = fileName ? fileName : u"";
    }
    catch (...)
    {
        // The texture then has no file to load its levels from.
        Sys::Error("Out of memory: the texture's file name is not kept.", "LODTexture");
    }
}

LODTexture::~LODTexture()
{
    for (Level& l : mLevels)
        l.texture->ReleaseRef();
}

Vyx::Objects::UString* LODTexture::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.LODTexture");
    return id;
}

void* LODTexture::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderTexture::GetInterface(id);
}

Vyx::Objects::UString* LODTexture::ClassName()
{
    return InterfaceID();
}

bool LODTexture::AddLOD(ASimpleTexture* texture)
{
    if (!texture)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    const int lod = texture->LODNumber();
    // Finds the first level not below the new one: either its equal or its place in the order.
    // With levels 0 and 2 held, a texture of level 1 stops at index 1.
    size_t at = 0;
    while (at < mLevels.size() && mLevels[at].lod < lod)
        ++at;
    // The new reference is taken before the old one is dropped, so adding the texture already held
    // cannot destroy it.
    texture->AddRef();
    if (at < mLevels.size() && mLevels[at].lod == lod)
    {
        mLevels[at].texture->ReleaseRef();
        mLevels[at].texture = texture;
        return true;
    }
    try
    {
        mLevels.insert(mLevels.begin() + static_cast<long>(at), Level{lod, texture, 0});
    }
    catch (...)
    {
        // Out of memory: the level is not added, its reference goes back and the caller hears false.
        texture->ReleaseRef();
        return false;
    }
    return true;
}

int LODTexture::LODCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mLevels.size());
}

ASimpleTexture* LODTexture::TextureByIndex(int index) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return index >= 0 && index < static_cast<int>(mLevels.size())
               ? mLevels[static_cast<size_t>(index)].texture
               : nullptr;
}

int LODTexture::ClosestLODValue(int lod) const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mLevels.empty())
        return lod;
    int best = mLevels.front().lod;
    for (const Level& l : mLevels)
    {
        const int d = l.lod > lod ? l.lod - lod : lod - l.lod;
        const int bd = best > lod ? best - lod : lod - best;
        // The strict comparison over rising levels gives a tie to the lower one: with 0 and 2
        // held, 1 is one away from both and 0 stays.
        if (d < bd)
            best = l.lod;
    }
    return best;
}

bool LODTexture::HasLOD(int lod) const
{
    std::lock_guard<std::mutex> guard(mLock);
    for (const Level& l : mLevels)
        if (l.lod == lod)
            return true;
    return false;
}

ASimpleTexture* LODTexture::TextureForLOD(int lod) const
{
    // This call takes the mutex itself, so it has to finish before the guard below.
    const int closest = ClosestLODValue(lod);
    std::lock_guard<std::mutex> guard(mLock);
    for (const Level& l : mLevels)
        if (l.lod == closest)
            return l.texture;
    return nullptr;
}

void LODTexture::StampLOD(int lod, int stamp)
{
    std::lock_guard<std::mutex> guard(mLock);
    for (Level& l : mLevels)
        if (l.lod == lod)
            l.stamp = stamp;
}

int LODTexture::LODStamp(int lod) const
{
    std::lock_guard<std::mutex> guard(mLock);
    for (const Level& l : mLevels)
        if (l.lod == lod)
            return l.stamp;
    // 0 stands both for a level not held and for one not stamped since it was added.
    return 0;
}

} // namespace Vyx::Devices
