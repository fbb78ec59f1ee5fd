#pragma once

#include <cstdint>

#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/math/Vector.h"
#include "text/nodes/ATextNode.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class EffectInstance;
class IRenderEffect;
class ARenderEffect;
} // namespace Vyx::Devices

namespace Vyx::Text
{
class ATextRun;
class ATextRunMetrics;
class TrueTypeTextRunMetrics;

// What the renderable generators share.
namespace GeneratorSupport
{
// The render flags of text nodes.
enum ERenderFlag : uint32_t
{
    eInstanced = 0x2,
    eDrawOrderZ = 0x4,
    eFixedSize = 0x8,
    eTwoSided = 0x10,
    eAntialiasClearType = 0x20,
    eAntialiasGray = 0x40,
    eScreenResolution = 0x80,
    eNotScreenAligned = 0x100,
};

// A colour as the signed value A*2^24 + R*2^16 + G*2^8 + B.
int32_t ColorValue(const vec4<float>& color);
// The style of a key (a copy; the default style for a key the cache did not issue).
TextStyle StyleOf(uint32_t key);
// The run's TrueType metrics when their indices and extents are computed, else null.
TrueTypeTextRunMetrics* UsableMetrics(const ATextRun& run);
ATextRunMetrics* UsableAnyMetrics(const ATextRun& run);
// Appends quad V0..V3 (stride floats each) as two triangles in the device's
// winding, or the other one when `reverse`.
float* AppendQuad(float* out, const float* v0, const float* v1, const float* v2, const float* v3, int stride,
                  bool reverse);
// Asks the node's callback for an instance; empty when it supplies none.
Objects::AutoPtr<Devices::EffectInstance> FromCallback(ATextNode* node, Devices::IRenderEffect* effect, const Objects::KString& key,
                                      Devices::AVirtualDevice* device);
} // namespace GeneratorSupport

} // namespace Vyx::Text
