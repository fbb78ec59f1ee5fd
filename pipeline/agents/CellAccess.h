#pragma once

#include "core/bsp/ISpatialCell.h"

namespace Vyx
{
namespace Graphics
{
// A leaf cell without members, which the traversal skips without asking any
// agent.
inline bool IsEmptyLeafCell(ISpatialCell* cell)
{
    return cell->IsLeaf() && cell->MemberCount() == 0;
}

// Whether a cell has no child cells.
inline bool IsLeafCell(ISpatialCell* cell)
{
    return cell->IsLeaf();
}
} // namespace Graphics
} // namespace Vyx
