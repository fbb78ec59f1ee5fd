#pragma once

#include <vector>

#include "foundation/Export.h"
#include "foundation/LastUseStamp.h"
#include "foundation/NetObjectCount.h"
#include "platform/stylization/SE_Symbolization.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Graphics
{
// One loaded symbol definition: the stylization library's symbolizations
// (owned), the name it is cached under and the frame it was last used in.
class VYX_GRAPHICS_API SymbolResource : public Objects::NetObjectCountImpl<SymbolResource>
{
    VYX_NET_OBJECT_COUNT(SymbolResource);

public:
    SymbolResource();
    SymbolResource(const SymbolResource&) = delete;
    SymbolResource& operator=(const SymbolResource&) = delete;
    ~SymbolResource();

    unsigned Id() const { return mId; }
    // The symbolizations; stamps the resource with the current frame (safe
    // from many threads at once).
    std::vector<Symbols::SE_Symbolization*>& Symbols();
    Objects::UString* Name() const { return mName; }
    void Name(Objects::UString* name) { mName = name; }
    int Stamp() const { return mStamp.Frame(); }
    // A deep copy: every symbolization and style copied; no name.
    SymbolResource* Clone() const;

private:
    unsigned mId;
    std::vector<Symbols::SE_Symbolization*> mSymbols;
    Objects::UString* mName = nullptr;
    LastUseStamp mStamp;
};
} // namespace Vyx::Graphics
