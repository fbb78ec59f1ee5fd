#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/textures/RenderTexture.h"

namespace Vyx::Devices
{
class ASimpleTexture;

// A texture in several levels of detail (larger levels: more texels), each a simple
// texture held by one reference and stamped with the frame it was last used in. A
// file-backed texture loads its missing levels from its file.
class VYX_DEVICES_API LODTexture : public ARenderTexture
{
public:
    explicit LODTexture(const wchar* fileName = nullptr);
    ~LODTexture() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    LODTexture* AsLODTexture() override { return this; }

    const wchar* GetFileName() const { return mFile.c_str(); }
    // Adds (or replaces) the level of a texture (its LODNumber).
    bool AddLOD(ASimpleTexture* texture);
    int LODCount() const;
    ASimpleTexture* TextureByIndex(int index) const;
    // The level held nearest to lod (the lower one on a tie); lod itself when held,
    // and lod for an empty texture.
    int ClosestLODValue(int lod) const;
    // Whether a level of exactly lod is held (never for an empty texture).
    bool HasLOD(int lod) const;
    ASimpleTexture* TextureForLOD(int lod) const;
    void StampLOD(int lod, int stamp);
    int LODStamp(int lod) const;
    std::mutex& Lock() const { return mLock; }

private:
    struct Level
    {
        int lod;
        ASimpleTexture* texture;
        int stamp;
    };
    std::u16string mFile;
    std::vector<Level> mLevels;
    mutable std::mutex mLock;
};

} // namespace Vyx::Devices
