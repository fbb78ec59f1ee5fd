// The base shader fragments: their ports and GLSL, and their registration
// with the shader graphs built over them.

#include "platform/devices/fragments/compiler/BaseShaderFragments.h"

#include <new>

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// Short names for the port types used in the table below; MakeFragment also tests kFloat and
// kFloat3 to choose how a default is set.
constexpr int kFloat = AParameter::eFloat;
constexpr int kFloat3 = AParameter::eFloat3;
constexpr int kFloat4 = AParameter::eFloat4;
constexpr int kLight = AParameter::eLighting;

// Each row holds a name, a description, the inputs with their defaults, the outputs and the GLSL
// body, and for the vertex fragments a stage as well. The body uses the ports by name, so renaming
// a port means changing its body too. Names such as vyxNormal, vyxWorldPosition and ViewPosition
// are no ports of their rows; the shader built around the body has to declare them. The table is
// built on the first call and not changed after that, so pointers to its rows stay valid.
const std::vector<ShaderTranslation>& Translations()
{
    // light.direction points from the surface to the light, hence the minus sign in distantLight:
    // the default (0, 0, 1) gives (0, 0, -1). The shading bodies rely on it being normalized.
    // Their 1e-4 floors keep divisors above zero at grazing angles and, in cook, for a Roughness
    // of 0; the default 0.3 gives m2 = 0.09, and a facet facing straight on (nh = 1) gives d = 1 /
    // (3.14159265 * 0.09), about 3.54. Surfaces turned away from a light get nothing from it, and
    // colours are capped at 1 on output.
    static const std::vector<ShaderTranslation> table = {
        {u"irradiance",
         u"the light arriving from all around: the ambient colour",
         {{u"AmbientColor", kFloat3, {0.2f, 0.2f, 0.2f, 0}}},
         {{u"L", kFloat3, {}}},
         "L = AmbientColor;\n"},
        {u"shaderGeom",
         u"the colour of the surface from the light it sends to the viewer",
         {{u"Lw", kFloat3, {}}, {u"Opacity", kFloat, {1, 0, 0, 0}}},
         {{u"color", kFloat4, {}}},
         "color = vec4(min(Lw, vec3(1.0)), Opacity);\n"},
        {u"distantLight",
         u"a light from far away along one direction (from the light into the scene)",
         {{u"LightDirection", kFloat3, {0, 0, 1, 0}}, {u"LightColor", kFloat3, {1, 1, 1, 0}}},
         {{u"light", kLight, {}}},
         "light.direction = -normalize(LightDirection);\n"
         "light.color = LightColor;\n"},
        {u"blinn",
         u"Blinn-Phong shading of one light: ambient, diffuse and a half-vector highlight",
         {{u"light0", kLight, {}},
          {u"AmbientColor", kFloat3, {0.2f, 0.2f, 0.2f, 0}},
          {u"DiffuseColor", kFloat3, {0.8f, 0.8f, 0.8f, 0}},
          {u"SpecularColor", kFloat3, {0, 0, 0, 0}},
          {u"Shininess", kFloat, {32, 0, 0, 0}},
          {u"Opacity", kFloat, {1, 0, 0, 0}}},
         {{u"color", kFloat4, {}}},
         "vec3 l = light0.direction;\n"
         "float d = max(dot(vyxNormal, l), 0.0);\n"
         "vec3 v = normalize(ViewPosition - vyxWorldPosition);\n"
         "vec3 h = normalize(l + v);\n"
         "float s = d > 0.0 ? pow(max(dot(vyxNormal, h), 0.0), Shininess) : 0.0;\n"
         "vec3 c = AmbientColor + light0.color * (DiffuseColor * d + SpecularColor * s);\n"
         "color = vec4(min(c, vec3(1.0)), Opacity);\n"},
        {u"cook",
         u"Cook-Torrance shading of two lights: Beckmann facets, Schlick's Fresnel term",
         {{u"light0", kLight, {}},
          {u"light1", kLight, {}},
          {u"AmbientColor", kFloat3, {0.2f, 0.2f, 0.2f, 0}},
          {u"DiffuseColor", kFloat3, {0.8f, 0.8f, 0.8f, 0}},
          {u"SpecularColor", kFloat3, {0.04f, 0.04f, 0.04f, 0}},
          {u"Roughness", kFloat, {0.3f, 0, 0, 0}},
          {u"Opacity", kFloat, {1, 0, 0, 0}}},
         {{u"color", kFloat4, {}}},
         "vec3 v = normalize(ViewPosition - vyxWorldPosition);\n"
         "float nv = max(dot(vyxNormal, v), 1e-4);\n"
         "float m2 = max(Roughness * Roughness, 1e-4);\n"
         "vec3 c = AmbientColor;\n"
         "VyxLight lights[2] = VyxLight[2](light0, light1);\n"
         "for (int i = 0; i < 2; ++i)\n"
         "{\n"
         "    vec3 l = lights[i].direction;\n"
         "    float nl = dot(vyxNormal, l);\n"
         "    if (nl <= 0.0)\n"
         "        continue;\n"
         "    vec3 h = normalize(l + v);\n"
         "    float nh = max(dot(vyxNormal, h), 1e-4);\n"
         "    float vh = max(dot(v, h), 1e-4);\n"
         "    float d = exp((nh * nh - 1.0) / (m2 * nh * nh)) / (3.14159265 * m2 * nh * nh * nh * nh);\n"
         "    float g = min(1.0, min(2.0 * nh * nv / vh, 2.0 * nh * nl / vh));\n"
         "    vec3 f = SpecularColor + (vec3(1.0) - SpecularColor) * pow(1.0 - vh, 5.0);\n"
         "    c += lights[i].color * (DiffuseColor * nl + f * (d * g / (4.0 * nv)));\n"
         "}\n"
         "color = vec4(min(c, vec3(1.0)), Opacity);\n"},
        {u"ashikhminIso",
         u"isotropic Ashikhmin-Shirley shading of one light: coupled diffuse and specular",
         {{u"light0", kLight, {}},
          {u"AmbientColor", kFloat3, {0.2f, 0.2f, 0.2f, 0}},
          {u"DiffuseColor", kFloat3, {0.5f, 0.5f, 0.5f, 0}},
          {u"SpecularColor", kFloat3, {0.3f, 0.3f, 0.3f, 0}},
          {u"Exponent", kFloat, {100, 0, 0, 0}},
          {u"Opacity", kFloat, {1, 0, 0, 0}}},
         {{u"color", kFloat4, {}}},
         "vec3 v = normalize(ViewPosition - vyxWorldPosition);\n"
         "vec3 l = light0.direction;\n"
         "float nl = dot(vyxNormal, l);\n"
         "float nv = max(dot(vyxNormal, v), 1e-4);\n"
         "vec3 c = AmbientColor;\n"
         "if (nl > 0.0)\n"
         "{\n"
         "    vec3 h = normalize(l + v);\n"
         "    float nh = max(dot(vyxNormal, h), 0.0);\n"
         "    float hl = max(dot(h, l), 1e-4);\n"
         "    vec3 f = SpecularColor + (vec3(1.0) - SpecularColor) * pow(1.0 - hl, 5.0);\n"
         "    vec3 s = f * ((Exponent + 1.0) / 8.0 * pow(nh, Exponent) / (hl * max(nl, nv)));\n"
         "    vec3 d = 28.0 / 23.0 * DiffuseColor * (vec3(1.0) - SpecularColor) *\n"
         "             (1.0 - pow(1.0 - nl / 2.0, 5.0)) * (1.0 - pow(1.0 - nv / 2.0, 5.0));\n"
         "    c += light0.color * (d + s) * nl;\n"
         "}\n"
         "color = vec4(min(c, vec3(1.0)), Opacity);\n"},
        {u"ashikhminIsoSpecOnly",
         u"the specular term alone of isotropic Ashikhmin-Shirley shading of one light",
         {{u"light0", kLight, {}},
          {u"SpecularColor", kFloat3, {0.3f, 0.3f, 0.3f, 0}},
          {u"Exponent", kFloat, {100, 0, 0, 0}},
          {u"Opacity", kFloat, {1, 0, 0, 0}}},
         {{u"color", kFloat4, {}}},
         "vec3 v = normalize(ViewPosition - vyxWorldPosition);\n"
         "vec3 l = light0.direction;\n"
         "float nl = dot(vyxNormal, l);\n"
         "float nv = max(dot(vyxNormal, v), 1e-4);\n"
         "vec3 c = vec3(0.0);\n"
         "if (nl > 0.0)\n"
         "{\n"
         "    vec3 h = normalize(l + v);\n"
         "    float nh = max(dot(vyxNormal, h), 0.0);\n"
         "    float hl = max(dot(h, l), 1e-4);\n"
         "    vec3 f = SpecularColor + (vec3(1.0) - SpecularColor) * pow(1.0 - hl, 5.0);\n"
         "    c = light0.color * f * ((Exponent + 1.0) / 8.0 * pow(nh, Exponent) / (hl * max(nl, nv))) * "
         "nl;\n"
         "}\n"
         "color = vec4(min(c, vec3(1.0)), Opacity);\n"},
        // The vertex role: where a vertex is drawn (object space).
        {u"inflate",
         u"the vertex moved along its normal",
         {{u"Inflate", kFloat, {0, 0, 0, 0}}},
         {{u"position", kFloat3, {}}},
         "position = vyxPosition + vyxObjectNormal * Inflate;\n",
         eVertexStage},
        {u"offsetPosition",
         u"the vertex moved by one offset",
         {{u"PositionOffset", kFloat3, {0, 0, 0, 0}}},
         {{u"position", kFloat3, {}}},
         "position = vyxPosition + PositionOffset;\n",
         eVertexStage},
        // The normal role: the normal the shading sees.
        {u"flatNormal",
         u"the normal of the drawn facet, facing the way of the surface normal",
         {},
         {{u"normal", kFloat3, {}}},
         "vec3 n = normalize(cross(dFdx(vyxWorldPosition), dFdy(vyxWorldPosition)));\n"
         "normal = dot(n, vyxNormal) < 0.0 ? -n : n;\n"},
        {u"bentNormal",
         u"the surface normal bent towards a direction",
         {{u"NormalBend", kFloat3, {0, 0, 0, 0}}},
         {{u"normal", kFloat3, {}}},
         "normal = normalize(vyxNormal + NormalBend);\n"},
        // The value roles (gloss, roughness, reflectance, ...).
        {u"facingRatio",
         u"a value from how squarely the surface faces the viewer: FacingLow edge-on, FacingHigh face-on",
         {{u"FacingLow", kFloat, {0, 0, 0, 0}}, {u"FacingHigh", kFloat, {1, 0, 0, 0}}},
         {{u"value", kFloat, {}}},
         "float f = max(dot(vyxNormal, normalize(ViewPosition - vyxWorldPosition)), 0.0);\n"
         "value = mix(FacingLow, FacingHigh, f);\n"},
        {u"constantColor",
         u"one colour",
         {{u"Color", kFloat3, {1, 1, 1, 0}}},
         {{u"value", kFloat3, {}}},
         "value = Color;\n"},
    };
    return table;
}

