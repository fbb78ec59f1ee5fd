#pragma once

#include "pipeline/stages/base/IStage.h"
#include "platform/devices/states/StateSetter.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class EffectInstance;
class TextureInstance;
} // namespace Devices

namespace Graphics
{
// Image post-processing: draws one screen quad into "Target" with "Image
// Effect Instance", whose parameter of semantic "InputTexture" samples the
// target given as "Texture". It has no pipeline and no world, and draws on
// every run (`run` false included). A run without an image effect draws
// nothing and returns false.
class VYX_GRAPHICS_API PostStage : public IStage, public Objects::NetObjectCountImpl<PostStage>
{
    VYX_NET_OBJECT_COUNT(PostStage);

public:
    explicit PostStage(Devices::AVirtualDevice* device = nullptr);
    ~PostStage() override;

    VYX_CLASS_IDENTITY(PostStage, u"Vyx.Gfx.PostStage", IStage)

    int CurObjectCount() override { return NetObjectCount(); }
    // False when the stage's own abort flag is raised (the target is bound and
    // published all the same) or when there is no image effect.
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    bool GetIsAborted() const override;
    void SetIsAborted(bool b) override;
    // The image effect's margin for `size`; (0, 0) without an image effect.
    vec2<int> MarginSize(const vec2<int>& size) override;
    virtual Devices::ADrawContext* Context() { return mContext.Get(); }
    // Takes "Image Effect Instance" and finds its input parameter; false when
    // there is no image effect.
    virtual bool InterpretParameters();

private:
    // Takes the input off the image effect, if it was bound there.
    void UnbindInput();

    Objects::AutoPtr<Devices::ADrawContext> mContext;
    Objects::AutoPtr<Devices::EffectInstance> mImageEffect;
    Objects::AutoPtr<Devices::TextureInstance> mInput;
    int mInputIndex = -1;
    Devices::StateSetter mQuadStates;
};
} // namespace Graphics
} // namespace Vyx
