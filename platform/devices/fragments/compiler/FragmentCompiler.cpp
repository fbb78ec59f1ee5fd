/*
 * Turns shader fragments that have a ShaderTranslation into the GLSL text of one effect, with one
 * technique, one pass and a vertex and fragment main. CompileShader and AcquireFragmentEffect both
 * go through Build, which makes an AFragmentEffect around a pixel fragment and has the device
 * prepare it. The two Translate overloads reduce their input to a list of role, fragment and
 * result output, and TranslateRoles runs that list through a Translation. There AddRole must run
 * for every role before Write, because it walks the connections backwards and stores the fragments
 * in call order, while Write looks up locals across all stored roles. The table behind Roles
 * decides the stage, result types and fed inputs of a role.
 */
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

// Null text gives an empty string, so callers can pass an optional name's text straight in.
std::string Utf8(const char16_t* text)
{
    return Vyx::OS::Utf16ToUtf8(text ? text : u"");
}

// For messages: the given name wins over the internal one here, while the translation lookup in
// Add prefers the internal name. The two can therefore differ for one fragment.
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

// A light has a GLSL type but no entry here. WriteCall replaces an unconnected light with a
// literal before Uniform would ask for its file type.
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

// Makes a port or fragment name usable inside GLSL: "Spec Color" becomes "Spec_Color". The test
// against 128 comes first so that isalnum is not handed a value outside the range it is defined
// for.
std::string Identifier(const char16_t* name)
{
    std::string out;
    for (const char16_t* c = name; *c; ++c)
        out += (*c < 128 && (std::isalnum(static_cast<int>(*c)) || *c == u'_')) ? static_cast<char>(*c) : '_';
    return out;
}

// Write puts this ahead of the input uniforms. The vertex main needs both matrices, and the
// signature of a function with a light port needs VyxLight declared before it.
const char* const kCommon = "uniform mat4 WorldViewProjection;\n"
                            "uniform mat4 World;\n"
                            "uniform vec3 ViewPosition;\n"
                            "// A light as the shading fragments see it: the direction towards\n"
                            "// the light and its colour.\n"
                            "struct VyxLight\n"
                            "{\n"
                            "    vec3 direction;\n"
                            "    vec3 color;\n"
                            "};\n";

// vyxPosition and vyxObjectNormal are globals so that a fragment body can read them without having
// them as ports; main must set them before the first call. The two out variables pair by name and
// type with the in variables of kFragmentPrelude, so change both together.
const char* const kVertexPrelude = "layout(location = 0) in vec3 POSITION;\n"
                                   "layout(location = 1) in vec3 NORMAL;\n"
                                   "out vec3 vNormal;\n"
                                   "out vec3 vWorld;\n"
                                   "vec3 vyxPosition;\n"
                                   "vec3 vyxObjectNormal;\n";

// As in the vertex prelude, main fills vyxNormal and vyxWorldPosition before any fragment function
// runs.
const char* const kFragmentPrelude = "in vec3 vNormal;\n"
                                     "in vec3 vWorld;\n"
                                     "layout(location = 0) out vec4 FragColor;\n"
                                     "vec3 vyxNormal;\n"
                                     "vec3 vyxWorldPosition;\n";

using EShader = AFragmentEffect::EShader;

// What each role of a fragment effect gives the program: the stage its
// fragments run in, the types its result may have and, for the value
// roles, the inputs of the pixel role's fragments it gives its value to
// (in place of their uniforms).
struct RoleRule
{
    EShader role;
    const char* name;
    EShaderStage stage;
    // A role that accepts a single type repeats it, so AddRole can test both entries without a
    // count.
    int types[2];
    // Empty for the pixel, vertex and normal roles, whose results Write places in the program
    // itself. A role with entries here must be read by some pixel input or Write fails.
    std::vector<const char16_t*> feeds;
};

