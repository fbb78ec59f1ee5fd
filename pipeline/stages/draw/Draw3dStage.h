#pragma once

#include "pipeline/stages/base/AParameterMirror.h"
#include "pipeline/stages/base/AParentStage.h"

namespace Vyx
{
namespace Graphics
{
class OpaqueStage;
class TransparentStage;

// Draws a 3D scene in two passes: an opaque stage that collects the
// transparent states into a list, then a transparent stage that draws that
// list back to front. Each run hands the list of the opaque pass to the
// transparent pass of the same run. The children keep their own "Transparency
// List" parameters; every other name is shared after Attach.
class VYX_GRAPHICS_API Draw3dStage : public AParentStage, public AParameterMirror
{
public:
    explicit Draw3dStage(Devices::AVirtualDevice* device = nullptr);
    ~Draw3dStage() override;

    VYX_CLASS_IDENTITY(Draw3dStage, u"Vyx.Gfx.Draw3dStage", AParentStage)

    // Always true; neither child's result is looked at.
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    // Forwarded to the opaque pass, which holds the pipeline.
    void MultiThreaded(bool on) override;
    bool MultiThreaded() override;
    void EnableOccurrencePath(bool on) override;
    bool EnableOccurrencePath() override;

    OpaqueStage* GetOpaqueStage() const { return mOpaque.Get(); }
    TransparentStage* GetTransparentStage() const { return mTransparent.Get(); }

protected:
    void InitializeParameterSets() override;
    void ExcludeFromChild(bool arguments, IStage* child, Objects::ListOfPUStrings& names) override;
    virtual bool InterpretParameters() { return true; }
    // Runs the opaque pass, hands its transparency list (and the parent's
    // extra colour) to the transparent pass, and runs that.
    void RunOpaqueAndTransparent(double time, void* data, bool run);

private:
    Objects::AutoPtr<OpaqueStage> mOpaque;
    Objects::AutoPtr<TransparentStage> mTransparent;
};
} // namespace Graphics
} // namespace Vyx
