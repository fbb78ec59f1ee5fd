/*
 * Draws the states of one group in index order and gives each back through Delete when the array
 * is cleared or destroyed.
 */
#include "pipeline/lists/DrawArray.h"

#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateList.h"

namespace Vyx
{
namespace Graphics
{
DrawArray::~DrawArray()
{
    Clear();
}

void DrawArray::Clear()
{
    for (int i = 0; i < Count(); ++i)
        if (TraversalState* s = GetAt(i))
            s->Delete();
    SetCount(0);
}

int DrawArray::Draw(Devices::ADrawContext& dc)
{
    int drawn = 0;
    for (int i = 0; i < Count(); ++i)
    {
        if (dc.GetIsAborted())
            break;
        TraversalState* s = GetAt(i);
        // An empty slot is passed over and does not count as drawn.
        if (!s)
            continue;
        DrawStateItems(dc, s);
        ++drawn;
    }
    return drawn;
}
} // namespace Graphics
} // namespace Vyx
