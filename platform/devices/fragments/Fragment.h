#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/ParameterSet.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"

namespace Vyx::Objects
{
class StringBuilderA;
}

namespace Vyx::Devices
{
class FragmentGraph;
class InParameter;
class OutParameter;
class ResourceFileIterator;

// A named piece of a rendering description (shader fragments, procedural and
// script fragments, style fragments) with its input and output parameters.
class VYX_DEVICES_API AFragment : public Vyx::Objects::ARefCounted, public Vyx::Objects::IClone
{
public:
    AFragment() = default;
    AFragment(const AFragment& other);
    AFragment& operator=(const AFragment& other);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    Vyx::Objects::UString* Name() const { return mName; }
    // Also sets the internal name while that is empty.
    void Name(Vyx::Objects::UString* name);
    Vyx::Objects::UString* InternalName() const { return mInternalName; }
    void InternalName(Vyx::Objects::UString* name) { mInternalName = name; }
    virtual int FragmentType() const { return mType; }
    void FragmentType(int type) { mType = type; }
    int FeatureLevel() const { return mFeatureLevel; }
    void FeatureLevel(int level) { mFeatureLevel = level; }

    AParameterSet& Inputs() { return mInputs; }
    AParameterSet& Outputs() { return mOutputs; }
    const AParameterSet& Inputs() const { return mInputs; }
    const AParameterSet& Outputs() const { return mOutputs; }
    FragmentGraph* Parent() const { return mParent; }
    void Parent(FragmentGraph* parent) { mParent = parent; }

    // Runs the fragment with the caller's context; the base does nothing and succeeds.
    virtual bool Run(void* context);

    // What the fragment is for, and the keywords it is found by.
    Vyx::Objects::UString* Description() const { return mDescription; }
    void Description(Vyx::Objects::UString* text) { mDescription = text; }
    void AddKeyword(Vyx::Objects::UString* keyword);
    bool ContainsKeyword(Vyx::Objects::UString* keyword) const;
    int KeywordCount() const { return static_cast<int>(mKeywords.size()); }
    Vyx::Objects::UString* Keyword(int index) const;
    bool RemoveKeyword(Vyx::Objects::UString* keyword);
    void RemoveAllKeywords() { mKeywords.clear(); }

    // Ports by index or name (null when absent).
    int InputCount() const { return mInputs.Count(); }
    int OutputCount() const { return mOutputs.Count(); }
    AParameter* Input(int index) const { return mInputs[index]; }
    AParameter* Input(Vyx::Objects::UString* name) const { return mInputs[name]; }
    AParameter* Output(int index) const { return mOutputs[index]; }
    AParameter* Output(Vyx::Objects::UString* name) const { return mOutputs[name]; }
    AParameter* FindInputFromName(Vyx::Objects::UString* name) const { return mInputs[name]; }
    AParameter* FindOutputFromName(Vyx::Objects::UString* name) const { return mOutputs[name]; }
    // The value an input is read from: the output it is connected to (the
    // aliased parameter for an alias), else the input itself.
    AParameter* EffectiveInput(AParameter* input) const;
    AParameter* EffectiveInput(int index) const { return EffectiveInput(mInputs[index]); }
    AParameter* EffectiveInput(Vyx::Objects::UString* name) const { return EffectiveInput(mInputs[name]); }
    // An output, or the parameter it aliases.
    AParameter* EffectiveOutput(int index) const;

    // Where the fragment's resources were stored when it was loaded: mode 1
    // turns on the per-device folder rules under the effect and image folders.
    int ResourceFolderMode() const { return mResourceFolderMode; }
    void ResourceFolderMode(int mode) { mResourceFolderMode = mode; }
    Vyx::Objects::UString* EffectFolder() const { return mEffectFolder; }
    void EffectFolder(Vyx::Objects::UString* folder) { mEffectFolder = folder; }
    Vyx::Objects::UString* ImageFolder() const { return mImageFolder; }
    void ImageFolder(Vyx::Objects::UString* folder) { mImageFolder = folder; }

    // The XML of the part every fragment has: the start tag of the fragment
    // element (uiName, name, type, feature_level) and the description,
    // keyword, properties, values and outputs sections, lines ending CR LF.
    virtual void ToXML(Vyx::Objects::StringBuilderA& out) const;
    // Fills the fragment from XML; the base reads nothing and answers false.
    virtual bool FromXML(Vyx::Objects::StringBuilderA& text);
    // The files the fragment needs beside it (null: none); the caller owns the iterator.
    virtual ResourceFileIterator* GetResourceFiles();
    // Called after Run with the same context; the base succeeds.
    virtual bool PostRun(void* context);
    virtual bool Initialize() { return true; }
    virtual bool IsInitialized() const { return true; }

    // Flag names of fragment XML ("Set", "Changed", "Public", "NotSharable",
    // joined with '|'); unknown names give 0.
    static uint32_t StringToParamFlags(const char* text);
    // Reads a value text into a parameter by its type: bools, numbers and
    // comma-separated number lists, strings and string lists. False for a text
    // that does not read or a type without a text form.
    static bool ConvertStringToParamValue(AParameter* parameter, const char* text);
    // The text form of a parameter's value (empty for types without one).
    static std::string ParamValueToString(const AParameter& parameter);
    // Appends text to XML with the characters that end attributes or start
    // markup written as entities.
    static void AppendXMLEscaped(Vyx::Objects::StringBuilderA& out, const char* text);

private:
    Vyx::Objects::UString* mName = nullptr;
    Vyx::Objects::UString* mInternalName = nullptr;
    int mType = 0;
    int mFeatureLevel = 30;
    AParameterSet mInputs;
    AParameterSet mOutputs;
    FragmentGraph* mParent = nullptr;
    Vyx::Objects::UString* mDescription = nullptr;
    std::vector<Vyx::Objects::UString*> mKeywords;
    int mResourceFolderMode = 0;
    Vyx::Objects::UString* mEffectFolder = nullptr;
    Vyx::Objects::UString* mImageFolder = nullptr;

    void AdoptParameters(const AFragment& other);
    void CopyKeywords(const AFragment& other);
};

// Fragment types by name ("FragmentGraph" 6, "ScriptFragment" 16,
// "ProcFragment" 17, "StyleFragment" 20, or a decimal number); -1 for others.
VYX_DEVICES_API int StringToFragType(const char* text);
VYX_DEVICES_API const char* FragTypeToString(int type);
// Parameter type names of fragment XML ("bool", "int", "float", "float4",
// "target", "string", ...); -1 for an unknown name.
VYX_DEVICES_API int StringAToParamType(const char* text);
// The name of a type code, or null for a code without one.
VYX_DEVICES_API const char* ParamTypeToStringA(int type);

} // namespace Vyx::Devices
