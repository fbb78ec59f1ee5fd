#pragma once

#include <vector>

#include "platform/stylization/SE_Symbolization.h"
#include "platform/symbols/SymbolInstance.h"

namespace Vyx::Symbols
{
class SE_SymbolManager;
class SE_BufferPool;

// Turns parsed symbol instances into styles: one symbolization per
// instance, one style per line style of its definition.
class VYX_STYLIZATION_API SE_StyleVisitor
{
public:
    SE_StyleVisitor(SE_SymbolManager* manager, SE_BufferPool* pool) : mManager(manager), mPool(pool) {}

    // Appends the symbolizations (owned by the caller).
    void Convert(std::vector<SE_Symbolization*>& out, JexaModel::CompositeSymbolization* composite);

private:
    SE_SymbolManager* mManager;
    SE_BufferPool* mPool;
};
} // namespace Vyx::Symbols
