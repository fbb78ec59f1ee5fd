/*
 * Finds the part of the screen that a traversal-state list covers and hands it back to the script
 * through variables. Execute takes the list's world box into the draw context's view locale,
 * projects its corners with the view-projection matrix, keeps the extremes, clamps them and scales
 * them to the viewport. The empty flag is settled before the rectangle is worked out.
 */
#include "renderers/effects/lists/ComputeTransparencyCoverage.h"

#include <algorithm>

#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
ComputeTransparencyCoverage::ComputeTransparencyCoverage()
{
    Name(Objects::Intern(u"VE_ComputeTransparencyCoverage"));
}

bool ComputeTransparencyCoverage::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0,
                                          Objects::UString* arg1, Objects::UString* arg2)
{
    using Devices::AParameter;
    TraversalStateList* states = CallbackSupport::ListOf(CallbackSupport::Variable(interpreter, arg0));
    AParameter* empty = CallbackSupport::Variable(interpreter, arg2, AParameter::eBool);
    Devices::ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
    // The rectangle variable is not looked up until the end: an empty list succeeds without it,
    // while for a list with states the flag is already false when a missing one fails the call.
    if (!states || !empty || !dc)
        return false;
    if (states->Count() == 0)
    {
        CallbackSupport::WriteBool(empty, true);
        return true;
    }
    CallbackSupport::WriteBool(empty, false);
    Objects::SBox3 box = states->WorldBox();
    // Has to come before the corners are taken, because the context's matrix is applied to
    // coordinates in its view locale.
    Objects::ALocaleStrategy::TransformBox(box, nullptr, dc->ViewLocale());
    float minX = 2e30f, minY = 2e30f, maxX = -2e30f, maxY = -2e30f;
    if (!box.IsEmpty())
    {
        const Objects::ADevMatrix& m = dc->ViewProjMatrix();
        // The bits of i pick the corner: i = 5 (binary 101) takes the largest x, the smallest y
        // and the largest z.
        for (int i = 0; i < 8; ++i)
        {
            const double x = (i & 1) ? box.mMax.x : box.mMin.x;
            const double y = (i & 2) ? box.mMax.y : box.mMin.y;
            const double z = (i & 4) ? box.mMax.z : box.mMin.z;
            // Row vector (x, y, z, 1) times the matrix, in double precision.
            const double cx = x * m.M11() + y * m.M21() + z * m.M31() + m.M41();
            const double cy = x * m.M12() + y * m.M22() + z * m.M32() + m.M42();
            const double cw = x * m.M14() + y * m.M24() + z * m.M34() + m.M44();
            // A corner with w of zero has no projected position, so it is left out of the
            // extremes.
            if (cw == 0.0)
                continue;
            const float px = float(cx / cw), py = float(cy / cw);
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    }
    const auto clamp = [](float v) { return std::clamp(v, -1.0f, 1.0f); };
    minX = clamp(minX);
    maxX = clamp(maxX);
    minY = clamp(minY);
    maxY = clamp(maxY);
    vec4<float> rectangle{minX, minY, maxX, maxY};
    const vec2<int> size = dc->ViewportSize();
    if (size.x >= 0 && size.y >= 0)
    {
        // Normalized y points up and pixel y down, so maxY gives the top edge. At 800 by 600,
        // (-0.5, -0.5, 0.25, 0.5) becomes left 200, top 150, right 500, bottom 450.
        const float w = float(size.x), h = float(size.y);
        rectangle = {(minX + 1.0f) * w * 0.5f, (1.0f - maxY) * h * 0.5f, (maxX + 1.0f) * w * 0.5f,
                     (1.0f - minY) * h * 0.5f};
    }
    AParameter* result = CallbackSupport::Variable(interpreter, arg1);
    if (!result)
        return false;
    result->AsFloat4(rectangle.x, rectangle.y, rectangle.z, rectangle.w);
    return true;
}
} // namespace Graphics
} // namespace Vyx
