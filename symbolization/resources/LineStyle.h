#pragma once

#include <memory>

#include "foundation/Export.h"
#include "foundation/LastUseStamp.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/ARefCounted.h"
#include "symbolization/resources/SymbolResource.h"

namespace Vyx::Graphics
{
class SymbolRenderer;

// A symbol resource (the style's own copy) bound to a scale and to world or
// screen space and evaluated for a renderer: the value of the style-graph
// inputs "LineStyle" and "LinePattern".
class VYX_GRAPHICS_API LineStyle : public Objects::ARefCounted, public Objects::NetObjectCountImpl<LineStyle>
{
    VYX_NET_OBJECT_COUNT(LineStyle);

public:
    // Takes the resource over.
    LineStyle(SymbolResource* resource, double scaleX, double scaleY, bool screenSpace);
    LineStyle(const LineStyle&) = delete;
    LineStyle& operator=(const LineStyle&) = delete;
    ~LineStyle() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    unsigned Id() const { return mId; }
    // The resource; stamps the style with the current frame (safe from many
    // threads at once).
    SymbolResource* SymbolRes();
    void SymbolRes(SymbolResource* resource);
    double ScaleX() const { return mScaleX; }
    double ScaleY() const { return mScaleY; }
    bool IsScreenSpace() const { return mScreenSpace; }
    Objects::UString* Name() const { return mName; }
    void Name(Objects::UString* name) { mName = name; }
    int Stamp() const { return mStamp.Frame(); }

    // Evaluates every style for the renderer's millimetre and pixel factors
    // and the scale; nothing without a renderer or resource.
    void Evaluate(SymbolRenderer* renderer);
    // True when only the cache holds the style and it was last used more
    // than `maxAge` frames before `stamp`.
    bool DisposeOld(int stamp, int maxAge);

    // Records in the symbolization whether it repeats one plain dash along
    // the line (one line style of one polyline without flags, lying on the
    // line), and the gap its repetitions leave (the repeat length less the
    // dash's end). Run by Evaluate, before the style is shared by threads.
    static void AnalyseRepeat(Symbols::SE_Symbolization& symbolization);

private:
    unsigned mId;
    std::unique_ptr<SymbolResource> mResource;
    double mScaleX, mScaleY;
    bool mScreenSpace;
    Objects::UString* mName = nullptr;
    LastUseStamp mStamp;
};
} // namespace Vyx::Graphics
