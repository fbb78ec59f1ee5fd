// Effect files of the OpenGL-core device (".vyxfx").
//
// An effect file is GLSL (version 450 core) cut into blocks by directive lines. A
// directive is a line whose first non-blank character is '@'; every other line
// belongs to the block opened by the last directive. Lines before the first
// directive, and lines starting with "//" outside a block, are ignored. The
// text is UTF-8; a byte-order mark at its start is skipped.
//
//   @effect <name>                      optional; the effect's name (else the cache's)
//   @parameter <type> <name> [values]   a parameter the instances carry, with defaults;
//                                       types: bool int uint float float2 float3 float4
//                                       int3 int4 matrix texture sampler buffer (a storage
//                                       buffer, bound to the GLSL buffer block of
//                                       the parameter's name)
//   @parameter <type> <name>=<uniform> [values]
//                                       the same, bound to a uniform of another name
//                                       (for parameter names GLSL reserves, "input")
//   @common                             GLSL placed before the text of every stage
//   @technique <name>                   opens a technique
//   @pass <name>                        opens a pass of the current technique
//   @vertex | @geometry | @fragment     the stage text of the current pass follows
//   @compute                            the pass is a compute pass: this stage alone
//
// Each pass needs a vertex and a fragment stage, or a compute stage and no
// other (its work-group size is the stage's own "layout(local_size_...) in;"). The compiler prepends
// "#version 450 core", one "#define" per macro and VYX_VERTEX_STAGE /
// VYX_GEOMETRY_STAGE / VYX_FRAGMENT_STAGE / VYX_COMPUTE_STAGE, then the common block and the stage,
// with #line directives so that compiler messages name lines of the file.
// Uniforms named after the device's semantics (WorldViewProjection, World, View,
// Projection, ViewProjection, ViewPosition, DrawOrderZ, DepthPriority, LineWeight,
// ViewportSize, ExtraColorAndAlpha, AlphaTestFunction, AlphaTestReference, and
// ClippingPlanes[8] with ClippingPlaneCount, for which the effect
// writes gl_ClipDistance[0..7]) are filled by the device at every draw; declared
// parameters come from the instance (texture parameters bind sampler2D uniforms).
// Vertex inputs by location: 0 POSITION, 1 NORMAL, 2 COLOR, 3 TANGENT, 4 BITANGENT,
// 5 the draw-order channel, 6 + k TEXCOORDk (per-instance fields too), 14 COLOR1.