// The table is built on the first call and never changes, so the RoleRule pointers kept by Role
// and RoleFragment stay valid.
const std::vector<RoleRule>& Roles()
{
    constexpr int kF = AParameter::eFloat, kF3 = AParameter::eFloat3, kF4 = AParameter::eFloat4;
    // The base shading fragments are isotropic and of one layer: the
    // second-layer and anisotropic roles feed inputs none of them has, so
    // an effect giving those roles is refused unless its pixel fragments
    // read them.
    static const std::vector<RoleRule> roles = {
        {AFragmentEffect::ePixel, "pixel", eFragmentStage, {kF4, kF3}, {}},
        {AFragmentEffect::eVertex, "vertex", eVertexStage, {kF3, kF3}, {}},
        {AFragmentEffect::eNormal, "normal", eFragmentStage, {kF3, kF3}, {}},
        {AFragmentEffect::eNormal2, "second normal", eFragmentStage, {kF3, kF3}, {u"Normal2"}},
        {AFragmentEffect::eGloss, "gloss", eFragmentStage, {kF, kF}, {u"Shininess", u"Exponent"}},
        {AFragmentEffect::eGloss2, "second gloss", eFragmentStage, {kF, kF}, {u"Shininess2", u"Exponent2"}},
        {AFragmentEffect::eRotationAngle, "rotation angle", eFragmentStage, {kF, kF}, {u"RotationAngle"}},
        {AFragmentEffect::eRotationAngle2,
         "second rotation angle",
         eFragmentStage,
         {kF, kF},
         {u"RotationAngle2"}},
        {AFragmentEffect::eReflectance, "reflectance", eFragmentStage, {kF3, kF}, {u"SpecularColor"}},
        {AFragmentEffect::eReflectance2,
         "second reflectance",
         eFragmentStage,
         {kF3, kF},
         {u"SpecularColor2"}},
        {AFragmentEffect::eRoughness, "roughness", eFragmentStage, {kF, kF}, {u"Roughness"}},
        {AFragmentEffect::eRoughness2, "second roughness", eFragmentStage, {kF, kF}, {u"Roughness2"}},
        {AFragmentEffect::eAnisotropy, "anisotropy", eFragmentStage, {kF, kF}, {u"Anisotropy"}},
        {AFragmentEffect::eAnisotropy2, "second anisotropy", eFragmentStage, {kF, kF}, {u"Anisotropy2"}},
    };
    return roles;
}

// Null means that the role has no place in the table; Translate reports that as an unsupported
// geometry stage.
const RoleRule* RuleOf(EShader role)
{
    for (const RoleRule& r : Roles())
        if (r.role == role)
            return &r;
    return nullptr;
}

// The shader fragments of an effect's roles, put in the order their calls
// need, and the effect text they make.
class Translation
{
public:
    // The fragments behind a role's result output.
    bool AddRole(const RoleRule& rule, AFragment* roleFragment, AFragment* owner, AParameter* output)
    {
        // The role goes in before its fragments because Add appends to the last role's nodes. A
        // failure leaves this half-filled role behind, so the Translation must not be written
        // afterwards.
        mRoles.push_back({&rule, roleFragment, output, {}, false});
        if (!Add(owner))
            return false;
        const Role& r = mRoles.back();
        // Add stores a fragment after everything it reads, so the last node is the owner itself.
        AFragment* last = r.nodes.back().fragment;
        bool owned = false;
        for (int k = 0; k < last->OutputCount(); ++k)
            owned = owned || last->Output(k) == output;
        // The whole chain is checked, not just the owner: the calls of all these fragments go into
        // one main, and a body can use only the globals its own stage declares.
        for (const Node& n : r.nodes)
            if (n.translation->stage != rule.stage)
                return Fail("The fragment \"" + NameOf(n.fragment) + "\" runs in the " +
                            StageName(n.translation->stage) + " stage and cannot serve the " + rule.name +
                            " role.");
        // A reflectance may be a float3 or a single float, for example, while a gloss given as a
        // float3 is refused here.
        const int type = output->Type();
        if (!owned || (type != rule.types[0] && type != rule.types[1]))
            return Fail("The output \"" + Utf8(output->Name() ? output->Name()->Text() : u"") + "\" of \"" +
                        NameOf(last) + "\" gives no " + ResultWord(rule) + " for the " + rule.name +
                        " role.");
        return true;
    }

