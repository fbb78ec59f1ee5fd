#pragma once

#include "core/CoreTypes.h"

#if __has_include("core/SpatialCell.h")
#include "core/SpatialCell.h"
#define VYX_HAS_SPATIAL_CELL 1
#elif __has_include("core/ISpatialCell.h")
#include "core/ISpatialCell.h"
#define VYX_HAS_SPATIAL_CELL 1
#elif __has_include("core/BSPCell.h")
#include "core/BSPCell.h"
#define VYX_HAS_SPATIAL_CELL 1
#endif

namespace Vyx
{
namespace Graphics
{
// A leaf cell without members, which the traversal skips without asking any
// agent.
inline bool IsEmptyLeafCell(ISpatialCell* cell)
{
#ifdef VYX_HAS_SPATIAL_CELL
    return cell->IsLeaf() && cell->MemberCount() == 0;
#else
    (void)cell;
    return false;
#endif
}

// Whether a cell has no child cells.
inline bool IsLeafCell(ISpatialCell* cell)
{
#ifdef VYX_HAS_SPATIAL_CELL
    return cell->IsLeaf();
#else
    (void)cell;
    return true;
#endif
}
} // namespace Graphics
} // namespace Vyx
