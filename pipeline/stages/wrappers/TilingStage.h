#pragma once

#include <memory>

#include "pipeline/stages/base/AParentStage.h"

namespace Vyx
{
namespace Devices
{
class IImage;
class UniformTileIterator;
} // namespace Devices

namespace Graphics
{
// Renders an image larger than the device renders at once: runs one child per
// tile of the device's recommended size, with the tile's camera and targets
// (the tile plus "Tile Margin" pixels on every side), reads each tile back and
// copies its interior into the host's "Target Image", which gives the size and
// format. A run without "Target Image" draws nothing and returns false.
class VYX_GRAPHICS_API TilingStage : public AParentStage
{
public:
    TilingStage(IStage* child, Devices::AVirtualDevice* device = nullptr);
    ~TilingStage() override;

    VYX_CLASS_IDENTITY(TilingStage, u"Vyx.Gfx.TilingStage", AParentStage)

    // True whatever the child returns, false without "Target Image".
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    // Forwarded to the child.
    void MultiThreaded(bool on) override;
    bool MultiThreaded() override;
    void EnableOccurrencePath(bool on) override;
    bool EnableOccurrencePath() override;

protected:
    void InitializeParameterSets() override;
    // The child keeps its own targets, which the stage sets per tile.
    void ExcludeFromChild(bool arguments, IStage* child, Objects::ListOfPUStrings& names) override;
    // Takes the image and the margin and starts a new tiling of the image;
    // false without "Target Image".
    virtual bool InterpretParameters();

private:
    IStage* mChild;
    Objects::AutoPtr<Devices::IImage> mTargetImage;
    std::unique_ptr<Devices::UniformTileIterator> mTiles;
    int mTileMargin = 0;
};
} // namespace Graphics
} // namespace Vyx
