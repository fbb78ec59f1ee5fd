/*
 * Places charts on a grid of equal cells separated by guard bands. Add derives the next cell from
 * the chart count and CellsPerRow, then passes the finished chart to Append; Size uses the same
 * row length to work out an extent when no size is known.
 */
#include "platform/devices/textures/UniformAtlas.h"

namespace Vyx::Devices
{

UniformAtlas::UniformAtlas(Vyx::Objects::ARefCounted* raster, const vec2<int>& cellSize, int flag)
    : mCell(cellSize), mFlag(flag)
{
    BaseRaster(raster);
}

UniformAtlas::UniformAtlas(const vec2<int>& cellSize, int flag) : mCell(cellSize), mFlag(flag) {}

Vyx::Objects::UString* UniformAtlas::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.UniformAtlas");
    return id;
}

void* UniformAtlas::GetInterface(Vyx::Objects::UString* id)
{
    return id == InterfaceID() ? this : AAtlas::GetInterface(id);
}

int UniformAtlas::CellsPerRow() const
{
    const int pitch = mCell.x + GuardBand();
    const int width = mSize.x > 0 ? mSize.x : RasterSize().x;
    if (pitch <= 0 || width <= 0)
        return 1;
    // A last cell needs no guard band after it.
    const int cells = (width + GuardBand()) / pitch;
    // With width 100, cells of 32 and a band of 2, (100 + 2) / 34 gives 3 cells. A width too small
    // for one cell still gives 1, which keeps the divisions by this result valid.
    return cells > 0 ? cells : 1;
}

vec2<int> UniformAtlas::Size() const
{
    if (mSize.x > 0 && mSize.y > 0)
        return mSize;
    const vec2<int> raster = RasterSize();
    if (raster.x > 0 && raster.y > 0)
        return raster;
    const int perRow = CellsPerRow();
    const int count = ChartCount();
    // Rounds up so that a partly filled row counts: 7 charts at 3 per row take 3 rows.
    const int rows = (count + perRow - 1) / perRow;
    const int columns = count < perRow ? count : perRow;
    const int band = GuardBand();
    return {columns > 0 ? columns * (mCell.x + band) - band : 0,
            rows > 0 ? rows * (mCell.y + band) - band : 0};
}

int UniformAtlas::Add(Vyx::Objects::UString* name, const vec2<int>* size, int userID)
{
    if (mCell.x <= 0 || mCell.y <= 0 || (size && (size->x > mCell.x || size->y > mCell.y)))
        return -1;
    const int index = ChartCount();
    const int perRow = CellsPerRow();
    Chart chart;
    // The current cell size and width decide the place, so changing them between calls shifts the
    // grid for later charts. With 3 cells per row, cells of 32 and a band of 2, index 4 starts at
    // (34, 34).
    chart.origin = {(index % perRow) * (mCell.x + GuardBand()), (index / perRow) * (mCell.y + GuardBand())};
    // A bounded atlas holds no cell below its last row.
    const int height = mSize.y > 0 ? mSize.y : RasterSize().y;
    // An unknown height (0) sets no limit, and the atlas grows downwards.
    if (height > 0 && chart.origin.y + mCell.y > height)
        return -1;
    chart.size = mCell;
    chart.userID = userID;
    chart.name = name;
    return Append(chart);
}

} // namespace Vyx::Devices
