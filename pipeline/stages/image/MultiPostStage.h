#pragma once

#include "pipeline/stages/base/IStage.h"
#include "platform/devices/states/StateSetter.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class ATarget;
class EffectInstance;
class TextureInstance;
} // namespace Devices

namespace Graphics
{
// Image post-processing with up to six inputs: draws one screen quad into
// "Target" with "Image Effect Instance", binding "Texture0" to "Texture5" to
// the effect parameters of semantics "InputTexture0" to "InputTexture5" that
// the effect declares (the others are skipped). It draws on every run; a run
// without an image effect draws nothing and returns false.
class VYX_GRAPHICS_API MultiPostStage : public IStage, public Objects::NetObjectCountImpl<MultiPostStage>
{
    VYX_NET_OBJECT_COUNT(MultiPostStage);

public:
    static constexpr int MAX_INPUTS = 6;

    explicit MultiPostStage(Devices::AVirtualDevice* device = nullptr);
    ~MultiPostStage() override;

    VYX_CLASS_IDENTITY(MultiPostStage, u"Vyx.Gfx.MultiPostStage", IStage)

    int CurObjectCount() override { return NetObjectCount(); }
    // False when the stage's own abort flag is raised (the target is bound and
    // published all the same) or when there is no image effect.
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    bool GetIsAborted() const override;
    void SetIsAborted(bool b) override;
    virtual Devices::ADrawContext* Context() { return mContext.Get(); }
    // Takes "Image Effect Instance" and finds its input parameters; false when
    // there is no image effect.
    virtual bool InterpretParameters();

    // Makes `target` the texture of input `input` and binds it to the effect
    // parameter of that input; does nothing for an input outside 0 to 5 or one
    // the image effect does not declare.
    void SetTexture(int input, Devices::ATarget* target);

private:
    // Takes every bound input off the image effect.
    void UnbindInputs();

    Objects::AutoPtr<Devices::ADrawContext> mContext;
    Objects::AutoPtr<Devices::EffectInstance> mImageEffect;
    Objects::AutoPtr<Devices::TextureInstance> mInputs[MAX_INPUTS];
    int mInputIndices[MAX_INPUTS] = {-1, -1, -1, -1, -1, -1};
    Devices::StateSetter mQuadStates;
};
} // namespace Graphics
} // namespace Vyx
