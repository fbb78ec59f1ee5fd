/*
 * Declares a single margin output and writes zero to it on every run, so nothing upstream can
 * influence the result.
 */
#include "utilities/margins/EmptyMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
EmptyMarginFragment::EmptyMarginFragment() : AProcFragment(eCreatedInCode)
{
    MarginSupport::AddMarginOutput(*this);
}

bool EmptyMarginFragment::Run(void*)
{
    MarginSupport::WriteMargin(*this, 0.0f, 0.0f);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
