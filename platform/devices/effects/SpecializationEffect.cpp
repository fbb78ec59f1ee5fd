/*
 * Compiles one effect source into variants, each with its own set of macros, and draws an instance
 * through a hidden instance of the variant that fits its key. The table must be initialized first,
 * as it supplies the macros, the names and the source. UpdateSpecialization then finds or makes
 * the variant, gives the source instance a matching specialized instance and copies the parameter
 * values into it. The variants belong to the effect and are shared by its instances, while the
 * specialized instance is cached on, and released by, the instance it stands for.
 */
#include "platform/devices/effects/SpecializationEffect.h"

#include <new>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{

ASpecializationEffect::ASpecializationEffect(Vyx::Objects::UString* name) : ARenderEffect(name, EffectFile()) {}

ASpecializationEffect::~ASpecializationEffect()
{
    // Gives back the reference taken when the variant was made.
    for (Variant& v : mVariants)
        if (v.effect)
            v.effect->ReleaseRef();
}

Vyx::Objects::UString* ASpecializationEffect::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ASpecializationEffect");
    return id;
}

void* ASpecializationEffect::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderEffect::GetInterface(id);
}

bool ASpecializationEffect::InitializeSpecializationTable(const ShaderSource* sources, int count,
                                                          const char* const* macros, int macroCount,
                                                          Vyx::Objects::UString* const* names, int nameCount)
{
    try
    {
        mMacroTable.clear();
        // The position in the table is the bit number in the key, so a null macro still takes a
        // place as an empty text to keep later bits aligned.
        for (int i = 0; i < macroCount && macros; ++i)
            mMacroTable.emplace_back(macros[i] ? macros[i] : "");
        // A null array or a count of 0 or less gives an empty range.
        mNames.assign(names, names + (names && nameCount > 0 ? nameCount : 0));
    }
    catch (...)
    {
        // Out of memory: the effect keeps no table and draws nothing.
        return false;
    }
    for (int i = 0; i < count && sources; ++i)
    {
        const ShaderSource& s = sources[i];
        // Only whole effect files are read here, and the first one with a text decides the result;
        // sources after it are not looked at.
        if (s.Kind != 1 || !s.Text)
            continue;
        std::string error;
        EffectFile file;
        if (!file.Parse(std::string(s.Text, size_t(s.Length)), error))
        {
            Sys::Error(("The source of effect '" + std::string(s.EffectName ? s.EffectName : "") +
                        "' cannot be read: " + error)
                           .c_str(),
                       "ASpecializationEffect");
            return false;
        }
        // Replaced only after a successful parse, so a text that cannot be read leaves the earlier
        // source in place.
        mSource = std::move(file);
        return true;
    }
    return false;
}

std::vector<std::string> ASpecializationEffect::MacrosOf(uint64_t bits) const
{
    std::vector<std::string> out;
    // A key has 64 bits, and shifting by 64 or more would be undefined. For bits = 5 (binary 101)
    // the macros at 0 and 2 are chosen.
    for (size_t i = 0; i < mMacroTable.size() && i < 64; ++i)
        if ((bits >> i) & 1u)
            out.push_back(mMacroTable[i]);
    return out;
}

const ASpecializationEffect::Variant* ASpecializationEffect::FindOrMakeVariant(uint64_t bits, uint64_t word2,
                                                                              const ShaderMacro* extra)
{
    // Held from the search to the insertion, so two threads asking for the same new key cannot
    // both build it.
    std::lock_guard<std::mutex> guard(mVariantLock);
    // The key is bits and word2 alone. The extra macros shape a variant only when it is first
    // made, so calls with different extras need different keys.
    for (const Variant& v : mVariants)
        if (v.bits == bits && v.word2 == word2)
            return &v;
    if (!HasSource())
        return nullptr;
    try
    {
        std::vector<EffectMacroText> macros;
        for (const std::string& m : MacrosOf(bits))
            macros.push_back({m, "1"});
        // The list ends at the entry with a null name; an entry without a value is defined as 1,
        // like the macros from the table.
        for (const ShaderMacro* e = extra; e && e->name; ++e)
            macros.push_back({e->name, e->value ? e->value : "1"});
        Variant v;
        v.bits = bits;
        v.word2 = word2;
        v.effect = new ARenderEffect(Name(), mSource, TechniqueForKey(bits), macros);
        v.effect->AddRef();
        // Looked up once per variant and kept in the order of mNames, so NameIndex can turn a
        // position in that list into a parameter index without a search by name.
        for (Vyx::Objects::UString* n : mNames)
            v.nameIndex.push_back(v.effect->Parameters().IndexOfName(n));
        // Variants are never removed and a deque keeps their addresses as it grows.
        mVariants.push_back(v);
        return &mVariants.back();
    }
    catch (...)
    {
        // Out of memory: no variant, nothing drawn.
        return nullptr;
    }
}

int ASpecializationEffect::VariantCount() const
{
    std::lock_guard<std::mutex> guard(mVariantLock);
    return int(mVariants.size());
}

int ASpecializationEffect::NameIndex(int name) const
{
    // Answers depend on the variant chosen last: before the first successful choice, or for a
    // position outside the list, the index is -1.
    if (!mCurrentVariant || name < 0 || name >= int(mCurrentVariant->nameIndex.size()))
        return -1;
    return mCurrentVariant->nameIndex[size_t(name)];
}

