#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/ShaderSource.h"

namespace Vyx::Devices
{
class ASpecializationEffectInstance;

// An effect compiled as one variant per specialization key: a key is a set of
// macro bits (bit i defines macro i of the effect's table) and a second word.
// Each variant is an effect of its own made from the effect's source with the
// key's macros; the values of an instance are copied into the variant's
// instance by TranslateValues, which the device calls back when it draws.
// Only a whole effect file (kind 1) in this device layer's effect format is
// compiled; a device without a source gets no variant and draws nothing.
class VYX_DEVICES_API ASpecializationEffect : public ARenderEffect
{
public:
    explicit ASpecializationEffect(Vyx::Objects::UString* name);
    ~ASpecializationEffect() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    // The sources (the first of kind 1 is used), the macro table and the
    // names looked up in each variant. False when no source can be used.
    bool InitializeSpecializationTable(const ShaderSource* sources, int count, const char* const* macros,
                                       int macroCount, Vyx::Objects::UString* const* names, int nameCount);
    void InitializeTextureIndexMap() {}
    bool HasSource() const { return !mSource.techniques.empty(); }

    // The variant of the key and the instance of it that draws `instance`
    // (kept with the instance, its values translated): false when the
    // effect has no source, the variant cannot be made or the instance is
    // not one of this effect's.
    bool UpdateSpecialization(EffectInstance*& specialized, ADrawContext* context, const EffectInstance& instance,
                              uint64_t bits, uint64_t word2, const ShaderMacro* extra);

    // What the device calls: the instance that draws `instance` (null: draw nothing).
    virtual EffectInstance* Specialize(ADrawContext& context, const EffectInstance& instance);
    // Copies the instance's values into the variant's instance: by default
    // every parameter of the same name, when the values changed or `force`.
    virtual void TranslateValues(ADrawContext& context, const EffectInstance& source, EffectInstance& specialized,
                                 bool force);
    // Around the variant's passes: before each pass, and after the last.
    virtual void ActivatePass(ADrawContext& context, unsigned pass);
    virtual void PassesFinished(ADrawContext& context);
    virtual void Terminate();
    int ActivePassIndex() const { return mActivePass; }

    // The current variant's key bits, its effect and the position of name i
    // of the table in its parameters (-1 when it lacks it or there is none).
    uint64_t CurrentKey() const { return mCurrentKey; }
    ARenderEffect* CurrentVariant() const { return mCurrent; }
    int NameIndex(int name) const;
    int VariantCount() const;
    // The macros of a key, in table order.
    std::vector<std::string> MacrosOf(uint64_t bits) const;
    // The vertex format of a key (the format cache's; null unless a derived effect answers).
    virtual AVertexFormat* RequiredVertexFormatForKey(uint64_t bits, uint64_t word2, const ShaderMacro* extra);
    // The technique of the source a key's variant draws with ("Main" unless a derived effect says).
    virtual std::string TechniqueForKey(uint64_t bits) const
    {
        (void)bits;
        return "Main";
    }

protected:
    struct Variant
    {
        uint64_t bits = 0;
        uint64_t word2 = 0;
        ARenderEffect* effect = nullptr;
        std::vector<int> nameIndex;
    };
    const Variant* FindOrMakeVariant(uint64_t bits, uint64_t word2, const ShaderMacro* extra);

    EffectFile mSource;
    std::vector<std::string> mMacroTable;
    std::vector<Vyx::Objects::UString*> mNames;
    mutable std::mutex mVariantLock;
    std::deque<Variant> mVariants;
    ARenderEffect* mCurrent = nullptr;
    uint64_t mCurrentKey = 0;
    const Variant* mCurrentVariant = nullptr;
    int mActivePass = -1;
    bool mReported = false;
};

// The instance of a specializing effect: it keeps the variant instance that
// draws it, the key that instance was made for, and the computed key cache.
class VYX_DEVICES_API ASpecializationEffectInstance : public EffectInstance
{
public:
    explicit ASpecializationEffectInstance(ARenderEffect* effect);
    ASpecializationEffectInstance(const ASpecializationEffectInstance& other);
    ~ASpecializationEffectInstance() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    EffectInstance* Specialized() const { return mSpecialized; }
    // Whether the values changed since the last call that cleared it.
    bool IsDirty() const { return HashValue() != mCleanHash; }
    void ClearDirty() const { mCleanHash = HashValue(); }
    void MarkDirty() const { mCleanHash = ~HashValue(); }
    // Whether the values changed since they were last translated into the variant's instance.
    bool IsTranslationDirty() const { return HashValue() != mValuesHash; }
    void TranslationDone() const { mValuesHash = HashValue(); }
    uint64_t CachedKey() const { return mKey[0]; }
    void CacheKey(uint64_t bits, uint64_t word2) const { mKey[0] = bits, mKey[1] = word2; }
    int MinimumFeatureLevel() const { return mFeatureLevel; }
    void MinimumFeatureLevel(int level) const { mFeatureLevel = level; }

private:
    friend class ASpecializationEffect;
    mutable EffectInstance* mSpecialized = nullptr;
    mutable const void* mSpecializedVariant = nullptr;
    mutable uint64_t mCleanHash = 0;
    mutable uint64_t mKey[2] = {0, 0};
    mutable uint64_t mValuesHash = 0;
    mutable int mFeatureLevel = 0;
};

} // namespace Vyx::Devices
