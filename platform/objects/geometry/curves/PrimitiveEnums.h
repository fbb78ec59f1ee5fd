#pragma once

namespace Vyx::Objects
{
// How a curve meets a region (a sphere): nothing of it inside, part of it
// inside, the region inside the curve's disc without touching the curve, or
// all of it inside.
enum EIntersectionResult : int
{
    eIntersectNone = 0,
    eIntersectCrossing = 1,
    eIntersectEnclosing = 2,
    eIntersectInside = 3,
};

// How a primitive chooses its sampling: its own counts, or its counts scaled
// by the context's geometric level of detail.
enum ETessellateMode : int
{
    eTessellateFixed = 0,
    eTessellateByLOD = 1,
};

// Which part of an ellipse an elliptical arc takes between its two angles.
enum EArcType : int
{
    eArcCounterClockwise = 0,
    eArcClockwise = 1,
};

} // namespace Vyx::Objects
