/*
 * Copies and frees the styles a symbolization owns, so that no two symbolizations delete the same
 * style.
 */
#include "platform/stylization/SE_Symbolization.h"

namespace Vyx::Symbols
{
SE_Symbolization::SE_Symbolization(const SE_Symbolization& other)
    : sizeContext(other.sizeContext), flags(other.flags), repeatAnalysed(other.repeatAnalysed),
      repeating(other.repeating), repeatGap(other.repeatGap)
{
    styles.reserve(other.styles.size());
    // Null entries are dropped, so the copy's indices may differ from the source's.
    for (const SE_Style* s : other.styles)
        if (s)
            styles.push_back(s->Clone());
}

SE_Symbolization::~SE_Symbolization()
{
    for (SE_Style* s : styles)
        delete s;
}
} // namespace Vyx::Symbols
