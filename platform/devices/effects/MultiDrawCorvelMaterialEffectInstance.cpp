/*
 * Collects the materials of several uber instances as records in one structured buffer, so that
 * each material is known by its index. A fitting buffer must be attached first, since adding is
 * refused without one. Sources are then appended to mMaterials, and the position there is also the
 * record's position in the buffer. The list outlives the buffer: attaching another one writes all
 * listed records again. An optional default material has no source and can only stand at index 0.
 */
#include "platform/devices/effects/MultiDrawCorvelMaterialEffectInstance.h"

#include <cstring>
#include <mutex>

#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
Vyx::Objects::UString* MaterialsName()
{
    static Vyx::Objects::UString* const name = Vyx::Objects::Intern(u"Materials");
    return name;
}

UberAdvancedMaterialEffectInstance* AsUber(EffectInstance* e)
{
    return e ? static_cast<UberAdvancedMaterialEffectInstance*>(
                   e->GetInterface(UberAdvancedMaterialEffectInstance::InterfaceID()))
             : nullptr;
}
} // namespace

MultiDrawCorvelMaterialEffectInstance::MultiDrawCorvelMaterialEffectInstance(ARenderEffect* effect)
    : EffectInstance(effect)
{
    // Added when the effect does not supply the parameter itself. Both MaterialBuffer methods look
    // it up by name, and without it no buffer could be attached.
    if (!mParameters[MaterialsName()])
    {
        AParameter* p = new AParameter(MaterialsName(), AParameter::eBuffer);
        if (p)
        {
            p->Flags(0);
            mParameters.Add(p);
        }
    }
}

Vyx::Objects::UString* MultiDrawCorvelMaterialEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id =
        Vyx::Objects::Intern(u"Vyx.Devices.MultiDrawCorvelMaterialEffectInstance");
    return id;
}

void* MultiDrawCorvelMaterialEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

Vyx::Objects::UString* MultiDrawCorvelMaterialEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* MultiDrawCorvelMaterialEffectInstance::Clone()
{
    return Completed(new MultiDrawCorvelMaterialEffectInstance(*this));
}

EffectInstance* MultiDrawCorvelMaterialEffectInstance::Create(ARenderEffect* effect)
{
    return new MultiDrawCorvelMaterialEffectInstance(effect);
}

AStructuredBuffer* MultiDrawCorvelMaterialEffectInstance::MaterialBuffer() const
{
    const AParameter* p = mParameters[MaterialsName()];
    Vyx::Objects::ARefCounted* held = p ? p->AsCountedObject() : nullptr;
    return held ? static_cast<AStructuredBuffer*>(held->GetInterface(AStructuredBuffer::InterfaceID()))
                : nullptr;
}

bool MultiDrawCorvelMaterialEffectInstance::MaterialBuffer(Vyx::Objects::ARefCounted* buffer)
{
    AParameter* p = mParameters[MaterialsName()];
    auto* structured =
        buffer ? static_cast<AStructuredBuffer*>(buffer->GetInterface(AStructuredBuffer::InterfaceID()))
               : nullptr;
    // The buffer must hold the full capacity from the start, however few materials are listed, so
    // WriteRecord need only check the index against kMaterialCapacity.
    const bool fits = structured && structured->IsValid() &&
                      structured->SizeInMemory() >=
                          kMaterialCapacity * UberAdvancedMaterialEffectInstance::kMaterialRecordBytes;
    if (!p || !fits)
    {
        // A null or unfit buffer also detaches the present one. Adding then fails until a fitting
        // buffer is set, but the list of materials stays.
        if (p)
            p->AsCountedObject(nullptr);
        return false;
    }
    p->AsCountedObject(structured);
    // Materials listed under an earlier buffer keep their indices, so their records are written to
    // the same positions in the new one.
    for (int i = 0; i < MaterialCount(); ++i)
        WriteRecord(i);
    return true;
}

int MultiDrawCorvelMaterialEffectInstance::IndexOf(const EffectInstance* source) const
{
    // A null source stands for the default material and matches only at index 0 once that has been
    // added; otherwise null gives -1.
    for (size_t i = 0; i < mMaterials.size(); ++i)
        if (mMaterials[i].Get() == source && (source || (i == 0 && mHasDefault)))
            return static_cast<int>(i);
    return -1;
}

EffectInstance* MultiDrawCorvelMaterialEffectInstance::MaterialAt(int index) const
{
    return index >= 0 && index < MaterialCount() ? mMaterials[static_cast<size_t>(index)].Get() : nullptr;
}

bool MultiDrawCorvelMaterialEffectInstance::CanAdd(EffectInstance* source) const
{
    if (!AsUber(source) || !MaterialBuffer())
        return false;
    // A source already listed is accepted even at full capacity, because it needs no new record.
    return IndexOf(source) >= 0 || MaterialCount() < kMaterialCapacity;
}

void MultiDrawCorvelMaterialEffectInstance::WriteRecord(int index)
{
    AStructuredBuffer* buffer = MaterialBuffer();
    if (!buffer || index < 0 || index >= kMaterialCapacity)
        return;
    // The record is put together before the lock is taken, so the buffer is locked only for the
    // copy and the touch. An entry without a source gets the default record.
    float record[UberAdvancedMaterialEffectInstance::kMaterialRecordFloats];
    if (UberAdvancedMaterialEffectInstance* uber = AsUber(MaterialAt(index)))
        uber->WriteMaterialRecord(record);
    else
        UberAdvancedMaterialEffectInstance::DefaultMaterialRecord(record);
    std::lock_guard guard(buffer->Lock());
    // Records lie back to back: index 2 starts at twice kMaterialRecordBytes.
    std::memcpy(buffer->Data() +
                    static_cast<size_t>(index) * UberAdvancedMaterialEffectInstance::kMaterialRecordBytes,
                record, sizeof(record));
    buffer->Touch();
}

int MultiDrawCorvelMaterialEffectInstance::AddSourceEffect(UberAdvancedMaterialEffectInstance* source)
{
    if (!CanAdd(source))
        return -1;
    // Adding a listed source again returns its old index and rewrites its record, which brings
    // changed values into the buffer. After a default at 0, adding A, B and A gives 1, 2 and 1.
    int index = IndexOf(source);
    if (index < 0)
    {
        try
        {
            mMaterials.emplace_back(source);
        }
        catch (...)
        {
            // Out of memory: the source is not listed and the caller hears -1.
            return -1;
        }
        index = MaterialCount() - 1;
    }
    WriteRecord(index);
    return index;
}

int MultiDrawCorvelMaterialEffectInstance::AddDefaultEffect()
{
    if (!MaterialBuffer())
        return -1;
    if (mHasDefault)
        return 0;
    // Index 0 is taken once sources are listed: their indices stay theirs.
    if (!mMaterials.empty())
        return -1;
    try
    {
        // The empty entry keeps position 0 occupied, so the first source added afterwards gets
        // index 1.
        mMaterials.emplace_back();
    }
    catch (...)
    {
        // Out of memory: no default material.
        return -1;
    }
    mHasDefault = true;
    WriteRecord(0);
    return 0;
}

AVertexFormat* MultiDrawCorvelMaterialEffectInstance::RequiredVertexFormat(const void*) const
{
    // All sources are uber instances, so their vertex layout serves the whole set and the argument
    // is not used.
    return UberAdvancedMaterialEffectInstance::VertexLayout();
}

} // namespace Vyx::Devices