Vyx::Objects::ClassFactory& Factory()
{
    // The result is dereferenced unchecked, so the object model's class factory has to exist
    // before anything here is called.
    return *Vyx::Objects::ObjModel::Factory();
}

// A new shader fragment with the translation's ports and defaults.
Vyx::Objects::AutoPtr<ShadeFragment> MakeFragment(const ShaderTranslation& t)
{
    // Null means that an allocation or an Add failed; a fragment with only some of its ports is
    // never returned.
    Vyx::Objects::AutoPtr<ShadeFragment> f = new (std::nothrow) ShadeFragment();
    if (!f)
        return nullptr;
    f->Name(Vyx::Objects::Intern(t.name));
    f->Description(Vyx::Objects::Intern(t.description));
    for (const ShaderPort& port : t.inputs)
    {
        Vyx::Objects::AutoPtr<InParameter> in =
            new (std::nothrow) InParameter(f.Get(), Vyx::Objects::Intern(port.name), port.type);
        if (!in || !f->Inputs().Add(in.Get()))
            return nullptr;
        // The port's type decides how many of the four stored numbers count: Shininess {32, 0, 0,
        // 0} sets 32, and AmbientColor takes its first three. Other types, such as the lights, get
        // no default.
        if (port.type == kFloat)
            in->AsFloat(port.value[0]);
        else if (port.type == kFloat3)
            in->AsFloat3(port.value[0], port.value[1], port.value[2]);
        // Comes last, so that the flags are zero whatever the constructor and the setters above
        // left in them.
        in->Flags(0);
    }
    for (const ShaderPort& port : t.outputs)
    {
        // Outputs keep the table's order, and OutputOf finds them by that index; they get no
        // default value.
        Vyx::Objects::AutoPtr<OutParameter> out =
            new (std::nothrow) OutParameter(f.Get(), Vyx::Objects::Intern(port.name), port.type);
        if (!out || !f->Outputs().Add(out.Get()))
            return nullptr;
    }
    return f;
}

