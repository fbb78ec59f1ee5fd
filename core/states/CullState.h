#pragma once

// The culling word that a traversal writes for each node
// (TraversalState::CullingState, and the state a light node keeps): a set of
// bits, not a sequence of values. Agents use these names instead of literals.

namespace Vyx
{
namespace Graphics
{
using ECullState = unsigned int;

namespace CullState
{
// View plane p (0 to 5) is bit 1 << p: on input the planes still to be
// tested, on output the planes the box straddles.
constexpr ECullState ViewPlanes = 0x3F;
// On input: the draw context's clipping planes are still to be tested; on
// output: the box straddles a clipping plane.
constexpr ECullState ClipPlanes = 0x40;
// The box lies fully inside: nothing below it needs testing.
constexpr ECullState Inside = 0x80;
// The box lies outside: the node is culled.
constexpr ECullState Outside = 0x100;
// Held back for an occlusion answer: agents that realize or gather content
// skip the state, the draw agent draws what it holds and prunes the node.
constexpr ECullState Occluded = 0x200;
// The level of detail lies in the invisible band.
constexpr ECullState InvisibleLOD = 0x400;

// A new state: every view plane and the clipping planes still to be tested.
constexpr ECullState Untested = ViewPlanes | ClipPlanes; // 0x7F

constexpr ECullState ViewPlane(int p)
{
    return ECullState(1) << p;
}
} // namespace CullState
} // namespace Graphics
} // namespace Vyx
