#pragma once

#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
template <class T> class ListOfCurves;
}

namespace Vyx::Graphics
{
class ARenderNode;

// What the get-edge fragment asks of the marker a text node caches beside
// its items ("TextNodeAttribute"): text lies above stylization, so the
// marker answers this interface by id instead of being known by class.
class ITextContour
{
public:
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.ITextContour");
        return id;
    }

    // The text node the marker stands for; null when it names none.
    virtual ARenderNode* ContourNode() const = 0;
    // The glyph outlines of the laid-out text in the node's model space, a
    // new list the caller holds (by reference); null when there are none.
    virtual Objects::ListOfCurves<float>* ContourCurves() const = 0;

protected:
    ~ITextContour() = default;
};
} // namespace Vyx::Graphics
