#pragma once

// A plain two-member record, copied member by member (an exclusive holder in
// the second member moves with the copy). Used as a cache-list element.

namespace Vyx::Text
{

template <class A, class B> struct _SimplePair
{
    A first;
    B second;

    _SimplePair() : first(), second() {}
    _SimplePair(const A& a, const B& b) : first(a), second(b) {}
};

} // namespace Vyx::Text
