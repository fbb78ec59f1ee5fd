#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{

// One port of a base shader fragment: name, device parameter type and the
// default value of an input (up to four floats).
struct ShaderPort
{
    const char16_t* name;
    int type;
    float value[4];
};

// The program stage a shader fragment's GLSL runs in.
enum EShaderStage : int
{
    eFragmentStage = 0,
    eVertexStage = 1,
};

// A base shader fragment as the fragment compiler knows it: its ports, in
// order, the GLSL body of its function, which reads the inputs and writes
// the outputs by their port names, and the stage it runs in. The fragment
// stage gives every body the surface it shades: vyxNormal (unit, world
// space), vyxWorldPosition and the uniform ViewPosition; lights are
// VyxLight records (direction towards the light, colour). The vertex stage
// gives the vertex: vyxPosition and vyxObjectNormal (object space).
struct ShaderTranslation
{
    const char16_t* name;
    const char16_t* description;
    std::vector<ShaderPort> inputs;
    std::vector<ShaderPort> outputs;
    const char* body;
    EShaderStage stage = eFragmentStage;
};

// The translation of a base shader fragment by its internal name; null for
// any other name.
VYX_DEVICES_API const ShaderTranslation* FindShaderTranslation(Vyx::Objects::UString* name);

// Registers the base shader fragments with the class factory: the shading
// ones ("irradiance", "shaderGeom", "distantLight", "blinn", "cook",
// "ashikhminIso", "ashikhminIsoSpecOnly"), those of the other roles of a
// fragment effect ("inflate" and "offsetPosition" for the vertex role,
// "flatNormal" and "bentNormal" for the normal role, "facingRatio" and
// "constantColor" for the value roles), and the shader graphs over them
// ("blinnDistantLight", "ashikhminIsoDistantLight",
// "ashikhminIsoSpecOnlyDistantLight", "cook2LightTest", keyword
// "fullShader"). A name already registered is left as it is.
VYX_DEVICES_API void CreateBaseShaderFragments();

} // namespace Vyx::Devices
