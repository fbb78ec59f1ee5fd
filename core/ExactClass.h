#pragma once

#include <typeinfo>

namespace Vyx
{
namespace Graphics
{
// Whether `object` is of class T itself, not of a class derived from it, so
// that the hot paths may skip T's virtual accessors. The type records are
// compared by their names' addresses: one class has one record in the
// libraries, so equal addresses mean the same class (a class whose record
// is repeated elsewhere answers false, and takes the general path).
template <class T, class U>
inline bool IsExactly(const U& object)
{
    return typeid(object).name() == typeid(T).name();
}
} // namespace Graphics
} // namespace Vyx
