/*
 * Makes heap copies of layout elements, which the caller must delete.
 */
#include "text/model/LayoutElement.h"

#include <new>

namespace Vyx::Text
{

LayoutElement* LayoutElement::clone() const
{
    return new (std::nothrow) LayoutElement(*this);
}

} // namespace Vyx::Text
