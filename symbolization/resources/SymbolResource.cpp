/*
 * Owns a symbol's symbolizations and stamps each access through Symbols(), while Clone makes an
 * independent deep copy.
 */
#include "symbolization/resources/SymbolResource.h"

namespace Vyx::Graphics
{
SymbolResource::SymbolResource() : mId(static_cast<unsigned>(NetObjectCount())) {}

SymbolResource::~SymbolResource()
{
    for (Symbols::SE_Symbolization* s : mSymbols)
        delete s;
}

std::vector<Symbols::SE_Symbolization*>& SymbolResource::Symbols()
{
    mStamp.Touch();
    return mSymbols;
}

SymbolResource* SymbolResource::Clone() const
{
    auto* copy = new SymbolResource();
    copy->mSymbols.reserve(mSymbols.size());
    // Null entries are left out, so positions in the copy can differ from the source.
    for (const Symbols::SE_Symbolization* s : mSymbols)
        if (s)
            copy->mSymbols.push_back(new Symbols::SE_Symbolization(*s));
    // The copy inherits the source's last use instead of counting as new.
    copy->mStamp = mStamp;
    return copy;
}
} // namespace Vyx::Graphics