bool ASpecializationEffect::UpdateSpecialization(EffectInstance*& specialized, ADrawContext* context,
                                                 const EffectInstance& instance, uint64_t bits, uint64_t word2,
                                                 const ShaderMacro* extra)
{
    // Cleared first, so that every failing return leaves the caller with null.
    specialized = nullptr;
    // The specialized instance and its value hash are cached on the source, which is therefore
    // written to although it arrives as const.
    auto* source = static_cast<ASpecializationEffectInstance*>(
        const_cast<EffectInstance&>(instance).GetInterface(ASpecializationEffectInstance::InterfaceID()));
    if (!source || instance.Effect() != this)
        return false;
    const Variant* variant = FindOrMakeVariant(bits, word2, extra);
    if (!variant)
    {
        // Reported once per effect, since this path can be reached again at each draw.
        if (!mReported)
        {
            mReported = true;
            const std::string name = Name() ? Vyx::OS::Utf16ToUtf8(Name()->Text()) : "(unnamed)";
            Sys::Warning(("Effect '" + name + "' has no source for this device: nothing is drawn with it.").c_str(),
                         "ASpecializationEffect");
        }
        return false;
    }
    mCurrentVariant = variant;
    mCurrent = variant->effect;
    mCurrentKey = bits;
    bool force = false;
    // A new instance is needed at first use and when the key leads to another variant. Comparing
    // addresses is enough because a variant never moves.
    if (!source->mSpecialized || source->mSpecializedVariant != variant)
    {
        EffectInstance* made = variant->effect->NewInstance();
        if (!made)
            return false;
        // The new instance is referenced before the old one is released, and a failed creation
        // returns earlier, with the old pair still intact.
        made->AddRef();
        if (source->mSpecialized)
            source->mSpecialized->ReleaseRef();
        source->mSpecialized = made;
        source->mSpecializedVariant = variant;
        // A new instance has received none of the source's values, so the copy must run even if
        // their hash has not changed.
        force = true;
    }
    if (context)
        TranslateValues(*context, instance, *source->mSpecialized, force);
    specialized = source->mSpecialized;
    return true;
}

EffectInstance* ASpecializationEffect::Specialize(ADrawContext& context, const EffectInstance& instance)
{
    EffectInstance* specialized = nullptr;
    auto* source = static_cast<ASpecializationEffectInstance*>(
        const_cast<EffectInstance&>(instance).GetInterface(ASpecializationEffectInstance::InterfaceID()));
    if (!source)
        return nullptr;
    return UpdateSpecialization(specialized, &context, instance, source->CachedKey(), 5, nullptr) ? specialized
                                                                                                 : nullptr;
}

void ASpecializationEffect::TranslateValues(ADrawContext&, const EffectInstance& source, EffectInstance& specialized,
                                            bool force)
{
    auto* s = static_cast<ASpecializationEffectInstance*>(
        const_cast<EffectInstance&>(source).GetInterface(ASpecializationEffectInstance::InterfaceID()));
    const uint64_t hash = source.HashValue();
    // Values that have not changed since the last copy are skipped, unless the specialized
    // instance is new.
    if (s && !force && s->mValuesHash == hash)
        return;
    for (int i = 0; i < source.Parameters().Count(); ++i)
    {
        const AParameter* p = source.Parameters()[i];
        // Matched by name, not position, because a variant may order its parameters differently;
        // names it does not have are passed over.
        if (AParameter* target = p && p->Name() ? specialized.Parameter(p->Name()) : nullptr)
            target->CopyValue(*p);
    }
    if (s)
        s->mValuesHash = hash;
}

void ASpecializationEffect::ActivatePass(ADrawContext&, unsigned pass)
{
    // Holds the pass being drawn; -1, set when the passes finish or on Terminate, means none.
    mActivePass = int(pass);
}

void ASpecializationEffect::PassesFinished(ADrawContext&)
{
    mActivePass = -1;
}

void ASpecializationEffect::Terminate()
{
    mActivePass = -1;
}

AVertexFormat* ASpecializationEffect::RequiredVertexFormatForKey(uint64_t, uint64_t, const ShaderMacro*)
{
    return nullptr;
}

ASpecializationEffectInstance::ASpecializationEffectInstance(ARenderEffect* effect) : EffectInstance(effect) {}

// The specialized instance is not taken over: its one reference belongs to the other instance, and
// both destructors would release it.
ASpecializationEffectInstance::ASpecializationEffectInstance(const ASpecializationEffectInstance& other)
    : EffectInstance(other), mKey{other.mKey[0], other.mKey[1]}, mFeatureLevel(other.mFeatureLevel)
{
    // The complement differs from the present hash in every bit, so the copy's clean hash cannot
    // match its current values.
    mCleanHash = ~HashValue();
}

ASpecializationEffectInstance::~ASpecializationEffectInstance()
{
    if (mSpecialized)
        mSpecialized->ReleaseRef();
}

Vyx::Objects::UString* ASpecializationEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ASpecializationEffectInstance");
    return id;
}

void* ASpecializationEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

} // namespace Vyx::Devices
