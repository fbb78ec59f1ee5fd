#pragma once

#include "foundation/Export.h"

namespace Vyx::Objects
{
class KString;
}

namespace Vyx::Graphics
{
class StyleFragment;
struct StyleGraphContext;

// Debugging aids for style graphs.
class VYX_GRAPHICS_API StyleUtilities
{
public:
    // Appends to the text file at `path` the fragment's name and its input
    // and output cache ids, one per line, and, when a context is given, the
    // input data type of its traversal state. Ids are written as the low
    // bytes of their first 399 characters. Nothing when the file cannot be
    // opened or the fragment is null.
    static void DescribeAttributeCaches(const Objects::KString& path, StyleFragment* fragment,
                                        const StyleGraphContext* context);
};

} // namespace Vyx::Graphics
