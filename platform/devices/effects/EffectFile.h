#pragma once

#include <cstdint>

#include <string>
#include <vector>

namespace Vyx::Devices
{

// One declared effect parameter: its type text, name and default values as written,
// and the GLSL uniform it binds (empty: the uniform of the parameter's own name).
struct EffectFileParameter
{
    std::string type;
    std::string name;
    std::string uniform;
    std::vector<float> defaults;
    int line = 0;

    const std::string& UniformName() const { return uniform.empty() ? name : uniform; }
};

// GLSL text of one stage with the line of the file it starts on (for error messages).
struct EffectFileStage
{
    std::string text;
    int line = 0;
    bool present = false;
};

struct EffectFilePass
{
    std::string name;
    EffectFileStage vertex;
    EffectFileStage geometry;
    EffectFileStage fragment;
    // A compute pass has this stage alone; the device dispatches it.
    EffectFileStage compute;

    bool IsCompute() const { return compute.present; }
};

struct EffectFileTechnique
{
    std::string name;
    std::vector<EffectFilePass> passes;
};

// The parsed form of a ".vyxfx" effect text (the format is described in EffectFile.cpp).
struct EffectFile
{
    std::string name;
    EffectFileStage common;
    std::vector<EffectFileParameter> parameters;
    std::vector<EffectFileTechnique> techniques;

    // Parses text; on failure returns false and writes a message naming the line.
    bool Parse(const std::string& text, std::string& error);

    const EffectFileTechnique* Technique(const std::string& name) const;
};

// The vertex-input locations a stage text declares ("layout(location = N)
// in ..."), as a bit per location below 32.
uint32_t DeclaredInputLocations(const std::string& text);

// A narrow macro definition handed to the shader compiler as "#define name value".
struct EffectMacroText
{
    std::string name;
    std::string value;
};

// Assembles the GLSL source of one stage: version line, macros, common block, stage.
std::string AssembleStageSource(const EffectFile& file, const EffectFileStage& stage, const char* stageDefine,
                                const std::vector<EffectMacroText>& macros);

} // namespace Vyx::Devices