// Asks the factory for an object by name and gives null if there is none or if it is not an
// AFragment. LitGraph renames inputs and sets values on what it gets here.
Vyx::Objects::AutoPtr<AFragment> Copy(const char16_t* name)
{
    Vyx::Objects::IClone* made = Factory().Create(Vyx::Objects::Intern(name));
    // The factory hands out an IClone, and only a checked cast can tell whether a fragment is
    // behind it. An object of another kind is deleted here, since nobody else would hold it.
    auto* f = dynamic_cast<AFragment*>(made);
    if (made && !f)
        delete made;
    return Vyx::Objects::AutoPtr<AFragment>(f);
}

// Null for a null fragment or an index past the last output, so callers can pass on the result of
// a failed step.
OutParameter* OutputOf(AFragment* f, int index)
{
    AParameter* p = f && index < f->OutputCount() ? f->Output(index) : nullptr;
    // GetInterface returns an untyped pointer to the OutParameter itself, which is what makes the
    // static cast valid.
    return p ? static_cast<OutParameter*>(p->GetInterface(OutParameter::InterfaceID())) : nullptr;
}

// Looks an input up by its present name: once LitGraph has renamed "LightDirection", the old name
// no longer finds it.
InParameter* InputOf(AFragment* f, const char16_t* name)
{
    AParameter* p = f ? f->Input(Vyx::Objects::Intern(name)) : nullptr;
    return p ? static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID())) : nullptr;
}

