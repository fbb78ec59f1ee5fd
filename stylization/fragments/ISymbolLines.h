#pragma once

#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
class ARefCounted;
class SharedMatrix;
} // namespace Vyx::Objects
namespace Vyx::Symbols
{
class LineBuffer;
}

namespace Vyx::Graphics
{
// What the line fragments of this folder ask of the symbolization's line
// buffer wrappers ("Vyx.Graphics.LineBufferWrapper"): symbolization lies
// above stylization, so a wrapper answers this interface by id instead of
// being known by class.
class ISymbolLines
{
public:
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.ISymbolLines");
        return id;
    }

    // The lines (double-precision contours) and the matrix that places them.
    virtual Symbols::LineBuffer* SymbolLineBuffer() const = 0;
    virtual Objects::SharedMatrix* SymbolMatrix() const = 0;
    // A new wrapper (without a reference) of `lines`, which it takes over,
    // placed by `matrix`, with this one's render item, stroke and effect
    // instance; null, deleting `lines`, when memory is short.
    virtual Objects::ARefCounted* WithLines(Symbols::LineBuffer* lines, Objects::SharedMatrix* matrix) const = 0;

protected:
    ~ISymbolLines() = default;
};
} // namespace Vyx::Graphics
