#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

// One rectangle of an atlas: where it lies in the atlas's raster (in texels),
// its size, a number the owner gives it and an optional name.
struct VYX_DEVICES_API Chart
{
    vec2<int> origin{0, 0};
    vec2<int> size{0, 0};
    int userID = 0;
    Vyx::Objects::UString* name = nullptr;

    // The chart's texture rectangle (umin, vmin, umax, vmax) in an atlas of
    // that size; zero for an atlas without area.
    vec4<float> UV(const vec2<int>& atlasSize) const;
};

// A texture atlas: rectangles (charts) placed in one base raster by the
// atlas's own rule, kept apart by a guard band of texels, over a raster
// cleared to the clear colour. Charts are only added, in index order.
class VYX_DEVICES_API AAtlas : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    // The extent of the atlas in texels.
    virtual vec2<int> Size() const { return mSize; }
    void Size(const vec2<int>& size) { mSize = size; }
    int GuardBand() const { return mGuardBand; }
    void GuardBand(int texels) { mGuardBand = texels < 0 ? 0 : texels; }
    // The raster the charts lie in (a texture or a target), held.
    Vyx::Objects::ARefCounted* BaseRaster() const { return mBaseRaster.Get(); }
    void BaseRaster(Vyx::Objects::ARefCounted* raster) { mBaseRaster = raster; }
    const vec4<float>& ClearColor() const { return mClearColor; }
    void ClearColor(const vec4<float>& colour) { mClearColor = colour; }

    int ChartCount() const { return static_cast<int>(mCharts.size()); }
    // The chart of an index below ChartCount().
    const Chart& operator[](int index) const { return mCharts[static_cast<size_t>(index)]; }

    // Places a new chart of that name, size and user number by the atlas's
    // rule (a null size takes the atlas's own, where it has one); answers
    // its index, or -1 when it has no place.
    virtual int Add(Vyx::Objects::UString* name, const vec2<int>* size, int userID) = 0;

protected:
    AAtlas() = default;
    // Appends a placed chart; -1 when out of memory.
    int Append(const Chart& chart);
    // The width and height of the base raster, or zeros without one.
    vec2<int> RasterSize() const;

    vec2<int> mSize{0, 0};
    int mGuardBand = 0;
    Vyx::Objects::AutoPtr<Vyx::Objects::ARefCounted> mBaseRaster;
    vec4<float> mClearColor{0, 0, 0, 0};
    std::vector<Chart> mCharts;
};

} // namespace Vyx::Devices
