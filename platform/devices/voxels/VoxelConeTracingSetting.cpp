/*
 * Answers interface queries for the setting and stores the textures, voxel buffer and camera
 * matrices that the inline getters hand back. The setters only replace what is held; none of them
 * checks its argument or updates another field.
 */
#include "platform/devices/voxels/VoxelConeTracingSetting.h"

#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

VoxelConeTracingSetting::VoxelConeTracingSetting() = default;
VoxelConeTracingSetting::~VoxelConeTracingSetting() = default;

Vyx::Objects::UString* VoxelConeTracingSetting::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"VoxelConeTracingSetting");
    return id;
}

void* VoxelConeTracingSetting::GetInterface(Vyx::Objects::UString* id)
{
    // Ids are matched by pointer, not by text, so the caller must pass the interned string; other
    // ids go to the base class.
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* VoxelConeTracingSetting::ClassName()
{
    return InterfaceID();
}

void VoxelConeTracingSetting::Voxels(TextureInstance* texture)
{
    mVoxels = texture;
}

void VoxelConeTracingSetting::DitherTable(TextureInstance* texture)
{
    mDither = texture;
}

void VoxelConeTracingSetting::SkyMap(TextureInstance* texture)
{
    mSkyMap = texture;
}

void VoxelConeTracingSetting::VoxelizationWVPMatrices(const Vyx::Objects::ADevMatrix matrices[3])
{
    // Copied by value, so the caller's array need not outlive the call, but it must hold three
    // matrices.
    for (int i = 0; i < 3; ++i)
        mWVP[i] = matrices[i];
}

void VoxelConeTracingSetting::VoxelsBuffer(Vyx::Objects::ARefCounted* buffer)
{
    mVoxelsBuffer = buffer;
}

} // namespace Vyx::Devices
