// Effect files (".vyxfx" text) and compiled effect files.

#include <string>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectFile.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "serialization/effects/CompiledEffectReader.h"

namespace Vyx::Fuzz
{
namespace
{
// Parses an effect text and makes the effect of each of its techniques,
// with its parameters' defaults and the sources of each pass.
bool MakeEffect(const std::string& text, std::string& reason)
{
    Devices::EffectFile file;
    if (!file.Parse(text, reason))
        return false;
    std::vector<std::string> techniques;
    for (const auto& t : file.techniques)
        techniques.push_back(t.name);
    if (techniques.empty())
        techniques.emplace_back();
    for (const std::string& technique : techniques)
    {
        Objects::AutoPtr<Devices::ARenderEffect> effect(
            new Devices::ARenderEffect(Objects::Intern(u"FuzzEffect"), file, technique, {}));
        if (const Devices::EffectFileTechnique* t = file.Technique(technique))
            for (const auto& pass : t->passes)
                for (const auto& stage : {pass.vertex, pass.fragment})
                    (void)Devices::AssembleStageSource(file, stage, "VERTEX", {});
    }
    return true;
}
} // namespace

bool ReadEffectFile(const uint8_t* data, size_t size, std::string& reason)
{
    return MakeEffect(std::string(reinterpret_cast<const char*>(data), size), reason);
}

bool ReadCompiledEffect(const uint8_t* data, size_t size, std::string& reason)
{
    const std::string path = InputFile("compiled.vyxo", data, size);
    const std::u16string wide = OS::Utf8ToUtf16(path);
    char* text = nullptr;
    size_t length = 0;
    // The reader answers false alone; its callers say what it was.
    if (!Serialization::CompiledEffectReader::ReadCompiledEffectFile(wide.c_str(), text, length))
    {
        reason = "not a compiled effect file";
        return false;
    }
    const std::string plain(text, length);
    Objects::ObjModel::mDefaultAllocator->Free(text);
    return MakeEffect(plain, reason);
}
} // namespace Vyx::Fuzz
