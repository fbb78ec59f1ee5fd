#include "platform/devices/fragments/compiler/FragmentCompiler.h"

#include <new>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/effects/FragmentEffect.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/compiler/BaseShaderFragments.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{

namespace
{
using Vyx::Objects::UString;

std::string Utf8(const char16_t* text)
{
    return Vyx::OS::Utf16ToUtf8(text ? text : u"");
}

std::string NameOf(const AFragment* f)
{
    UString* n = f ? (f->Name() ? f->Name() : f->InternalName()) : nullptr;
    return n ? Utf8(n->Text()) : std::string("(unnamed)");
}

// The GLSL type of a port type, and the effect-file type of a uniform of it
// (empty: the type has no uniform).
const char* GlslType(int type)
{
    switch (type)
    {
    case AParameter::eFloat:
        return "float";
    case AParameter::eFloat2:
        return "vec2";
    case AParameter::eFloat3:
        return "vec3";
    case AParameter::eFloat4:
        return "vec4";
    case AParameter::eLighting:
        return "VyxLight";
    default:
        return nullptr;
    }
}

const char* FileType(int type)
{
    switch (type)
    {
    case AParameter::eFloat:
        return "float";
    case AParameter::eFloat2:
        return "float2";
    case AParameter::eFloat3:
        return "float3";
    case AParameter::eFloat4:
        return "float4";
    default:
        return nullptr;
    }
}

std::string Identifier(const char16_t* name)
{
    std::string out;
    for (const char16_t* c = name; *c; ++c)
        out += (*c < 128 && (std::isalnum(static_cast<int>(*c)) || *c == u'_')) ? static_cast<char>(*c) : '_';
    return out;
}

const char* const kCommon = "uniform mat4 WorldViewProjection;\n"
                            "uniform mat4 World;\n"
                            "uniform vec3 ViewPosition;\n";

const char* const kVertex = "layout(location = 0) in vec3 POSITION;\n"
                            "layout(location = 1) in vec3 NORMAL;\n"
                            "out vec3 vNormal;\n"
                            "out vec3 vWorld;\n"
                            "void main()\n"
                            "{\n"
                            "    vec4 p = vec4(POSITION, 1.0);\n"
                            "    gl_Position = WorldViewProjection * p;\n"
                            "    vWorld = (World * p).xyz;\n"
                            "    vNormal = mat3(World) * NORMAL;\n"
                            "}\n";

const char* const kFragmentPrelude = "in vec3 vNormal;\n"
                                     "in vec3 vWorld;\n"
                                     "layout(location = 0) out vec4 FragColor;\n"
                                     "// A light as the shading fragments see it: the direction towards\n"
                                     "// the light and its colour.\n"
                                     "struct VyxLight\n"
                                     "{\n"
                                     "    vec3 direction;\n"
                                     "    vec3 color;\n"
                                     "};\n"
                                     "vec3 vyxNormal;\n"
                                     "vec3 vyxWorldPosition;\n";

// The fragments behind one output, put in the order their calls need.
class Translation
{
public:
    bool Add(AFragment* f)
    {
        for (const Node& n : mNodes)
            if (n.fragment == f)
                return true;
        for (AFragment* v : mVisiting)
            if (v == f)
                return Fail("The shader fragments behind \"" + NameOf(f) + "\" feed themselves.");
        const ShaderTranslation* t = FindShaderTranslation(f->InternalName() ? f->InternalName() : f->Name());
        if (!t || f->GetInterface(FragmentGraph::InterfaceID()))
            return Fail("The fragment compiler cannot translate the fragment \"" + NameOf(f) + "\".");
        if (f->InputCount() != static_cast<int>(t->inputs.size()) ||
            f->OutputCount() != static_cast<int>(t->outputs.size()))
            return Fail("The fragment \"" + NameOf(f) + "\" does not have the ports of the shader fragment \"" +
                        Utf8(t->name) + "\".");
        for (int k = 0; k < f->OutputCount(); ++k)
            if (!f->Output(k) || f->Output(k)->Type() != t->outputs[k].type)
                return Fail("The fragment \"" + NameOf(f) + "\" does not have the ports of the shader fragment \"" +
                            Utf8(t->name) + "\".");
        mVisiting.push_back(f);
        for (int k = 0; k < f->InputCount(); ++k)
        {
            AParameter* p = f->Input(k);
            if (!p || p->Type() != t->inputs[k].type)
                return Fail("The fragment \"" + NameOf(f) + "\" does not have the ports of the shader fragment \"" +
                            Utf8(t->name) + "\".");
            auto* in = static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID()));
            OutParameter* source = in ? in->Connection() : nullptr;
            if (!source)
                continue;
            if (!source->Parent())
                return Fail("The input \"" + Utf8(p->Name()->Text()) + "\" of \"" + NameOf(f) +
                            "\" is connected to an output of no fragment.");
            if (source->Type() != p->Type())
                return Fail("The input \"" + Utf8(p->Name()->Text()) + "\" of \"" + NameOf(f) +
                            "\" is connected to an output of another type.");
            if (!Add(source->Parent()))
                return false;
        }
        mVisiting.pop_back();
        mNodes.push_back({f, t});
        return true;
    }

    // The effect text: one function per kind of fragment, one call per
    // fragment, the result output as the pixel's colour.
    bool Write(AParameter* output, const std::string& name, EffectFile& file)
    {
        AFragment* last = mNodes.back().fragment;
        int resultIndex = -1;
        for (int k = 0; k < last->OutputCount(); ++k)
            if (last->Output(k) == output)
                resultIndex = k;
        const int type = output->Type();
        if (resultIndex < 0 || (type != AParameter::eFloat4 && type != AParameter::eFloat3))
            return Fail("The output \"" + Utf8(output->Name() ? output->Name()->Text() : u"") + "\" of \"" +
                        NameOf(last) + "\" gives no colour.");

        std::ostringstream functions, body, uniforms;
        std::set<const ShaderTranslation*> written;
        for (const Node& n : mNodes)
        {
            if (!written.insert(n.translation).second)
                continue;
            functions << "void vyx_" << Identifier(n.translation->name) << "(";
            bool first = true;
            for (const ShaderPort& p : n.translation->inputs)
            {
                functions << (first ? "" : ", ") << "in " << GlslType(p.type) << " " << Identifier(p.name);
                first = false;
            }
            for (const ShaderPort& p : n.translation->outputs)
            {
                functions << (first ? "" : ", ") << "out " << GlslType(p.type) << " " << Identifier(p.name);
                first = false;
            }
            functions << ")\n{\n" << n.translation->body << "}\n";
        }
        for (size_t i = 0; i < mNodes.size(); ++i)
        {
            const Node& n = mNodes[i];
            std::vector<std::string> args;
            for (int k = 0; k < n.fragment->InputCount(); ++k)
            {
                AParameter* p = n.fragment->Input(k);
                auto* in = static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID()));
                if (OutParameter* source = in ? in->Connection() : nullptr)
                {
                    args.push_back(Local(source));
                    continue;
                }
                if (p->Type() == AParameter::eLighting)
                {
                    // An unconnected light gives no light.
                    args.push_back("VyxLight(vec3(0.0, 0.0, 1.0), vec3(0.0))");
                    continue;
                }
                std::string uniform;
                if (!Uniform(p, uniform, file, uniforms))
                    return false;
                args.push_back(uniform);
            }
            for (int k = 0; k < n.fragment->OutputCount(); ++k)
            {
                AParameter* o = n.fragment->Output(k);
                body << "    " << GlslType(o->Type()) << " " << Local(o) << ";\n";
                args.push_back(Local(o));
            }
            body << "    vyx_" << Identifier(n.translation->name) << "(";
            for (size_t a = 0; a < args.size(); ++a)
                body << (a ? ", " : "") << args[a];
            body << ");\n";
        }
        const std::string result = Local(output);
        body << "    FragColor = " << (type == AParameter::eFloat4 ? result : "vec4(" + result + ", 1.0)")
             << ";\n";

        file.name = name;
        file.common.text = kCommon;
        file.common.present = true;
        EffectFileTechnique technique;
        technique.name = "Main";
        EffectFilePass pass;
        pass.name = "P0";
        pass.vertex.text = kVertex;
        pass.vertex.present = true;
        pass.fragment.text = std::string(kFragmentPrelude) + uniforms.str() + functions.str() +
                             "void main()\n{\n    vyxNormal = normalize(vNormal);\n"
                             "    vyxWorldPosition = vWorld;\n" +
                             body.str() + "}\n";
        pass.fragment.present = true;
        technique.passes.push_back(std::move(pass));
        file.techniques.push_back(std::move(technique));
        return true;
    }

    const std::string& Error() const { return mError; }

