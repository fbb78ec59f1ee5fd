#pragma once

#include "renderers/frames/AFrameRenderer.h"

namespace Vyx
{
namespace Devices
{
class AFragment;
}

namespace Graphics
{
class ScriptInterpreter;

// A frame renderer that runs one fragment (a script fragment, a fragment
// graph or a procedural fragment) through a script interpreter per frame.
class VYX_GRAPHICS_API FragmentRenderer : public AFrameRenderer,
                                          public Objects::NetObjectCountImpl<FragmentRenderer>
{
public:
    explicit FragmentRenderer(Devices::AVirtualDevice* device);
    // Keeps the interpreter pointer (which must outlive the renderer) and a
    // reference on the fragment.
    FragmentRenderer(Devices::AVirtualDevice* device, ScriptInterpreter* parser, Devices::AFragment* effect);
    FragmentRenderer(const FragmentRenderer& other);
    FragmentRenderer& operator=(const FragmentRenderer& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::IClone* Clone() override;
    // False at once, the device untouched, without interpreter or fragment;
    // otherwise the fragment's result, inside the frame bracket.
    bool RenderFrame() override;
    // "Target", "World" and "Camera" name the fragment's "final", "world" and
    // "camera"; the fragment's input of that name, else its output, else null.
    Devices::AParameter* GetParameter(Objects::UString* name) override;

    ScriptInterpreter* Parser() const { return mParser; }
    void Parser(ScriptInterpreter* parser) { mParser = parser; }
    Devices::AFragment* Effect() const { return mEffect.Get(); }
    void Effect(Devices::AFragment* effect) { mEffect = effect; }

protected:
    ~FragmentRenderer() override;

private:
    ScriptInterpreter* mParser = nullptr;
    Objects::AutoPtr<Devices::AFragment> mEffect;

    VYX_NET_OBJECT_COUNT(FragmentRenderer);
};
} // namespace Graphics
} // namespace Vyx
