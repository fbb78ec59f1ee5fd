#pragma once

#include "platform/devices/textures/Atlas.h"

namespace Vyx::Devices
{

// An atlas of equal cells: chart i takes cell i of a grid laid row by row,
// as many cells to a row as the atlas's width holds (cells of the cell size
// plus the guard band); one cell to a row while the width is unknown.
class VYX_DEVICES_API UniformAtlas : public AAtlas
{
public:
    // Over a raster (whose size becomes the atlas's) with that cell size; the
    // flag is kept for the callers that pass one (0 over a raster, 1 for an
    // atlas filled from a stored one).
    UniformAtlas(Vyx::Objects::ARefCounted* raster, const vec2<int>& cellSize, int flag);
    UniformAtlas(const vec2<int>& cellSize, int flag);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override { return InterfaceID(); }

    // The size of one cell.
    const vec2<int>& UniformSize() const { return mCell; }
    void UniformSize(const vec2<int>& cellSize) { mCell = cellSize; }
    // The atlas's own size, else its raster's, else the extent of its cells.
    vec2<int> Size() const override;
    using AAtlas::Size;
    int Flag() const { return mFlag; }

    // The next cell; charts are cell sized whatever size is asked (a larger
    // one has no place).
    int Add(Vyx::Objects::UString* name, const vec2<int>* size, int userID) override;

private:
    int CellsPerRow() const;

    vec2<int> mCell;
    int mFlag;
};

} // namespace Vyx::Devices