private:
    struct Node
    {
        AFragment* fragment;
        const ShaderTranslation* translation;
    };

    bool Fail(const std::string& message)
    {
        mError = message;
        return false;
    }

    std::string Local(const AParameter* output) const
    {
        for (size_t i = 0; i < mNodes.size(); ++i)
            for (int k = 0; k < mNodes[i].fragment->OutputCount(); ++k)
                if (mNodes[i].fragment->Output(k) == output)
                    return "f" + std::to_string(i) + "_" + Identifier(mNodes[i].translation->outputs[k].name);
        return "vyxMissing"; // not reached: every source was added before its reader
    }

    // The uniform of an unconnected input: one per input name (the effect
    // has one parameter per name), bound to the parameter of that name.
    bool Uniform(AParameter* input, std::string& uniform, EffectFile& file, std::ostringstream& declarations)
    {
        const std::string name = Utf8(input->Name() ? input->Name()->Text() : u"");
        for (const EffectFileParameter& p : file.parameters)
            if (p.name == name)
            {
                if (p.type != FileType(input->Type()))
                    return Fail("The inputs named \"" + name + "\" of the shader fragments differ in type.");
                uniform = p.uniform;
                return true;
            }
        const char* type = FileType(input->Type());
        if (!type || name.empty())
            return Fail("The input \"" + name + "\" has no uniform form.");
        EffectFileParameter p;
        p.type = type;
        p.name = name;
        p.uniform = "vyxIn" + std::to_string(file.parameters.size());
        declarations << "uniform " << GlslType(input->Type()) << " " << p.uniform << "; // " << name << "\n";
        uniform = p.uniform;
        file.parameters.push_back(std::move(p));
        return true;
    }

    std::vector<Node> mNodes;
    std::vector<AFragment*> mVisiting;
    std::string mError;
};

