/*
 * Declares two abstract renderer interfaces, a minimal one with a single render call and a wider
 * one that adds frame, size, scene and lifetime calls.
 */
#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// Exported interfaces without data that no class of the library implements
// or calls; hosts may implement them.
class VYX_GRAPHICS_API IRender
{
public:
    virtual ~IRender() = default;
    virtual bool Render() = 0;
};

class VYX_GRAPHICS_API IRenderer : public IRender
{
public:
    ~IRenderer() override = default;
    virtual bool Begin() = 0;
    virtual bool End() = 0;
    virtual bool Resize(int width, int height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Scene objects pass as untyped pointers, so the compiler checks nothing here: caller and
    // implementer must agree on the real type behind each pointer, and a getter's result needs a
    // cast back to that type.
    virtual bool SetCamera(void* camera) = 0;
    virtual void* Camera() const = 0;
    virtual bool SetWorld(void* world) = 0;
    virtual void* World() const = 0;
    virtual bool SetTarget(void* target) = 0;
    virtual void* Target() const = 0;
    virtual bool SetFragment(void* fragment) = 0;
    virtual void* Fragment() const = 0;
    virtual bool SetParameter(const void* name, const void* value) = 0;
    virtual const void* Parameter(const void* name) const = 0;
    virtual bool Abort() = 0;
    virtual bool IsAborted() const = 0;
    virtual bool Update() = 0;
    virtual bool Reset() = 0;
    virtual bool Initialize() = 0;
    virtual void Shutdown() = 0;
};
} // namespace Graphics
} // namespace Vyx
