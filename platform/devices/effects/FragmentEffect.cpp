/*
 * Turns a set of role fragments into an effect with parameters and, where translation works, a
 * program. Initialize does this once: it takes a reference to each fragment, walks the connections
 * behind it to gather input parameters, and then hands the whole effect to the compiler. Running
 * out of parameters midway undoes the references and the added parameters, while a failed
 * translation keeps both and only records the error. The destructor gives the references back.
 */
#include "platform/devices/effects/FragmentEffect.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/devices/effects/FragmentEffectInstance.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/compiler/FragmentCompiler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{

AFragmentEffect::AFragmentEffect(Vyx::Objects::UString* name, AVirtualDevice* device)
    : ARenderEffect(name, EffectFile()), mDevice(device)
{
    // Instances of this effect are made through this factory, so they have the class that can lead
    // back to the fragments.
    SetInstanceFactory(&AFragmentEffectInstance::Create);
}

AFragmentEffect::~AFragmentEffect()
{
    ReleaseShaders();
}

Vyx::Objects::UString* AFragmentEffect::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"AFragmentEffect");
    return id;
}

void* AFragmentEffect::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderEffect::GetInterface(id);
}

Vyx::Objects::UString* AFragmentEffect::ClassName()
{
    return InterfaceID();
}

AFragment* AFragmentEffect::Shader(EShader role) const
{
    return role >= 0 && role < kShaderCount ? mShaders[role] : nullptr;
}

void AFragmentEffect::ReleaseShaders()
{
    for (AFragment*& f : mShaders)
    {
        if (f)
            f->ReleaseRef();
        // Clearing the slot makes a second call harmless: after a failed Initialize the destructor
        // runs this again and finds only nulls.
        f = nullptr;
    }
}

bool AFragmentEffect::Initialize(AFragment* pixel, AFragment* normal, AFragment* normal2, AFragment* vertex,
                                 AFragment* geom, AFragment* gloss, AFragment* gloss2,
                                 AFragment* rotationAngle, AFragment* rotationAngle2, AFragment* reflectance,
                                 AFragment* reflectance2, AFragment* roughness, AFragment* roughness2,
                                 AFragment* anisotropy, AFragment* anisotropy2)
{
    if (mInitialized)
        return false;
    // The order must match EShader, because the index here is the role Shader looks up: vertex is
    // the fourth entry, index 3, which is eVertex.
    AFragment* const shaders[kShaderCount] = {pixel,          normal,      normal2,      vertex,
                                              geom,           gloss,       gloss2,       rotationAngle,
                                              rotationAngle2, reflectance, reflectance2, roughness,
                                              roughness2,     anisotropy,  anisotropy2};
    AParameterSet& parameters = Parameters();
    const int before = parameters.Count();
    bool complete = true;
    for (int i = 0; i < kShaderCount; ++i)
    {
        mShaders[i] = shaders[i];
        if (!shaders[i])
            continue;
        shaders[i]->AddRef();
        // The role's fragment and the fragments that feed it through its
        // connections: their inputs are what the shaders read.
        std::vector<AFragment*> feeding{shaders[i]};
        // The list grows while it is walked, hence indices and not iterators, which push_back
        // could invalidate. If a pixel fragment is fed by A and B, and both by C, the list becomes
        // pixel, A, B, C.
        for (size_t f = 0; f < feeding.size() && complete; ++f)
            for (int k = 0; k < feeding[f]->InputCount() && complete; ++k)
            {
                AParameter* input = feeding[f]->Input(k);
                if (!input)
                    continue;
                auto* in = static_cast<InParameter*>(input->GetInterface(InParameter::InterfaceID()));
                AFragment* source = in && in->Connection() ? in->Connection()->Parent() : nullptr;
                // A fragment is listed once per role, so shared sources are not walked twice and a
                // loop of connections still ends.
                if (source && std::find(feeding.begin(), feeding.end(), source) == feeding.end())
                    feeding.push_back(source);
                // The first parameter of a name wins, including those the effect had before this
                // call; later inputs of that name add nothing.
                if (parameters.Contains(input->Name()))
                    continue;
                Vyx::Objects::AutoPtr<AParameter> copy(new AParameter(*input));
                complete = copy && parameters.Add(copy.Get());
            }
    }
    if (!complete)
    {
        // Out of memory: the effect is left as it was made.
        ReleaseShaders();
        // Removes from the end down to the earlier count: with 3 before and 5 now, indices 4 and 3
        // go and the original three stay.
        while (parameters.Count() > before)
            parameters.RemoveAt(parameters.Count() - 1);
        return false;
    }
    // Set before translation and kept if that fails, so the fragments can't be replaced by a
    // second call. A true result therefore doesn't mean a program exists; IsCompiled tells that.
    mInitialized = true;
    // Fragments the compiler translates become the effect's programs.
    EffectFile file;
    mCompiled = FragmentCompiler::Translate(*this, file, mCompileError);
    if (mCompiled)
        AdoptSource(file);
    else if (FragmentCompiler::HasShaderFragment(*this))
    {
        // Shader fragments were meant to become a program: the effect is
        // refused with the fragment at fault. (An effect of other fragments
        // is a holder of their values and draws nothing, silently.)
        const std::string name = Name() ? Vyx::OS::Utf16ToUtf8(Name()->Text()) : std::string("(unnamed)");
        Sys::Error(("The fragment effect \"" + name + "\" cannot be compiled: " + mCompileError).c_str(),
                   "AFragmentEffect");
    }
    return true;
}

} // namespace Vyx::Devices
