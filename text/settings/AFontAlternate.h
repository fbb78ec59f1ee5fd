#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ARefCounted.h"
#include "text/styles/TextString.h"

namespace Vyx::Text
{

// The host's fallback for a face that cannot be served: given a font type
// (1 TrueType, 2 shape font) and a face, it may name another type and face.
class VYX_GRAPHICS_API AFontAlternate : public Objects::ARefCounted
{
public:
    ~AFontAlternate() override = default;
    virtual int CurObjectCount() { return 0; }
    virtual bool GetAlternateFont(int fontType, const TextString& requestedFace, int& alternateType,
                                  TextString& alternateFace) = 0;
};

// The default fallback: changes nothing and answers true.
class VYX_GRAPHICS_API VyxFontAlternate : public AFontAlternate
{
public:
    bool GetAlternateFont(int, const TextString&, int&, TextString&) override { return true; }
};

} // namespace Vyx::Text
