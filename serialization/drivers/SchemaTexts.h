#pragma once

#include <string>

namespace Vyx
{
namespace Serialization
{
// The two schema texts every package driver reads: the standard types and
// the library's own ("vyx.…"), as data-store XML whose group containers
// name the enclosing groups and whose node containers are the schemas.
const std::string& StandardSchemaText();
const std::string& CustomSchemaText();
} // namespace Serialization
} // namespace Vyx