    // The effect text: one function per kind of fragment and stage, one
    // call per fragment, each role's result where the program uses it.
    bool Write(const std::string& name, EffectFile& file)
    {
        // Text is collected in pieces because it is produced role by role, but GLSL needs the
        // functions ahead of main and the bodies in a fixed order.
        std::ostringstream uniforms, vertexFunctions, fragmentFunctions, vertexBody, normalBody, valueBody,
            pixelBody;
        // Two fragments of the same kind share one function definition and differ in their calls:
        // two distant lights give one function and two calls. A second definition with the same
        // signature would not compile.
        std::set<std::pair<const ShaderTranslation*, int>> written;
        // These starting values stand for roles that are not given: the vertex keeps its POSITION,
        // and an empty normal keeps the interpolated one.
        std::string position = "POSITION", normal, colour;
        int colourType = AParameter::eFloat4;
        // The value roles first: the pixel role's inputs read their results.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t index = 0; index < mRoles.size(); ++index)
            {
                Role& r = mRoles[index];
                const bool pixel = r.rule->role == AFragmentEffect::ePixel;
                // Pass 0 takes every role except the pixel one and pass 1 the pixel role alone,
                // whatever order they were added in.
                if (pixel != (pass == 1))
                    continue;
                // The normal role has a body of its own because vyxNormal must be replaced before
                // the value roles run. The second normal goes with the values, since it reaches
                // the shading through an input rather than through vyxNormal.
                std::ostringstream& body = r.rule->role == AFragmentEffect::eVertex   ? vertexBody
                                           : r.rule->role == AFragmentEffect::eNormal ? normalBody
                                           : pixel                                    ? pixelBody
                                                                                      : valueBody;
                std::ostringstream& functions =
                    r.rule->stage == eVertexStage ? vertexFunctions : fragmentFunctions;
                for (const Node& n : r.nodes)
                    if (written.insert({n.translation, r.rule->stage}).second)
                        WriteFunction(*n.translation, functions);
                // Nodes are stored with sources first, so writing them in order computes a local
                // before a later call reads it.
                for (const Node& n : r.nodes)
                    if (!WriteCall(index, n, pixel, body, file, uniforms))
                        return false;
                const std::string result = Local(r.output, index);
                if (r.rule->role == AFragmentEffect::eVertex)
                    position = result;
                else if (r.rule->role == AFragmentEffect::eNormal)
                    normal = result;
                else if (pixel)
                {
                    colour = result;
                    colourType = r.output->Type();
                }
            }
        // This has to wait for the pixel pass, which is what sets read. A roughness given to a
        // pixel fragment whose Roughness input is missing or already connected ends here with an
        // error instead of being dropped silently.
        for (const Role& r : mRoles)
            if (!r.rule->feeds.empty() && !r.read)
                return Fail("The fragment \"" + NameOf(r.fragment) + "\" is given the " + r.rule->name +
                            " role, which no fragment of the pixel role reads.");

        file.name = name;
        file.common.text = std::string(kCommon) + uniforms.str();
        file.common.present = true;
        EffectFileTechnique technique;
        technique.name = "Main";
        EffectFilePass pass;
        pass.name = "P0";
        // The vertex body runs between setting the globals and building p, so a vertex role moves
        // both gl_Position and vWorld. vNormal is taken from NORMAL whatever that role does.
        pass.vertex.text = std::string(kVertexPrelude) + vertexFunctions.str() +
                           "void main()\n{\n    vyxPosition = POSITION;\n    vyxObjectNormal = NORMAL;\n" +
                           vertexBody.str() + "    vec4 p = vec4(" + position +
                           ", 1.0);\n"
                           "    gl_Position = WorldViewProjection * p;\n"
                           "    vWorld = (World * p).xyz;\n"
                           "    vNormal = mat3(World) * NORMAL;\n}\n";
        pass.vertex.present = true;
        std::string shadedNormal = normalBody.str();
        // Assigned after the normal body, so the normal role's own fragments still see the
        // interpolated normal, while the value and pixel bodies that follow see the new one.
        if (!normal.empty())
            shadedNormal += "    vyxNormal = normalize(" + normal + ");\n";
        // The order is normal, values, pixel, since each part may use what the one before it made.
        // Interpolation across a triangle can shorten vNormal, hence the normalize. A float3
        // colour c is written as vec4(c, 1.0) to fill FragColor; a float4 passes through with its
        // own alpha.
        pass.fragment.text = std::string(kFragmentPrelude) + fragmentFunctions.str() +
                             "void main()\n{\n    vyxNormal = normalize(vNormal);\n"
                             "    vyxWorldPosition = vWorld;\n" +
                             shadedNormal + valueBody.str() + pixelBody.str() + "    FragColor = " +
                             (colourType == AParameter::eFloat4 ? colour : "vec4(" + colour + ", 1.0)") +
                             ";\n}\n";
        pass.fragment.present = true;
        technique.passes.push_back(std::move(pass));
        file.techniques.push_back(std::move(technique));
        return true;
    }

