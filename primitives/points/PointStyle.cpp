/*
 * Holds the marker choice as a reference-counted object whose value is read and written
 * atomically, so it can be changed while another thread reads it.
 */
#include "primitives/points/PointStyle.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

PointStyle::PointStyle() = default;

PointStyle::PointStyle(EPOINTSTYLE style) : mStyle(style) {}

PointStyle::PointStyle(const PointStyle& other)
    : ARefCounted(other), NetObjectCountImpl<PointStyle>(other), mStyle(other.Style())
{
}

PointStyle& PointStyle::operator=(const PointStyle& other)
{
    if (this != &other)
        Style(other.Style());
    return *this;
}

PointStyle::~PointStyle() = default;

UString* PointStyle::InterfaceID()
{
    static UString* const id = Objects::Intern(u"Vyx.Graphics.PointStyle");
    return id;
}

void* PointStyle::GetInterface(UString* id)
{
    // Compares pointers, not text: this works because the identifier is interned, and callers must
    // pass the interned string.
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

UString* PointStyle::ClassName()
{
    return InterfaceID();
}

} // namespace Graphics
} // namespace Vyx
