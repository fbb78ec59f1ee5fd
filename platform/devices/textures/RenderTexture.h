#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class LODTexture;

// What a texture instance samples.
class VYX_DEVICES_API ARenderTexture : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }
    // The level of detail this texture stands for (0 unless set).
    int LODNumber() const { return mLOD; }
    void LODNumber(int lod) { mLOD = lod; }
    // The texture as a set of levels of detail, or null for a plain texture.
    virtual LODTexture* AsLODTexture() { return nullptr; }

private:
    Vyx::Objects::UString* mName = nullptr;
    int mLOD = 0;
};

} // namespace Vyx::Devices
