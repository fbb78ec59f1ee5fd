/*
 * Reads per-pixel counts back from a target to the CPU and stores the largest in a script int.
 * Execute limits the number of values to what both the viewport and the target have, reads whole
 * rows that cover that number, and scans just that many. The int is written last, so a failed call
 * leaves it as it was.
 */
#include "renderers/effects/lists/LinkedListOITFragmentCount.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/textures/Target.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
LinkedListOITFragmentCount::LinkedListOITFragmentCount()
{
    Name(Objects::Intern(u"LinkedListOITFragmentCount"));
}

bool LinkedListOITFragmentCount::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0,
                                         Objects::UString* arg1, Objects::UString*)
{
    using Devices::AParameter;
    AParameter* result = CallbackSupport::Variable(interpreter, arg0, AParameter::eInt);
    Devices::ATarget* target = CallbackSupport::TargetOf(CallbackSupport::Variable(interpreter, arg1));
    Devices::ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
    Devices::AVirtualDevice* device = interpreter ? interpreter->VirtualDevice() : nullptr;
    if (!result || !target || !dc || !device)
        return false;
    const vec2<int> viewport = dc->ViewportSize();
    // Widened to 64 bits before multiplying, so large sizes do not overflow; a viewport without
    // area asks for nothing.
    const long long wanted = viewport.x > 0 && viewport.y > 0 ? (long long)viewport.x * viewport.y : 0;
    // The counts are read from the target, never past its own pixels.
    const long long held = (long long)std::max(target->Width(), 0) * std::max(target->Height(), 0);
    const long long n = std::min(wanted, held);
    // Stays -1 when there is nothing to read, which still counts as success.
    int largest = -1;
    if (n > 0)
    {
        const int w = target->Width();
        // Rounds up to whole rows: with w = 100 and n = 250, (250 + 99) / 100 gives 3 rows, of
        // which the first 250 values are scanned. Since n is at most width times height, the rows
        // fit in the target, and n > 0 means w is not zero.
        const int rows = int((n + w - 1) / w);
        std::vector<int32_t> values(size_t(rows) * size_t(w));
        if (!device->ReadPixels(target, 0, 0, w, rows, values.data(), size_t(w) * 4))
            return false;
        // A plain maximum, which the compiler turns into vector instructions.
        for (long long i = 0; i < n; ++i)
            largest = std::max(largest, values[size_t(i)]);
    }
    result->AsInt(largest);
    return true;
}
} // namespace Graphics
} // namespace Vyx