// Wraps the fragment, together with what is connected to it, in a graph and adds that to the
// factory. The graph is built from output 0, so the fragment passed in has to be the last one of
// the chain.
bool Register(AFragment* graphOutputFragment, const char16_t* name)
{
    Vyx::Objects::AutoPtr<FragmentGraph> graph = new (std::nothrow) FragmentGraph();
    if (!graph || !graph->AddGraph(OutputOf(graphOutputFragment, 0), false))
        return false;
    // The name is set before AddObject, which takes its key from the graph.
    graph->Name(Vyx::Objects::Intern(name));
    graph->AddKeyword(Vyx::Objects::Intern(u"fullShader"));
    return Factory().AddObject(graph->Name(), graph.Get());
}

// A shading fragment lit by distant lights, one per light input named.
bool LitGraph(const char16_t* name, const char16_t* shading, std::initializer_list<const char16_t*> lights)
{
    // A graph that is already registered counts as success, so a repeated call changes nothing.
    if (Factory().Contains(Vyx::Objects::Intern(name)))
        return true;
    Vyx::Objects::AutoPtr<AFragment> shade = Copy(shading);
    if (!shade)
        return false;
    // The lights live until the graph holds them.
    std::vector<Vyx::Objects::AutoPtr<AFragment>> held;
    int index = 0;
    for (const char16_t* input : lights)
    {
        held.push_back(Copy(u"distantLight"));
        AFragment* light = held.back().Get();
        // Joins the light's first output to the named light input of the shading fragment. A light
        // that could not be made ends the work before anything is registered.
        if (!light || !FragmentGraph::Connect(OutputOf(light, 0), InputOf(shade.Get(), input)))
            return false;
        // The first light keeps "LightDirection" and "LightColor". The number in the prefix is a
        // single character, which holds for indices 1 to 9; cook2LightTest gets as far as 1.
        if (index > 0)
        {
            // Each further light has inputs of its own names, so that the
            // effect gives it its own values: "Light1Direction", ...
            const std::u16string prefix = u"Light" + std::u16string(1, static_cast<char16_t>(u'0' + index));
            // Both inputs are looked up before either is renamed, and a missing one ends the work
            // with the light's names unchanged.
            InParameter* direction = InputOf(light, u"LightDirection");
            InParameter* colour = InputOf(light, u"LightColor");
            if (!direction || !colour)
                return false;
            direction->Name(Vyx::Objects::Intern((prefix + u"Direction").c_str()));
            colour->Name(Vyx::Objects::Intern((prefix + u"Color").c_str()));
            // Further lights start out different from the first: this direction is normalized and
            // reversed in the distantLight body to about (0.71, 0, -0.71), and the colour is half
            // as strong as the first light's default.
            direction->AsFloat3(-1.0f, 0.0f, 1.0f);
            colour->AsFloat3(0.5f, 0.5f, 0.5f);
            // Cleared after the values are set, in the same order as in MakeFragment.
            direction->Flags(0);
            colour->Flags(0);
        }
        ++index;
    }
    // The shading fragment ends the chain: the lights feed its inputs, and its output 0 is the
    // colour.
    return Register(shade.Get(), name);
}
} // namespace

