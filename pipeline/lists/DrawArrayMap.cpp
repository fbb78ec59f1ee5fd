/*
 * Sorts states into arrays by a key taken from each state, so that Draw can run through one array
 * after the other. Add finds or creates the array of the key and hands it the state. Draw and
 * Clear both delete the arrays, and with them the states, and leave the map empty to be filled
 * anew.
 */
#include "pipeline/lists/DrawArrayMap.h"

#include "core/states/TraversalState.h"
#include "pipeline/agents/MaterialKeys.h"

namespace Vyx
{
namespace Graphics
{
DrawArrayMap::DrawKey::DrawKey(TraversalState* state)
{
    // Only the first item is looked at; the others enter the key through their number alone.
    Devices::ListOfRenderables& items = state->RenderItems();
    itemCount = items.Count();
    Devices::IRenderItem* first = itemCount > 0 ? items[0] : nullptr;
    Devices::EffectInstance* instance = DrawInstanceOf(first);
    effectInstance = instance;
    if (first)
        if (Devices::IRenderGeom* geometry = first->RenderGeometry())
            geometryKey = geometry->VertexFormat();
    effectValue = instance ? InstanceSortValueOf(instance) : 0;
}

DrawArrayMap::DrawKey& DrawArrayMap::DrawKey::operator=(const DrawKey& other)
{
    effectInstance = other.effectInstance;
    geometryKey = other.geometryKey;
    effectValue = other.effectValue;
    itemCount = other.itemCount;
    return *this;
}

uint64_t DrawArrayMap::DrawKey::Hash(const DrawKey& key) const
{
    // Equal keys must hash alike: Equals compares the effect keys of the instances, not their
    // addresses, so the hash starts from the effect key too.
    uint64_t h = EffectKeyOf(key.effectInstance.Get());
    auto mix = [&h](uint64_t v) { h ^= v + 0x9e3779b9ull + (h << 6) + (h >> 2); };
    mix(uint64_t(reinterpret_cast<uintptr_t>(key.geometryKey.Get())));
    mix(key.effectValue);
    mix(uint64_t(int64_t(key.itemCount)));
    return h;
}

bool DrawArrayMap::DrawKey::Equals(const DrawKey& a, const DrawKey& b) const
{
    Devices::EffectInstance* ea = a.effectInstance.Get();
    Devices::EffectInstance* eb = b.effectInstance.Get();
    // Two keys without an instance can still be equal; one with and one without cannot.
    if ((ea == nullptr) != (eb == nullptr))
        return false;
    if (ea && EffectKeyOf(ea) != EffectKeyOf(eb))
        return false;
    return a.itemCount == b.itemCount && a.geometryKey.Get() == b.geometryKey.Get() &&
           a.effectValue == b.effectValue;
}

DrawArrayMap::~DrawArrayMap()
{
    Clear();
}

bool DrawArrayMap::Add(TraversalState* state)
{
    // The map grows when it holds more than two keys per bucket: at a capacity of 41, once 83 keys
    // are held, 82 is asked for.
    if (mMap.Count() > 2 * mMap.Capacity())
        mMap.SetCapacity(2 * mMap.Capacity());
    DrawKey key(state);
    // A reference to the map's own slot: storing the new array through it fills the entry.
    DrawArray*& array = mMap.FindOrAdd(key, nullptr);
    if (!array)
    {
        array = new DrawArray();
        if (!array)
            return false;
    }
    return array->Add(state);
}

int DrawArrayMap::Draw(Devices::ADrawContext& dc)
{
    int drawn = 0;
    auto it = mMap.GetIterator();
    while (it.MoveNext())
    {
        DrawArray*& array = it.Current().mValue;
        if (!array)
            continue;
        // An array that stops early on an abort is deleted all the same, together with its undrawn
        // states.
        drawn += array->Draw(dc);
        delete array;
        array = nullptr;
    }
    mMap.Clear();
    return drawn;
}

DrawArray* DrawArrayMap::Largest() const
{
    DrawArray* best = nullptr;
    auto it = mMap.GetIterator();
    while (it.MoveNext())
    {
        DrawArray* array = it.Current().mValue;
        if (array && (!best || array->Count() > best->Count()))
            best = array;
    }
    return best;
}

void DrawArrayMap::Clear()
{
    auto it = mMap.GetIterator();
    while (it.MoveNext())
    {
        delete it.Current().mValue;
        it.Current().mValue = nullptr;
    }
    mMap.Clear();
}
} // namespace Graphics
} // namespace Vyx
