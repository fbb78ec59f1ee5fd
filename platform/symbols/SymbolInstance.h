/*
 * Ownership runs downwards here: a composite holds its collection by value, the collection owns
 * its instances and an instance owns its definition, so destroying the composite destroys all of
 * them. The getters return pointers that remain owned by these objects.
 */
#pragma once

#include <memory>

#include "platform/symbols/SymbolDefinition.h"

namespace JexaModel
{
// A use of a symbol definition, which it owns.
class VYX_SYMBOLS_API SymbolInstance
{
public:
    // The definition held before is destroyed, so pointers obtained earlier from
    // GetSymbolDefinition() dangle. Passing null leaves the instance without a definition.
    void AdoptSymbolDefinition(SymbolDefinition* definition) { mDefinition.reset(definition); }
    SymbolDefinition* GetSymbolDefinition() const { return mDefinition.get(); }
    void SetUsageContext(int context) { mUsageContext = context; }
    int GetUsageContext() const { return mUsageContext; }

private:
    std::unique_ptr<SymbolDefinition> mDefinition;
    int mUsageContext = 0;
};

// A list that owns its elements.
template <class T> class JexaOwnerCollection
{
public:
    void Adopt(T* item)
    {
        // A null is dropped and GetCount() stays as it was.
        if (item)
            mItems.emplace_back(item);
    }
    int GetCount() const { return static_cast<int>(mItems.size()); }
    // The index is not checked; it must lie between 0 and GetCount() - 1.
    T* GetAt(int i) const { return mItems[static_cast<size_t>(i)].get(); }

private:
    std::vector<std::unique_ptr<T>> mItems;
};

// Symbol instances drawn together.
class VYX_SYMBOLS_API CompositeSymbolization
{
public:
    JexaOwnerCollection<SymbolInstance>* GetSymbolCollection() { return &mSymbols; }
    const JexaOwnerCollection<SymbolInstance>* GetSymbolCollection() const { return &mSymbols; }

private:
    JexaOwnerCollection<SymbolInstance> mSymbols;
};
} // namespace JexaModel