// The output a fragment in the pixel role shades with: a graph's result,
// else its first output.
AParameter* ResultOf(AFragment* f)
{
    if (auto* graph = static_cast<FragmentGraph*>(f->GetInterface(FragmentGraph::InterfaceID())))
        return graph->ResultOutput() ? graph->ResultOutput()
                                     : (graph->OutputCount() > 0 ? graph->Output(0) : nullptr);
    return f->OutputCount() > 0 ? f->Output(0) : nullptr;
}

// The fragment that stands for an output in an effect's role: the
// outermost graph whose result or output it is, else its own fragment.
AFragment* RoleOf(AParameter* output)
{
    auto* owned = static_cast<AFragmentParameter*>(output->GetInterface(AFragmentParameter::InterfaceID()));
    AFragment* f = owned ? owned->Parent() : nullptr;
    AFragment* role = f;
    for (FragmentGraph* g = f ? f->Parent() : nullptr; g; g = g->Parent())
        if (ResultOf(g) == output || g->Outputs().Contains(output))
            role = g;
    return role && ResultOf(role) == output ? role : nullptr;
}

bool Refuse(const std::string& message)
{
    Sys::Error(message.c_str(), "FragmentCompiler");
    return false;
}

// A fragment effect of the fragment in the pixel role, its programs made
// on the device; null (reported) when it cannot be.
Vyx::Objects::AutoPtr<AFragmentEffect> Build(AVirtualDevice* device, UString* name, AFragment* pixel)
{
    Vyx::Objects::AutoPtr<AFragmentEffect> effect = new (std::nothrow) AFragmentEffect(name, device);
    if (!effect || !effect->Initialize(pixel, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
    {
        Refuse("Out of memory while compiling the shader \"" + Utf8(name->Text()) + "\".");
        return nullptr;
    }
    if (!effect->IsCompiled())
    {
        Refuse("The shader \"" + Utf8(name->Text()) + "\" cannot be compiled: " + effect->CompileError());
        return nullptr;
    }
    std::string error;
    if (device && !device->PrepareEffect(*effect, error))
    {
        Refuse("The shader \"" + Utf8(name->Text()) + "\" cannot be compiled: " + error);
        return nullptr;
    }
    return effect;
}
} // namespace

FragmentCompiler::FragmentCompiler(AVirtualDevice* device) : mDevice(device) {}

bool FragmentCompiler::Translate(AParameter* output, const std::string& name, EffectFile& file, std::string& error)
{
    auto* owned = output ? static_cast<AFragmentParameter*>(output->GetInterface(AFragmentParameter::InterfaceID()))
                         : nullptr;
    if (!owned || !owned->Parent())
    {
        error = "The shader output belongs to no fragment.";
        return false;
    }
    Translation t;
    EffectFile made;
    try
    {
        if (!t.Add(owned->Parent()) || !t.Write(output, name, made))
        {
            error = t.Error();
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        error = "Out of memory while translating shader fragments.";
        return false;
    }
    file = std::move(made);
    return true;
}

bool FragmentCompiler::Translate(const AFragmentEffect& effect, EffectFile& file, std::string& error)
{
    for (int role = 0; role < AFragmentEffect::kShaderCount; ++role)
        if (role != AFragmentEffect::ePixel && effect.Shader(static_cast<AFragmentEffect::EShader>(role)))
        {
            error = "The fragment compiler translates the pixel role only: \"" +
                    NameOf(effect.Shader(static_cast<AFragmentEffect::EShader>(role))) +
                    "\" is given another role.";
            return false;
        }
    AFragment* pixel = effect.PixelShader();
    if (!pixel)
    {
        error = "The effect has no pixel fragment.";
        return false;
    }
    return Translate(ResultOf(pixel), effect.Name() ? Utf8(effect.Name()->Text()) : std::string(), file, error);
}

bool FragmentCompiler::IsShaderFragment(AFragment* fragment)
{
    AParameter* result = fragment ? ResultOf(fragment) : nullptr;
    auto* owned =
        result ? static_cast<AFragmentParameter*>(result->GetInterface(AFragmentParameter::InterfaceID())) : nullptr;
    AFragment* f = owned ? owned->Parent() : nullptr;
    return f && FindShaderTranslation(f->InternalName() ? f->InternalName() : f->Name());
}

bool FragmentCompiler::CompileShader(int shaderType, bool addToCache, Vyx::Objects::UStringA* name,
                                     AParameter* output)
{
    if (shaderType != ePixelShader)
        return Refuse("The fragment compiler compiles pixel shaders only (type " + std::to_string(shaderType) +
                      ").");
    if (!name || !name->Text() || !*name->Text())
        return Refuse("A shader needs a name to be compiled.");
    AFragment* role = output ? RoleOf(output) : nullptr;
    if (!role)
        return Refuse("The shader \"" + std::string(name->Text()) + "\" is compiled from an output of no fragment.");
    Vyx::Objects::AutoPtr<AFragmentEffect> effect = Build(mDevice, Vyx::Objects::Intern(name->Text()), role);
    if (!effect)
        return false;
    if (addToCache && mDevice && !mDevice->Caches().Effects().Add(effect.Get()))
        return Refuse("The shader \"" + std::string(name->Text()) + "\" could not join the effect cache.");
    return true;
}

ARenderEffect* FragmentCompiler::AcquireFragmentEffect(AVirtualDevice* device, UString* name)
{
    if (!device || !name)
        return nullptr;
    EffectCache& cache = device->Caches().Effects();
    if (ARenderEffect* held = cache.Find(name))
        return held;
    Vyx::Objects::IClone* made = Vyx::Objects::ObjModel::Factory()->Create(name);
    Vyx::Objects::AutoPtr<AFragment> fragment(dynamic_cast<AFragment*>(made));
    if (made && !fragment)
        delete made;
    if (!fragment || !IsShaderFragment(fragment.Get()))
        return nullptr;
    Vyx::Objects::AutoPtr<AFragmentEffect> effect = Build(device, name, fragment.Get());
    if (!effect || !cache.Add(effect.Get()))
        return nullptr;
    return effect.Get();
}

} // namespace Vyx::Devices