    const std::string& Error() const { return mError; }

private:
    // One call to be written. The fragment is borrowed, and the translation has been checked
    // against its ports by Add.
    struct Node
    {
        AFragment* fragment;
        const ShaderTranslation* translation;
    };
    // The position of a Role in mRoles is the index that WriteCall, Local and LocalIn take as
    // their role argument.
    struct Role
    {
        const RoleRule* rule;
        // The fragment named in messages; it can be a graph, in which case the owner of the output
        // is a fragment inside it.
        AFragment* fragment;
        AParameter* output;
        // In call order, each fragment once, with the owner of the output last.
        std::vector<Node> nodes;
        // Set by ValueRoleFor once a pixel input takes this role's result.
        bool read;
    };

    static const char* StageName(EShaderStage stage) { return stage == eVertexStage ? "vertex" : "fragment"; }
    static std::string ResultWord(const RoleRule& rule)
    {
        switch (rule.role)
        {
        case AFragmentEffect::ePixel:
            return "colour";
        case AFragmentEffect::eVertex:
            return "position";
        case AFragmentEffect::eNormal:
        case AFragmentEffect::eNormal2:
            return "normal";
        default:
            return "value";
        }
    }

    // Adds a fragment after the fragments its inputs are connected to, by depth-first recursion.
    // If C reads A and B, and B reads A, the nodes become A, B, C: the second way to A finds it
    // already stored. The checks made here are what lets WriteCall index ports and pass arguments
    // by position.
    bool Add(AFragment* f)
    {
        std::vector<Node>& nodes = mRoles.back().nodes;
        // Looks at the current role alone, so a fragment shared by two roles is stored, and later
        // computed, in both.
        for (const Node& n : nodes)
            if (n.fragment == f)
                return true;
        // mVisiting is the path from the role's owner down to here. Meeting a fragment on it again
        // means a loop, which has no valid call order and would recurse without end. A fragment
        // reached twice without a loop has already returned above.
        for (AFragment* v : mVisiting)
            if (v == f)
                return Fail("The shader fragments behind \"" + NameOf(f) + "\" feed themselves.");
        const ShaderTranslation* t = FindShaderTranslation(f->InternalName() ? f->InternalName() : f->Name());
        // A graph is refused even if its name matches, as it would have to be called like a single
        // function. The fragments inside one are reached through their own connections.
        if (!t || f->GetInterface(FragmentGraph::InterfaceID()))
            return Fail("The fragment compiler cannot translate the fragment \"" + NameOf(f) + "\".");
        const std::string ports = "The fragment \"" + NameOf(f) +
                                  "\" does not have the ports of the shader fragment \"" + Utf8(t->name) +
                                  "\".";
        // The counts must agree before the loops below index the translation's ports with the
        // fragment's.
        if (f->InputCount() != static_cast<int>(t->inputs.size()) ||
            f->OutputCount() != static_cast<int>(t->outputs.size()))
            return Fail(ports);
        for (int k = 0; k < f->OutputCount(); ++k)
            if (!f->Output(k) || f->Output(k)->Type() != t->outputs[k].type)
                return Fail(ports);
        // Pushed before the inputs are followed, so that a connection leading back here is
        // noticed.
        mVisiting.push_back(f);
        for (int k = 0; k < f->InputCount(); ++k)
        {
            AParameter* p = f->Input(k);
            if (!p || p->Type() != t->inputs[k].type)
                return Fail(ports);
            auto* in = static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID()));
            OutParameter* source = in ? in->Connection() : nullptr;
            // Nothing to follow. WriteCall later fills this input from a value role, a uniform or,
            // for a light, a literal.
            if (!source)
                continue;
            if (!source->Parent())
                return Fail("The input \"" + Utf8(p->Name()->Text()) + "\" of \"" + NameOf(f) +
                            "\" is connected to an output of no fragment.");
            // The source's local is passed directly as the argument, with no conversion written,
            // so the types have to be equal.
            if (source->Type() != p->Type())
                return Fail("The input \"" + Utf8(p->Name()->Text()) + "\" of \"" + NameOf(f) +
                            "\" is connected to an output of another type.");
            if (!Add(source->Parent()))
                return false;
        }
        // Reached on success alone. After a failure the path stays as it was, which does no harm
        // because the translation is given up.
        mVisiting.pop_back();
        nodes.push_back({f, t});
        return true;
    }

    // Inputs come first and then outputs, both in port order; WriteCall builds its arguments in
    // the same order. The parameters carry the translation's port names because the body refers to
    // them.
    static void WriteFunction(const ShaderTranslation& t, std::ostringstream& functions)
    {
        functions << "void vyx_" << Identifier(t.name) << "(";
        // Shared by both loops, so a comma separates the last input from the first output, and a
        // fragment without inputs gets no leading comma.
        bool first = true;
        for (const ShaderPort& p : t.inputs)
        {
            functions << (first ? "" : ", ") << "in " << GlslType(p.type) << " " << Identifier(p.name);
            first = false;
        }
        for (const ShaderPort& p : t.outputs)
        {
            functions << (first ? "" : ", ") << "out " << GlslType(p.type) << " " << Identifier(p.name);
            first = false;
        }
        functions << ")\n{\n" << t.body << "}\n";
    }

    // Fills each input from the first source that applies: its connection, the no-light literal, a
    // value role (pixel role only) or a uniform. Appends the local declarations and the call to
    // body, and fails only when an input can have no uniform.
    bool WriteCall(size_t role, const Node& n, bool pixel, std::ostringstream& body, EffectFile& file,
                   std::ostringstream& uniforms)
    {
        std::vector<std::string> args;
        for (int k = 0; k < n.fragment->InputCount(); ++k)
        {
            AParameter* p = n.fragment->Input(k);
            auto* in = static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID()));
            if (OutParameter* source = in ? in->Connection() : nullptr)
            {
                args.push_back(Local(source, role));
                continue;
            }
            if (p->Type() == AParameter::eLighting)
            {
                // An unconnected light gives no light.
                args.push_back("VyxLight(vec3(0.0, 0.0, 1.0), vec3(0.0))");
                continue;
            }
            std::string value;
            // Limited to the pixel role: an unconnected Exponent on a fragment of another role
            // keeps its uniform, so a value role cannot end up feeding itself or another value
            // role.
            if (pixel && ValueRoleFor(p, value))
            {
                args.push_back(value);
                continue;
            }
            if (!Uniform(p, value, file, uniforms))
                return false;
            args.push_back(value);
        }
        // Outputs are declared as locals ahead of the call, since GLSL needs a variable to receive
        // an out argument.
        for (int k = 0; k < n.fragment->OutputCount(); ++k)
        {
            AParameter* o = n.fragment->Output(k);
            body << "    " << GlslType(o->Type()) << " " << Local(o, role) << ";\n";
            args.push_back(Local(o, role));
        }
        body << "    vyx_" << Identifier(n.translation->name) << "(";
        for (size_t a = 0; a < args.size(); ++a)
            body << (a ? ", " : "") << args[a];
        body << ");\n";
        return true;
    }

    // The result of the value role that gives an unconnected pixel input its
    // value, as that input's type (a single value fills a colour).
    bool ValueRoleFor(AParameter* input, std::string& value)
    {
        // Names are compared as pointers, which works because interning gives equal texts the same
        // UString. An input whose name was not interned would not match.
        const Vyx::Objects::UString* name = input->Name();
        for (size_t index = 0; index < mRoles.size(); ++index)
            for (const char16_t* feed : mRoles[index].rule->feeds)
                if (name && Vyx::Objects::Intern(feed) == name)
                {
                    Role& r = mRoles[index];
                    const int from = r.output->Type(), to = input->Type();
                    if (from == to)
                        value = Local(r.output, index);
                    else if (from == AParameter::eFloat && to == AParameter::eFloat3)
                        value = "vec3(" + Local(r.output, index) + ")";
                    else
                        continue;
                    // One role may serve several inputs; gloss, for instance, feeds both Shininess
                    // and Exponent.
                    r.read = true;
                    return true;
                }
        return false;
    }

    // Returns false so that a caller can record the message and leave in one statement.
    bool Fail(const std::string& message)
    {
        mError = message;
        return false;
    }

    // The local of an output, as computed for a role (a fragment given to
    // two roles is computed in each).
    std::string Local(const AParameter* output, size_t role) const
    {
        // The role's own copy comes first: a fragment may also be stored for another role, and a
        // local of the vertex main is not visible in the fragment main.
        std::string found = LocalIn(output, role);
        for (size_t r = 0; r < mRoles.size() && found.empty(); ++r)
            found = LocalIn(output, r);
        return found.empty() ? "vyxMissing" : found; // not reached: every source was added before its reader
    }
    // Builds a name from the role's enum value, the node's index and the port: role value 4, third
    // node, port Value gives "r4f2_Value". The role part keeps apart locals of roles written into
    // the same main, and the node part keeps apart two fragments of one kind. Empty when the role
    // does not hold the output.
    std::string LocalIn(const AParameter* output, size_t r) const
    {
        const std::vector<Node>& nodes = mRoles[r].nodes;
        for (size_t i = 0; i < nodes.size(); ++i)
            for (int k = 0; k < nodes[i].fragment->OutputCount(); ++k)
                if (nodes[i].fragment->Output(k) == output)
                    return "r" + std::to_string(mRoles[r].rule->role) + "f" + std::to_string(i) + "_" +
                           Identifier(nodes[i].translation->outputs[k].name);
        return std::string();
    }

    // The uniform of an unconnected input: one per input name (the effect
    // has one parameter per name), bound to the parameter of that name.
    bool Uniform(AParameter* input, std::string& uniform, EffectFile& file, std::ostringstream& declarations)
    {
        const std::string name = Utf8(input->Name() ? input->Name()->Text() : u"");
        for (const EffectFileParameter& p : file.parameters)
            if (p.name == name)
            {
                // Sharing by name needs one type. Two unconnected float3 inputs called
                // SpecularColor use the same uniform, while a float input of that name is an
                // error.
                if (p.type != FileType(input->Type()))
                    return Fail("The inputs named \"" + name + "\" of the shader fragments differ in type.");
                uniform = p.uniform;
                return true;
            }
        const char* type = FileType(input->Type());
        // The effect's parameter is bound by name, so an input without one could not be set.
        if (!type || name.empty())
            return Fail("The input \"" + name + "\" has no uniform form.");
        EffectFileParameter p;
        p.type = type;
        p.name = name;
        // Numbered by the parameters already present: vyxIn0, then vyxIn1. The count is read
        // before the push below, and entries are never removed, so the numbers do not repeat. The
        // input's own name is used only as the binding name and in the trailing comment.
        p.uniform = "vyxIn" + std::to_string(file.parameters.size());
        declarations << "uniform " << GlslType(input->Type()) << " " << p.uniform << "; // " << name << "\n";
        uniform = p.uniform;
        file.parameters.push_back(std::move(p));
        return true;
    }

    std::vector<Role> mRoles;
    // The fragments whose inputs Add is following at the moment, outermost first.
    std::vector<AFragment*> mVisiting;
    // The message of the failure that stopped AddRole or Write.
    std::string mError;
};

