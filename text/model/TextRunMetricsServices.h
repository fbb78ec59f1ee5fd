#pragma once

#include <cstdint>

namespace Vyx::Text
{
class ATextRun;
class ATextRunMetrics;

// What runs ask of the font subsystem to get their metrics: whether a style
// can be served (and by which style, a fallback answering another key), and
// the metrics of a font type for a run and key. The font subsystem installs
// them when it starts (ATextRun::SetMetricsServices); without them a run gets
// no metrics.
struct TextRunMetricsServices
{
    bool (*CheckTextStyleValid)(uint32_t key, uint32_t& answeredKey) = nullptr;
    ATextRunMetrics* (*CreateMetrics)(int fontType, ATextRun* run, uint32_t key) = nullptr;
};

} // namespace Vyx::Text
