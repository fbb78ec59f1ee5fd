#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Export.h"
#include "text/render/generators/IRenderableGenerator.h"
#include "text/render/generators/RenderableTextRun.h"

namespace Vyx::Devices
{
class ADrawContext;
}

namespace Vyx::Text
{
class AFullText;

// Picks a node's generators from its text flags (0x100 geometry text, else
// 0x4 levels of detail, else 0x2 smooth glyphs, else texture text), builds its
// level ladder and asks the generators for the render items of every run,
// with decoration lines and background rectangles.
class VYX_GRAPHICS_API RenderableGeneratorFacade
{
public:
    enum ETextFlag : uint32_t
    {
        eSmoothGlyphs = 0x2,
        eLevelsOfDetail = 0x4,
        eGeometryText = 0x100,
    };

    RenderableGeneratorFacade(Devices::ADrawContext& context, ATextNode* node);
    ~RenderableGeneratorFacade();
    RenderableGeneratorFacade(const RenderableGeneratorFacade&) = delete;
    RenderableGeneratorFacade& operator=(const RenderableGeneratorFacade&) = delete;

    int Initialize(uint32_t textFlags);
    // Inserts in ascending order of SupportsMaxResolution (equal values keep their order).
    static void AddGenerator(std::vector<std::unique_ptr<IRenderableGenerator>>& list,
                             std::unique_ptr<IRenderableGenerator> generator);
    int BuildLodTable(AFullText* text, TextLodCache* cache);
    int GenerateRenderable(AFullText* text, uint32_t levelIndex, uint32_t renderFlags, float pixelSize,
                           LodRenderableTextRun* target, LodRenderableTextRun* shapeFontTarget);
    int GenerateBackground(AFullText* text, LodRenderableTextRun* target, uint32_t renderFlags);

    const std::vector<std::unique_ptr<IRenderableGenerator>>& Generators() const { return mGenerators; }
    const std::vector<std::unique_ptr<IRenderableGenerator>>& ShapeFontGenerators() const { return mShapeFontGenerators; }
    IRenderableGenerator* BackgroundGenerator() const { return mBackground.get(); }

private:
    Vyx_Text_Status GenerateRunRenderables(const ATextRun& run, uint32_t key, uint32_t renderFlags, float pixelSize,
                                           IRenderableGenerator& generator, RenderableTextRun& entry);
    void AddDecorationLines(const ATextRun& run, uint32_t key, uint32_t renderFlags, Devices::ListOfRenderables& items,
                            float underlineOffset, float overlineOffset);
    void AppendRunBackground(const ATextRun& run, const TextStyle& style, float ox, float oy);

    std::vector<std::unique_ptr<IRenderableGenerator>> mGenerators;
    std::vector<std::unique_ptr<IRenderableGenerator>> mShapeFontGenerators;
    std::unique_ptr<IRenderableGenerator> mBackground;
    Devices::ADrawContext* mContext;
    ATextNode* mNode;
};

} // namespace Vyx::Text
