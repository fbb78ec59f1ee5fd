#include "serialization/textures/SimpleTextureSerializer.h"

#include <filesystem>
#include <memory>

#include "platform/data/Asset.h"
#include "platform/data/Part.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/objects/strings/KString.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::ASimpleTexture;
namespace fs = std::filesystem;

namespace
{
// A new, empty file in "Texture/" of the extraction folder; empty when none
// can be made.
WideString FreshTextureFile()
{
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    if (!files)
        return {};
    std::unique_ptr<Objects::KString> root(files->ExtractionFolder());
    std::unique_ptr<Objects::KString> fresh(files->FreshFileName());
    if (!root || !fresh)
        return {};
    const WideString folder = WideString(root->TextData()) + u"Texture/";
    const fs::path reserved(OS::Utf16ToUtf8(fresh->TextData()));
    if (!files->PrepareFolder(folder.c_str()))
        return {};
    const fs::path target = fs::path(OS::Utf16ToUtf8(folder)) / reserved.filename();
    std::error_code ec;
    fs::rename(reserved, target, ec);
    if (ec)
    {
        fs::remove(reserved, ec);
        return {};
    }
    return OS::Utf8ToUtf16(target.string());
}
} // namespace

ESerializerState SimpleTextureSerializer::Serialize(Objects::IBaseInterface* object,
                                                    SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    if (ctx.mWriteStream || !ctx.mDriver || !ctx.mDriver->KSLDriver())
    {
        if (ctx.mDriver)
            ctx.mDriver->SaveError("Textures are saved into scene packages only.", u"raster");
        return eSerializerFailure;
    }
    const ESerializerState base = RenderTextureSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* texture = static_cast<ASimpleTexture*>(object->GetInterface(ASimpleTexture::InterfaceID()));
    SharedPtr<GeneralSerializer::IAsset> scene = ctx.mDriver->SceneGraphAsset();
    if (!texture || !scene)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    // The device's simple textures are one level of one slice.
    GeneralSerializer::SetProperty(c, u"ArraySlices", 1, ctx);
    GeneralSerializer::SetProperty(c, u"MipLevels", 1, ctx);
    GeneralSerializer::SetProperty(c, u"EnvMapType", 0, ctx);
    GeneralSerializer::SetProperty(c, u"MaxAvailableLevel", 0, ctx);

    WideString path = texture->ImageFile() ? WideString(texture->ImageFile()->Text()) : WideString();
    WideString temporary;
    if (path.empty())
    {
        // Written out in the device's own format first, every texel kept.
        Devices::IFileHandler* files = Devices::Sys::FileHandler();
        std::unique_ptr<Objects::KString> fresh(files ? files->FreshFileName() : nullptr);
        if (fresh)
        {
            std::error_code ignored;
            fs::remove(fs::path(OS::Utf16ToUtf8(fresh->TextData())), ignored);
            temporary = WideString(fresh->TextData()) + u".dds";
        }
        if (temporary.empty() || !texture->WriteToFile(temporary.c_str()))
        {
            ctx.mDriver->SaveError("A texture cannot be written to a file of its own.", u"raster");
            return eSerializerFailure;
        }
        path = temporary;
    }
    const WideString image = GeneralSerializer::UniqueName(path);
    GeneralSerializer::SetProperty(c, u"Image", image.c_str(), ctx);
    GeneralSerializer::SetProperty(c, u"LODValue", texture->LODNumber(), ctx);
    SharedPtr<GeneralSerializer::IResource> part;
    ESerializerState copied = eSerializerSuccess;
    if (!scene->findPart(image))
        copied = GeneralSerializer::CreateResourceFromBinaryFile(part, scene, image.c_str(), image.c_str(),
                                                                 path.c_str());
    if (!temporary.empty())
    {
        std::error_code ignored;
        fs::remove(fs::path(OS::Utf16ToUtf8(temporary)), ignored);
    }
    if (copied != eSerializerSuccess)
    {
        ctx.mDriver->SaveError("The image file of a texture cannot be read; the texture is not saved.", path);
        return eSerializerFailure;
    }
    return eSerializerSuccess;
}

Objects::IBaseInterface* SimpleTextureSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                      SerializationContext& ctx)
{
    if (ctx.mReadStream || !ctx.mDriver)
        return nullptr;
    WideString image;
    if (GeneralSerializer::GetProperty(container.get(), u"Image", image, ctx) != eSerializerSuccess)
        return nullptr;
    SharedPtr<GeneralSerializer::IAsset> scene = ctx.mDriver->SceneGraphAsset();
    auto part = scene ? scene->findPart(image) : nullptr;
    if (!part)
    {
        GeneralSerializer::BadInput(ctx, "A texture names an image the package does not hold.",
                                    image.c_str());
        return nullptr;
    }
    const WideString file = FreshTextureFile();
    if (file.empty() || GeneralSerializer::CreateBinaryFileFromResource(
                            file.c_str(), part->readStream().get()) != eSerializerSuccess)
    {
        GeneralSerializer::BadInput(ctx, "The image of a texture cannot be written out.", image.c_str());
        return nullptr;
    }
    Devices::ADrawContext* dc = ctx.mDriver->DrawContext();
    Devices::AVirtualDevice* device = dc ? dc->VirtualDevice() : nullptr;
    Devices::DevCacheManager* caches = device ? &device->Caches() : Devices::Sys::Caches();
    ASimpleTexture* texture = caches ? caches->Textures().Acquire(Objects::Intern(file)) : nullptr;
    if (!texture)
        GeneralSerializer::BadInput(ctx, "The image of a texture cannot be read.", image.c_str());
    return texture;
}

} // namespace Serialization
} // namespace Vyx
