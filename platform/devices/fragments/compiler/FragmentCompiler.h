#pragma once

#include <string>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/effects/EffectFile.h"

namespace Vyx::Objects
{
class UString;
class UStringA;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class AFragment;
class AFragmentEffect;
class AParameter;
class ARenderEffect;
class AVirtualDevice;

// Translates shader fragments into the GLSL of one effect: the fragments
// behind each role's result, each a function of its own, called in the
// order the connections need, with every unconnected input a uniform of the
// effect's parameter of its name. The roles: the pixel role gives the
// colour; the vertex role the position a vertex is drawn at (object space,
// in the vertex stage); the normal role the normal the other roles shade
// with; the value roles (gloss, roughness, reflectance, rotation angle,
// anisotropy and their second-layer forms) give their value to the pixel
// fragments' inputs of their kind (gloss: "Shininess" and "Exponent",
// roughness: "Roughness", reflectance: "SpecularColor", ...), and a value
// no pixel fragment reads refuses the effect. There is no geometry stage.
// The fragments it translates are the base shader fragments (by internal
// name, see BaseShaderFragments.h); any other fragment, a fragment of
// another stage than its role's, a port that differs from the known one, a
// connection of two types, a cycle or a result of the wrong type is
// refused by name, and nothing of the effect text is kept.
class VYX_DEVICES_API FragmentCompiler
{
public:
    // Shader types of CompileShader.
    enum EShaderType : int
    {
        eVertexShader = 1,
        eGeometryShader = 2,
        ePixelShader = 3,
    };

    explicit FragmentCompiler(AVirtualDevice* device);
    FragmentCompiler(const FragmentCompiler&) = delete;
    FragmentCompiler& operator=(const FragmentCompiler&) = delete;
    virtual ~FragmentCompiler() = default;

    AVirtualDevice* VirtualDevice() const { return mDevice; }

    // Compiles the pixel shader behind an output into a fragment effect
    // named `name` (the output's fragment as the effect's pixel role); with
    // `addToCache` the effect joins the device's effect cache under that
    // name. Only pixel shaders compile this way (the other roles compile as
    // roles of an AFragmentEffect). False, reported through Sys::Error
    // with the fragment at fault, when it cannot be translated; the cache
    // then keeps what it held before and no effect is left.
    bool CompileShader(int shaderType, bool addToCache, Vyx::Objects::UStringA* name, AParameter* output);

    // The effect of a registered shader fragment or graph: the device's
    // cached effect of that name, else the fragment compiled and cached
    // under its name. Null (reported) when it cannot be translated, and
    // null without a report when the class factory holds no shader
    // fragment of that name.
    static ARenderEffect* AcquireFragmentEffect(AVirtualDevice* device, Vyx::Objects::UString* name);

    // The effect text of an effect's fragments, all its roles together.
    // False with a message naming the fragment at fault; the file is then
    // left as it was.
    static bool Translate(const AFragmentEffect& effect, EffectFile& file, std::string& error);
    // The same for the fragments behind one output, as the effect text of
    // an effect named `name`.
    static bool Translate(AParameter* output, const std::string& name, EffectFile& file, std::string& error);

    // True for a fragment the compiler has a translation of (a base shader
    // fragment, or a graph whose result comes from one).
    static bool IsShaderFragment(AFragment* fragment);
    // True when one of an effect's roles holds such a fragment.
    static bool HasShaderFragment(const AFragmentEffect& effect);

private:
    AVirtualDevice* mDevice;
};

} // namespace Vyx::Devices
