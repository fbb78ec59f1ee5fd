#pragma once

#include <cstddef>
#include <string>

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
// The check every TinyXML reader of the library makes before TinyXML sees a
// text from outside. TinyXML's parser recurses once per element level, so a
// text that nests thousands of elements overflows the stack; and in UTF-8
// mode it steps over the terminating zero of a text that ends inside a
// multi-byte sequence. The check reads the text up to its zero once, without
// recursion, and answers false, with a sentence saying why in `problem`, when
// - a byte sequence is not UTF-8 (overlong forms, surrogates and code points
//   beyond U+10FFFF included),
// - elements nest deeper than kMaxXMLDepth levels,
// - a start tag, end tag or declaration is broken in a way TinyXML reads
//   differently from XML (then the nesting could not be told either).
// The depth it counts is never below the one TinyXML reaches on the same
// text, whatever that text holds. A null text is an empty one.
inline constexpr size_t kMaxXMLDepth = 256;
VYX_OBJECTS_API bool CheckXMLText(const char* text, std::string* problem);

// The check's answer for UTF-8 alone: true when the `length` bytes are UTF-8.
VYX_OBJECTS_API bool IsValidUtf8(const char* text, size_t length);
} // namespace Vyx::Objects
