#pragma once

#include <memory>

#include "pipeline/stages/base/AParameterMirror.h"
#include "pipeline/stages/base/AParentStage.h"

namespace Vyx
{
namespace Graphics
{
// Runs a list of stages one after the other until one returns false. The
// series list is apart from the child list: stages only added with Add take no
// part in parameter sharing or in the dump.
class VYX_GRAPHICS_API SeriesStage : public AParentStage, public AParameterMirror
{
public:
    explicit SeriesStage(Devices::AVirtualDevice* device = nullptr);
    ~SeriesStage() override;

    VYX_CLASS_IDENTITY(SeriesStage, u"Vyx.Gfx.SeriesStage", AParentStage)

    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    bool GetIsAborted() const override;
    void SetIsAborted(bool b) override;
    // Appends a stage to the series; the series neither holds nor deletes it.
    virtual bool Add(IStage* stage);

private:
    std::unique_ptr<StageList> mSeries;
};
} // namespace Graphics
} // namespace Vyx
