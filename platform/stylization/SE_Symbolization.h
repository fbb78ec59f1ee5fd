#pragma once

#include <vector>

#include "platform/stylization/SE_Style.h"

namespace Vyx::Symbols
{
// The styles of one symbol instance, which it owns, with the size context
// of their sizes (0 world, 1 device) and what a caller found out about
// their repetition.
struct VYX_STYLIZATION_API SE_Symbolization
{
    std::vector<SE_Style*> styles;
    int sizeContext = 1;
    int flags = 0;
    bool repeatAnalysed = false;
    bool repeating = false;
    double repeatGap = 0.0;

    SE_Symbolization() = default;
    // Copies the fields and clones every style.
    SE_Symbolization(const SE_Symbolization& other);
    SE_Symbolization& operator=(const SE_Symbolization&) = delete;
    ~SE_Symbolization();
};
} // namespace Vyx::Symbols