// The output a fragment in the pixel role shades with: a graph's result,
// else its first output.
AParameter* ResultOf(AFragment* f)
{
    if (auto* graph = static_cast<FragmentGraph*>(f->GetInterface(FragmentGraph::InterfaceID())))
        return graph->ResultOutput() ? graph->ResultOutput()
                                     : (graph->OutputCount() > 0 ? graph->Output(0) : nullptr);
    // Null for a fragment without outputs; callers have to allow for that.
    return f->OutputCount() > 0 ? f->Output(0) : nullptr;
}

// The fragment that stands for an output in an effect's role: the
// outermost graph whose result or output it is, else its own fragment.
AFragment* RoleOf(AParameter* output)
{
    auto* owned = static_cast<AFragmentParameter*>(output->GetInterface(AFragmentParameter::InterfaceID()));
    AFragment* f = owned ? owned->Parent() : nullptr;
    AFragment* role = f;
    // The walk goes on past a graph that does not expose the output, so an outer one further up
    // can still be chosen.
    for (FragmentGraph* g = f ? f->Parent() : nullptr; g; g = g->Parent())
        if (ResultOf(g) == output || g->Outputs().Contains(output))
            role = g;
    // An effect shades with its fragment's result, so an output that is not the result of the
    // chosen fragment is turned down. The second output of a lone fragment gives null, for
    // example, because ResultOf picks the first.
    return role && ResultOf(role) == output ? role : nullptr;
}

