#include "platform/devices/textures/RenderTexture.h"

#include "platform/devices/textures/Atlas.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* ARenderTexture::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ARenderTexture");
    return id;
}

void* ARenderTexture::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

AAtlas* ARenderTexture::Atlas() const
{
    return static_cast<AAtlas*>(mAtlas.Get());
}

void ARenderTexture::Atlas(AAtlas* atlas)
{
    if (atlas == Atlas())
        return;
    mAtlas = atlas;
    if (atlas && atlas->BaseRaster() == this)
    {
        const vec2<int> size = atlas->Size();
        atlas->Size(size);
        // The atlas's hold may be the last on this texture: the texture is
        // then left with no reference, as a new one is, not destroyed.
        AddRef();
        atlas->BaseRaster(nullptr);
        if (RefCount() > 1)
            ReleaseRef();
        else
            RefCount(0);
    }
}

} // namespace Vyx::Devices
