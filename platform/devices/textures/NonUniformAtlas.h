#pragma once

#include "platform/devices/textures/Atlas.h"

namespace Vyx::Devices
{

// An atlas of charts of their own sizes, packed in shelves: left to right
// along a row as far as the atlas's width goes (any width while it is
// unknown), the next row starting below the tallest chart of the last one,
// charts kept the guard band apart.
class VYX_DEVICES_API NonUniformAtlas : public AAtlas
{
public:
    // The flag is kept for the callers that pass one (1 for an atlas filled
    // from a stored one).
    explicit NonUniformAtlas(int flag);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override { return InterfaceID(); }

    // The atlas's own size, else its raster's, else the extent of its charts.
    vec2<int> Size() const override;
    using AAtlas::Size;
    int Flag() const { return mFlag; }

    // A chart needs a size with area; one that does not fit the atlas's
    // height (when known) has no place.
    int Add(Vyx::Objects::UString* name, const vec2<int>* size, int userID) override;

private:
    int mFlag;
    // The shelf being filled: its top, its height so far, and the next x.
    int mShelfTop = 0;
    int mShelfHeight = 0;
    int mNextX = 0;
    // The extent of the charts placed.
    vec2<int> mUsed{0, 0};
};

} // namespace Vyx::Devices
