/*
 * Places charts on shelves and answers the atlas's size from the first source that knows it. Add
 * works out a place in local variables and moves the shelf on only once Append has taken the
 * chart, so a refused chart leaves the packing as it was. An mNextX of 0 means an empty shelf,
 * whose first chart gets no band before it.
 */
#include "platform/devices/textures/NonUniformAtlas.h"

#include <algorithm>

namespace Vyx::Devices
{

NonUniformAtlas::NonUniformAtlas(int flag) : mFlag(flag) {}

Vyx::Objects::UString* NonUniformAtlas::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.NonUniformAtlas");
    return id;
}

void* NonUniformAtlas::GetInterface(Vyx::Objects::UString* id)
{
    return id == InterfaceID() ? this : AAtlas::GetInterface(id);
}

vec2<int> NonUniformAtlas::Size() const
{
    if (mSize.x > 0 && mSize.y > 0)
        return mSize;
    const vec2<int> raster = RasterSize();
    if (raster.x > 0 && raster.y > 0)
        return raster;
    return mUsed;
}

int NonUniformAtlas::Add(Vyx::Objects::UString* name, const vec2<int>* size, int userID)
{
    if (!size || size->x <= 0 || size->y <= 0)
        return -1;
    const vec2<int> bounds = mSize.x > 0 && mSize.y > 0 ? mSize : RasterSize();
    if (bounds.x > 0 && size->x > bounds.x)
        return -1;
    const int band = GuardBand();
    int x = mNextX > 0 ? mNextX + band : 0;
    int top = mShelfTop;
    int shelf = mShelfHeight;
    // In a width of 100 with a band of 2, a 60 by 20 chart goes to (0, 0) and a 30 by 10 one to
    // (62, 0). A 20 by 10 one would then end at 114, so it opens a shelf at (0, 22).
    if (bounds.x > 0 && x + size->x > bounds.x)
    {
        // A new shelf below the last one.
        top = mShelfTop + mShelfHeight + band;
        x = 0;
        shelf = 0;
    }
    if (bounds.y > 0 && top + size->y > bounds.y)
        return -1;
    Chart chart;
    chart.origin = {x, top};
    chart.size = *size;
    chart.userID = userID;
    chart.name = name;
    const int index = Append(chart);
    if (index < 0)
        return -1;
    mShelfTop = top;
    mShelfHeight = std::max(shelf, size->y);
    mNextX = x + size->x;
    mUsed = {std::max(mUsed.x, x + size->x), std::max(mUsed.y, top + size->y)};
    return index;
}

} // namespace Vyx::Devices