// Compares interned pointers, not characters, so the name must come from Intern. Null for a null
// name and for names outside the table, among them the graphs such as "blinnDistantLight". The row
// found belongs to the table and must not be deleted.
const ShaderTranslation* FindShaderTranslation(Vyx::Objects::UString* name)
{
    if (!name)
        return nullptr;
    for (const ShaderTranslation& t : Translations())
        if (Vyx::Objects::Intern(t.name) == name)
            return &t;
    return nullptr;
}

// Registers the single fragments first, because LitGraph gets its parts from the factory by name.
// Names already present are skipped without counting as failures, so the function may run more
// than once.
void CreateBaseShaderFragments()
{
    bool complete = true;
    for (const ShaderTranslation& t : Translations())
    {
        Vyx::Objects::UString* name = Vyx::Objects::Intern(t.name);
        if (Factory().Contains(name))
            continue;
        Vyx::Objects::AutoPtr<ShadeFragment> f = MakeFragment(t);
        // `complete` stands last so that one failure does not keep the remaining fragments from
        // being registered, while the failure itself is still remembered. A null fragment never
        // reaches AddObject.
        complete = f && Factory().AddObject(name, f.Get()) && complete;
    }
    // Here `complete` stands first: after any failure above no graph is tried, and the first graph
    // that fails stops those after it.
    complete = complete && LitGraph(u"blinnDistantLight", u"blinn", {u"light0"}) &&
               LitGraph(u"ashikhminIsoDistantLight", u"ashikhminIso", {u"light0"}) &&
               LitGraph(u"ashikhminIsoSpecOnlyDistantLight", u"ashikhminIsoSpecOnly", {u"light0"}) &&
               LitGraph(u"cook2LightTest", u"cook", {u"light0", u"light1"});
    // One message covers every failure, and nothing is returned to the caller; what was registered
    // before the failure stays registered.
    if (!complete)
        Sys::Error(u"The base shader fragments could not all be registered.", u"CreateBaseShaderFragments");
}

} // namespace Vyx::Devices
