#pragma once

#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics
{
// What the traversal and the line fragments ask of the stylization engine
// (symbolization/), which answers this interface through GetInterface:
// the active symbol renderer for a style graph's "SymbolRenderer" input, and
// whether stylized lines are recomputed on every run.
class IStyleEngine
{
public:
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.IStyleEngine");
        return id;
    }
    virtual Objects::ARefCounted* ActiveStyleRenderer() = 0;
    virtual bool RegeneratesStylization() const = 0;

protected:
    ~IStyleEngine() = default;
};
} // namespace Vyx::Graphics
