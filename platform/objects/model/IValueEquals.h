#pragma once

namespace Vyx::Objects
{

template <class T> class IValueEquals
{
public:
    virtual ~IValueEquals() = default;
    virtual bool ValueEquals(const T& other) const = 0;
};

} // namespace Vyx::Objects
