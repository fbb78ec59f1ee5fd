#pragma once

#include "pipeline/stages/base/IStage.h"
#include "renderers/frames/AFrameRenderer.h"

namespace Vyx
{
namespace Graphics
{
// A frame renderer that runs one stage tree once per frame; its parameters
// are the stage's own.
class VYX_GRAPHICS_API StageRenderer : public AFrameRenderer,
                                       public Objects::NetObjectCountImpl<StageRenderer>
{
public:
    explicit StageRenderer(Devices::AVirtualDevice* device);
    StageRenderer(Devices::AVirtualDevice* device, IStage* stage);
    StageRenderer(const StageRenderer& other);
    StageRenderer& operator=(const StageRenderer& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::IClone* Clone() override;
    // False without a stage (the device untouched); otherwise the stage's
    // result of one run (time 0, no data), inside the frame bracket.
    bool RenderFrame() override;
    // The stage's argument of that name, else its property, else null.
    Devices::AParameter* GetParameter(Objects::UString* name) override;

    IStage* Stage() const { return mStage.Get(); }
    void Stage(IStage* stage) { mStage = stage; }

protected:
    ~StageRenderer() override;

private:
    Objects::AutoPtr<IStage> mStage;

    VYX_NET_OBJECT_COUNT(StageRenderer);
};
} // namespace Graphics
} // namespace Vyx