#include "platform/devices/effects/EffectFile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace Vyx::Devices
{

namespace
{

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> Words(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

bool KnownParameterType(const std::string& t)
{
    static const char* const kTypes[] = {"bool",   "int",    "uint",   "float",   "float2",
                                         "float3", "float4", "matrix", "texture", "sampler", "buffer", "int3", "int4"};
    for (const char* k : kTypes)
        if (t == k)
            return true;
    return false;
}

// A GLSL identifier: a letter or '_', then letters, digits or '_'.
bool IsIdentifier(const std::string& s)
{
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

std::string LineError(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

} // namespace

bool EffectFile::Parse(const std::string& text, std::string& error)
{
    name.clear();
    common = EffectFileStage();
    parameters.clear();
    techniques.clear();

    EffectFileStage* block = nullptr;
    // A UTF-8 byte-order mark in front of the text, as some editors write
    // one, is not part of the effect.
    std::string_view body(text);
    if (body.starts_with(kUtf8ByteOrderMark))
        body.remove_prefix(kUtf8ByteOrderMark.size());
    std::istringstream in{std::string(body)};
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw))
    {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::string line = Trim(raw);
        if (line.empty() || line[0] != '@')
        {
            if (block)
                block->text += raw + "\n";
            else if (!line.empty() && line.rfind("//", 0) != 0)
            {
                error = LineError(lineNo, "text outside any block: '" + line + "'");
                return false;
            }
            continue;
        }
        std::vector<std::string> w = Words(line.substr(1));
        const std::string directive = w.empty() ? std::string() : w[0];
        auto openStage = [&](EffectFileStage& stage)
        {
            stage.present = true;
            stage.text.clear();
            stage.line = lineNo + 1;
            block = &stage;
        };
        if (directive == "effect")
        {
            if (w.size() != 2)
            {
                error = LineError(lineNo, "@effect needs one name");
                return false;
            }
            name = w[1];
            block = nullptr;
        }
        else if (directive == "parameter")
        {
            if (w.size() < 3)
            {
                error = LineError(lineNo, "@parameter needs a type and a name");
                return false;
            }
            if (!KnownParameterType(w[1]))
            {
                error = LineError(lineNo, "unknown parameter type '" + w[1] + "'");
                return false;
            }
            EffectFileParameter p;
            p.type = w[1];
            p.name = w[2];
            p.line = lineNo;
            if (const size_t equals = w[2].find('='); equals != std::string::npos)
            {
                p.name = w[2].substr(0, equals);
                p.uniform = w[2].substr(equals + 1);
                if (p.name.empty() || !IsIdentifier(p.uniform))
                {
                    error = LineError(lineNo, "bad uniform binding '" + w[2] + "'");
                    return false;
                }
            }
            for (size_t i = 3; i < w.size(); ++i)
            {
                char* end = nullptr;
                float v = std::strtof(w[i].c_str(), &end);
                // An int or uint default must be a number of its type: it is
                // stored as one, never cast from a float it cannot hold.
                const bool whole = p.type == "int" || p.type == "uint" || p.type == "int3" || p.type == "int4";
                const bool fits = !whole || (std::isfinite(v) && v == std::trunc(v) &&
                                             (p.type != "uint" ? v >= -2147483648.0f && v < 2147483648.0f
                                                              : v >= 0.0f && v < 4294967296.0f));
                if (end == w[i].c_str() || *end != '\0' || !fits)
                {
                    error =
                        LineError(lineNo, "bad default value '" + w[i] + "' of parameter '" + p.name + "'");
                    return false;
                }
                p.defaults.push_back(v);
            }
            parameters.push_back(p);
            block = nullptr;
        }
        else if (directive == "common")
        {
            openStage(common);
        }
        else if (directive == "technique")
        {
            if (w.size() != 2)
            {
                error = LineError(lineNo, "@technique needs one name");
                return false;
            }
            techniques.push_back(EffectFileTechnique{w[1], {}});
            block = nullptr;
        }
        else if (directive == "pass")
        {
            if (techniques.empty())
            {
                error = LineError(lineNo, "@pass outside a technique");
                return false;
            }
            if (w.size() != 2)
            {
                error = LineError(lineNo, "@pass needs one name");
                return false;
            }
            techniques.back().passes.push_back(EffectFilePass{w[1], {}, {}, {}, {}});
            block = nullptr;
        }
        else if (directive == "vertex" || directive == "geometry" || directive == "fragment" ||
                 directive == "compute")
        {
            if (techniques.empty() || techniques.back().passes.empty())
            {
                error = LineError(lineNo, "@" + directive + " outside a pass");
                return false;
            }
            EffectFilePass& pass = techniques.back().passes.back();
            EffectFileStage& stage = directive == "vertex"     ? pass.vertex
                                     : directive == "geometry" ? pass.geometry
                                     : directive == "compute"  ? pass.compute
                                                               : pass.fragment;
            if (stage.present)
            {
                error = LineError(lineNo, "pass '" + pass.name + "' has two " + directive + " stages");
                return false;
            }
            openStage(stage);
        }
        else
        {
            error = LineError(lineNo, "unknown directive '@" + directive + "'");
            return false;
        }
    }
    if (techniques.empty())
    {
        error = "the effect has no technique";
        return false;
    }
    for (const EffectFileTechnique& t : techniques)
    {
        if (t.passes.empty())
        {
            error = "technique '" + t.name + "' has no pass";
            return false;
        }
        for (const EffectFilePass& p : t.passes)
        {
            if (p.compute.present)
            {
                if (p.vertex.present || p.geometry.present || p.fragment.present)
                {
                    error = "pass '" + p.name + "' of technique '" + t.name +
                            "' has a compute stage beside other stages";
                    return false;
                }
                continue;
            }
            if (!p.vertex.present || !p.fragment.present)
            {
                error =
                    "pass '" + p.name + "' of technique '" + t.name + "' needs a vertex and a fragment stage";
                return false;
            }
        }
    }
    return true;
}

const EffectFileTechnique* EffectFile::Technique(const std::string& techniqueName) const
{
    if (techniqueName.empty())
        return techniques.empty() ? nullptr : &techniques.front();
    for (const EffectFileTechnique& t : techniques)
        if (t.name == techniqueName)
            return &t;
    return nullptr;
}

std::string AssembleStageSource(const EffectFile& file, const EffectFileStage& stage, const char* stageDefine,
                                const std::vector<EffectMacroText>& macros)
{
    std::string src = "#version 450 core\n";
    for (const EffectMacroText& m : macros)
        src += "#define " + m.name + " " + (m.value.empty() ? std::string("1") : m.value) + "\n";
    src += std::string("#define ") + stageDefine + " 1\n";
    if (file.common.present)
    {
        src += "#line " + std::to_string(file.common.line) + "\n";
        src += file.common.text;
    }
    src += "#line " + std::to_string(stage.line) + "\n";
    src += stage.text;
    return src;
}

uint32_t DeclaredInputLocations(const std::string& text)
{
    uint32_t bits = 0;
    auto skipSpace = [&](size_t at)
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return at;
    };
    for (size_t at = text.find("layout"); at != std::string::npos; at = text.find("layout", at + 6))
    {
        // Only a whole word.
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
            continue;
        size_t i = skipSpace(at + 6);
        if (i >= text.size() || text[i] != '(')
            continue;
        const size_t close = text.find(')', i);
        if (close == std::string::npos)
            break;
        const std::string inside = text.substr(i + 1, close - i - 1);
        const size_t key = inside.find("location");
        if (key == std::string::npos)
            continue;
        size_t k = key + 8;
        while (k < inside.size() && std::isspace(static_cast<unsigned char>(inside[k])))
            ++k;
        if (k >= inside.size() || inside[k] != '=')
            continue;
        ++k;
        while (k < inside.size() && std::isspace(static_cast<unsigned char>(inside[k])))
            ++k;
        unsigned location = 0;
        bool digits = false;
        while (k < inside.size() && std::isdigit(static_cast<unsigned char>(inside[k])) && location < 1000)
        {
            location = location * 10 + unsigned(inside[k] - '0');
            digits = true;
            ++k;
        }
        // "in" as a whole word after the layout.
        const size_t after = skipSpace(close + 1);
        const bool input = text.compare(after, 2, "in") == 0 &&
                           (after + 2 >= text.size() ||
                            !(std::isalnum(static_cast<unsigned char>(text[after + 2])) || text[after + 2] == '_'));
        if (digits && input && location < 32)
            bits |= 1u << location;
    }
    return bits;
}

} // namespace Vyx::Devices
