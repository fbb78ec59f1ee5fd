#pragma once

#include "foundation/Export.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/strings/KString.h"
#include "renderers/backgrounds/IBackgroundPrimitive.h"

namespace Vyx
{
namespace Graphics
{
// "VE_BackgroundImage": a textured quad showing an image file, fitted to the
// viewport (optionally cropped to keep the image's aspect ratio), placed at
// its own size, or tiled over the viewport. Inputs "backgroundImagePath",
// "backgroundImageFitToScreen", "backgroundImageFixedAspectRatio",
// "backgroundImageUseTiling", "backgroundImageOffset" (pixels; the texture
// start of a crop) and "backgroundImageScale"; outputs "backgroundWorld",
// "backgroundTexture" (null when the image cannot be loaded) and
// "backgroundTech" ("Textured"). Copies share the texture.
class VYX_GRAPHICS_API BackgroundImage : public IBackgroundPrimitive
{
public:
    BackgroundImage();
    BackgroundImage(const BackgroundImage& other) = default;
    BackgroundImage& operator=(const BackgroundImage& other) = default;
    ~BackgroundImage() override;

    VYX_CLASS_IDENTITY(BackgroundImage, u"BackgroundImage", IBackgroundPrimitive)
    VYX_CLONE_COPY(BackgroundImage)

    Devices::ASimpleTexture* Texture() const { return mTexture.Get(); }
    const Objects::KString& ImagePath() const { return mImagePath; }

protected:
    void SetMesh(Devices::AVirtualDevice& device) override;
    void UpdateMesh(Devices::AVirtualDevice& device) override;

private:
    struct Settings
    {
        Objects::KString path;
        bool fit, fixedAspect, tiling;
        vec2<float> offset, scale;
    };
    Settings ReadInputs() const;
    // Loads the image into mTexture and publishes it (or null) in output 1.
    void Load(Devices::AVirtualDevice& device);
    // The quad's positions and texture coordinates for an image of this size.
    void CalculatePositionAndUV(vec3<float>* positions, vec2<float>* uvs, int imageWidth, int imageHeight) const;
    // Positions and texture coordinates with the texel correction applied.
    void Quad(Devices::AVirtualDevice& device, vec3<float>* positions, vec2<float>* uvs) const;

    Objects::AutoPtr<Devices::ASimpleTexture> mTexture;
    Objects::KString mImagePath;
    bool mFitToScreen = true;
    bool mFixedAspectRatio = false;
    bool mUseTiling = false;
    vec2<float> mOffset{0, 0};
    vec2<float> mScale{0, 0};
    float mViewportWidth = 0.0f;
    float mViewportHeight = 0.0f;
    float mDepth = 0.0f;
};
} // namespace Graphics
} // namespace Vyx
