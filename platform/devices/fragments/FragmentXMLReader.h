#pragma once

#include <functional>

#include "platform/devices/DevicesExport.h"

class TiXmlElement;

namespace Vyx::Objects
{
class StringBuilderA;
}

namespace Vyx::Devices
{
class AFragment;

// Reads a fragment document into a fragment: the fragment element's names,
// type and feature level, its description and keywords and, with `ports`,
// its properties (inputs), values and outputs sections, as AFragment::ToXML
// writes them. Other child elements are handed to `other` in document order
// (null: ignored); a false answer from it ends the reading with false.
// Problems are reported through Sys::Warning, naming the fragment `kind`.
// False when the text is not a fragment document or a section is broken.
VYX_DEVICES_API bool ReadFragmentXML(AFragment& fragment, Vyx::Objects::StringBuilderA& text, const char* kind, bool ports,
                     const std::function<bool(const TiXmlElement&)>& other);

// The largest array size a fragment document may give a parameter: a larger
// one is refused before anything is allocated.
inline constexpr int kMaxStoredArraySize = 65536;

// A count or level written in a fragment document: decimal digits only, at
// most `limit`. False (value untouched) for anything else.
VYX_DEVICES_API bool ReadStoredNumber(const char* text, int limit, int& value);

} // namespace Vyx::Devices