// Reports the message and returns false, so a failing function can end with it.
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
    // The pixel role alone is given; all the others are null. A failed allocation and a failed
    // Initialize get the same message.
    if (!effect || !effect->Initialize(pixel, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
    {
        Refuse("Out of memory while compiling the shader \"" + Utf8(name->Text()) + "\".");
        return nullptr;
    }
    if (!effect->IsCompiled())
    {
        // Initialize reported an effect of shader fragments already.
        if (!FragmentCompiler::HasShaderFragment(*effect))
            Refuse("The shader \"" + Utf8(name->Text()) + "\" cannot be compiled: " + effect->CompileError());
        return nullptr;
    }
    std::string error;
    // Without a device the effect is returned as it stands, with no programs made.
    if (device && !device->PrepareEffect(*effect, error))
    {
        Refuse("The shader \"" + Utf8(name->Text()) + "\" cannot be compiled: " + error);
        return nullptr;
    }
    return effect;
}
} // namespace

// The device may be null: Build then skips PrepareEffect and CompileShader leaves the cache alone.
FragmentCompiler::FragmentCompiler(AVirtualDevice* device) : mDevice(device) {}

namespace
{
// The fragment that owns an output.
AFragment* OwnerOf(AParameter* output)
{
    // Null for a null output and for a parameter that is not a fragment's, so callers need just
    // one test.
    auto* owned =
        output ? static_cast<AFragmentParameter*>(output->GetInterface(AFragmentParameter::InterfaceID()))
               : nullptr;
    return owned ? owned->Parent() : nullptr;
}

// The effect text of the roles' fragments; the file is left as it was
// unless the whole of it translates.
struct RoleFragment
{
    const RoleRule* rule;
    // The fragment as given to the role, used for messages; the output can belong to a fragment
    // nested inside it.
    AFragment* fragment;
    AParameter* output;
};

bool TranslateRoles(const std::vector<RoleFragment>& roles, const std::string& name, EffectFile& file,
                    std::string& error)
{
    Translation t;
    // Filled on the side, since Write adds parameters to it before it can still fail. Moving it
    // into file at the end keeps the caller's file untouched on an error.
    EffectFile made;
    try
    {
        for (const auto& [rule, fragment, output] : roles)
        {
            AFragment* owner = OwnerOf(output);
            // Also the way out for a role fragment that has no output at all, for which ResultOf
            // gave null.
            if (!owner)
            {
                error = "The fragment \"" + NameOf(fragment) + "\" of the " + rule->name +
                        " role has no shader output.";
                return false;
            }
            if (!t.AddRole(*rule, fragment, owner, output))
            {
                error = t.Error();
                return false;
            }
        }
        if (!t.Write(name, made))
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
} // namespace

bool FragmentCompiler::Translate(AParameter* output, const std::string& name, EffectFile& file,
                                 std::string& error)
{
    // The output's direct owner is used, not an enclosing graph, as Add cannot translate a graph.
    AFragment* owner = OwnerOf(output);
    if (!owner)
    {
        error = "The shader output belongs to no fragment.";
        return false;
    }
    return TranslateRoles({{RuleOf(AFragmentEffect::ePixel), owner, output}}, name, file, error);
}

bool FragmentCompiler::Translate(const AFragmentEffect& effect, EffectFile& file, std::string& error)
{
    AFragment* pixel = effect.PixelShader();
    // Tested first because Write takes the final colour from the pixel role and would otherwise
    // have none to assign to FragColor.
    if (!pixel)
    {
        error = "The effect has no pixel fragment.";
        return false;
    }
    std::vector<RoleFragment> roles;
    for (int role = 0; role < AFragmentEffect::kShaderCount; ++role)
    {
        AFragment* f = effect.Shader(static_cast<EShader>(role));
        if (!f)
            continue;
        const RoleRule* rule = RuleOf(static_cast<EShader>(role));
        if (!rule)
        {
            // A geometry stage would change the primitives every role
            // draws; none of the base fragments makes one.
            error = "The fragment compiler makes no geometry stage: \"" + NameOf(f) +
                    "\" is given the geometry role.";
            return false;
        }
        // The result may be null here; TranslateRoles reports it under the role's name.
        roles.push_back({rule, f, ResultOf(f)});
    }
    return TranslateRoles(roles, effect.Name() ? Utf8(effect.Name()->Text()) : std::string(), file, error);
}

// For a graph this looks at the fragment that owns its result. The fragments feeding that one are
// not examined, so true does not promise that Translate will succeed.
bool FragmentCompiler::IsShaderFragment(AFragment* fragment)
{
    AParameter* result = fragment ? ResultOf(fragment) : nullptr;
    auto* owned =
        result ? static_cast<AFragmentParameter*>(result->GetInterface(AFragmentParameter::InterfaceID()))
               : nullptr;
    AFragment* f = owned ? owned->Parent() : nullptr;
    return f && FindShaderTranslation(f->InternalName() ? f->InternalName() : f->Name());
}

// One known role is enough. Build relies on this to tell whether a failed compile has been
// reported already.
bool FragmentCompiler::HasShaderFragment(const AFragmentEffect& effect)
{
    for (int role = 0; role < AFragmentEffect::kShaderCount; ++role)
        if (IsShaderFragment(effect.Shader(static_cast<EShader>(role))))
            return true;
    return false;
}

bool FragmentCompiler::CompileShader(int shaderType, bool addToCache, Vyx::Objects::UStringA* name,
                                     AParameter* output)
{
    if (shaderType != ePixelShader)
        return Refuse("The fragment compiler compiles pixel shaders only (type " +
                      std::to_string(shaderType) +
                      "); the other roles are compiled as roles of a fragment effect.");
    if (!name || !name->Text() || !*name->Text())
        return Refuse("A shader needs a name to be compiled.");
    // Picks the outermost graph that has this output as its result, so the effect is built around
    // the whole graph rather than its last fragment.
    AFragment* role = output ? RoleOf(output) : nullptr;
    if (!role)
        return Refuse("The shader \"" + std::string(name->Text()) +
                      "\" is compiled from an output of no fragment.");
    Vyx::Objects::AutoPtr<AFragmentEffect> effect = Build(mDevice, Vyx::Objects::Intern(name->Text()), role);
    if (!effect)
        return false;
    // The local AutoPtr lets go of the effect on return. Without addToCache the caller therefore
    // learns only whether the shader compiles.
    if (addToCache && mDevice && !mDevice->Caches().Effects().Add(effect.Get()))
        return Refuse("The shader \"" + std::string(name->Text()) + "\" could not join the effect cache.");
    return true;
}

// The name serves as both cache key and class factory name. A cached effect is returned as it is,
// and otherwise a new fragment is created, compiled and cached. Null without a report means a
// missing argument or a name that makes no shader fragment; Build reports its own failures.
ARenderEffect* FragmentCompiler::AcquireFragmentEffect(AVirtualDevice* device, UString* name)
{
    if (!device || !name)
        return nullptr;
    EffectCache& cache = device->Caches().Effects();
    if (ARenderEffect* held = cache.Find(name))
        return held;
    Vyx::Objects::IClone* made = Vyx::Objects::ObjModel::Factory()->Create(name);
    Vyx::Objects::AutoPtr<AFragment> fragment(dynamic_cast<AFragment*>(made));
    // The object was made but is no fragment, so the AutoPtr holds nothing and it has to be
    // deleted here.
    if (made && !fragment)
        delete made;
    if (!fragment || !IsShaderFragment(fragment.Get()))
        return nullptr;
    Vyx::Objects::AutoPtr<AFragmentEffect> effect = Build(device, name, fragment.Get());
    // The caller receives a plain pointer, and the local AutoPtr is gone by then. The cache's hold
    // has to keep the effect alive, so one that could not be added is not returned.
    if (!effect || !cache.Add(effect.Get()))
        return nullptr;
    return effect.Get();
}

} // namespace Vyx::Devices
