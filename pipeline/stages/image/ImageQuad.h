#pragma once

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class AParameterSet;
class ATarget;
class EffectInstance;
class StateSetter;
} // namespace Devices

namespace Objects
{
class UString;
}

namespace Graphics
{
// What the image stages share: one colour target bound alone, the index of an
// effect parameter by semantic, and a screen quad drawn without depth test or
// blending.
namespace ImageQuad
{
// Binds `target` as the only colour target of the context's device, with no
// depth-stencil target.
void BindTarget(Devices::ADrawContext& context, Devices::ATarget* target);
// The index, among the parameters of the instance's effect, of the one whose
// semantic is `semantic`; -1 when there is none (or no instance).
int IndexOfSemantic(Devices::EffectInstance* effect, Objects::UString* semantic);
// Draws a screen quad with `effect` between the device's draw-begin and
// draw-end, under the depth-stencil part of "FillNoZNoBlendNoCull" recorded
// once into `states`; the device's previous states are put back.
void Draw(Devices::ADrawContext& context, Devices::StateSetter& states, Devices::EffectInstance* effect);
} // namespace ImageQuad
} // namespace Graphics
} // namespace Vyx
