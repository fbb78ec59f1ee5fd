/*
 * Turns the character records of a TextRenderItemForInstancing into per-instance vertex data.
 * Register places one builder in the process-wide cache under the TextEffectInstance id.
 * ComputeInstanceData reaches the effect instance and the item through their interface ids and
 * builds 25 floats per glyph. The constructor's format describes those same floats, so field
 * offsets, record indices and kRecordFloats have to change together.
 */
#include "text/render/items/TextInstanceBufferBuilder.h"

#include <new>
#include <vector>

#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "text/render/effects/TextEffect.h"
#include "text/render/effects/TextEffectInstance.h"
#include "text/render/items/TextRenderItemForInstancing.h"

namespace Vyx::Text
{

TextInstanceBufferBuilder::TextInstanceBufferBuilder()
{
    mFormat = new (std::nothrow) Devices::AVertexFormat();
    if (!mFormat)
        return;
    mFormat->AddRef();
    // Matrix rows in texture-coordinate sets 1 to 4, colour and opacity in 5,
    // the page rectangle in 6, then the draw-order channel.
    for (int k = 0; k < 6; ++k)
        mFormat->AddField(Devices::VertexField(Devices::eFieldFloat4, Devices::eUsageTexCoord, k * 4, k + 1));
    // Offsets count floats: the six four-float fields fill 0 to 23, so this one stands at 24 and
    // ends the record.
    mFormat->AddField(Devices::VertexField(Devices::eFieldFloat1, Devices::eUsageDrawOrder, 24, 0));
}

TextInstanceBufferBuilder::~TextInstanceBufferBuilder()
{
    if (mFormat)
        mFormat->ReleaseRef();
}

Devices::AVertexFormat* TextInstanceBufferBuilder::RequiredInstanceVertexFormat(Devices::EffectInstance*)
{
    return mFormat;
}

bool TextInstanceBufferBuilder::ComputeInstanceData(Devices::IRenderItem* item, Devices::VertexBufferBuilder& vertices,
                                                    int index, Devices::EffectInstance* instancedEffect,
                                                    Graphics::TraversalState* state)
{
    auto* text = instancedEffect ? static_cast<TextEffectInstance*>(
                                       instancedEffect->GetInterface(TextEffectInstance::InterfaceID()))
                                 : nullptr;
    if (!text || !item)
        return false;
    auto* glyphs = static_cast<TextRenderItemForInstancing*>(
        item->GetInterface(TextRenderItemForInstancing::InterfaceID()));
    if (!glyphs)
        return false;
    TextRenderItemForInstancing::CharacterInfoList* list = glyphs->Characters();
    // An item without a list counts as handled, with nothing written; false is kept for an
    // unsuitable effect or item and for lack of memory.
    if (!list)
        return true;
    // Colour and opacity come from the instance checked above.
    const vec3<float> color = text->Color();
    const float opacity = text->Opacity();
    const Objects::ADevMatrix w = ItemMatrix(*item, state);
    std::vector<float> records;
    try
    {
        records.resize(size_t(list->Count()) * kRecordFloats);
    }
    catch (...)
    {
        // Out of memory: the item is refused and nothing is written.
        return false;
    }
    for (int i = 0; i < list->Count(); ++i)
    {
        const CharacterInfo& c = list->Data()[i];
        float* r = records.data() + size_t(i) * kRecordFloats;
        // Scales the unit rectangle to the glyph box, then moves it to the box's corner, for row
        // vectors. With Width 8, Height 10, X 3 and Y -2, corner (1, 1) lands on (11, 8).
        const float s[4][4] = {{c.Width, 0, 0, 0}, {0, c.Height, 0, 0}, {0, 0, 1, 0}, {c.X, c.Y, 0, 1}};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
            {
                float sum = 0.0f;
                // The glyph matrix is the left factor, so it applies before the world matrix;
                // swapped, the box would be scaled and shifted along world axes.
                for (int j = 0; j < 4; ++j)
                    sum += s[row][j] * w(j, k);
                r[row * 4 + k] = sum;
            }
        r[16] = color.x, r[17] = color.y, r[18] = color.z, r[19] = opacity;
        r[20] = c.ULeft, r[21] = c.VBottom, r[22] = c.URight, r[23] = c.VTop;
        r[24] = 1.0f;
    }
    if (index == kAppend && list->Count() > 0)
        vertices.AddVertices(list->Count(), records.data());
    return true;
}

bool TextInstanceBufferBuilder::Register()
{
    Graphics::Instancing::InstanceBufferBuilderCache* cache = Graphics::Instancing::InstanceBufferBuilderCache::Instance();
    if (!cache)
        return false;
    // An entry already in the cache is kept, so repeated calls succeed without building another.
    if (cache->Builder(TextEffectInstance::InterfaceID()))
        return true;
    Objects::AutoPtr<Graphics::Instancing::AInstanceBufferBuilder> builder(new (std::nothrow)
                                                                              TextInstanceBufferBuilder());
    if (!builder.Get())
        return false;
    cache->Add(TextEffectInstance::InterfaceID(), builder);
    // Reads the cache back, so a builder that was not stored is reported as false.
    return cache->Builder(TextEffectInstance::InterfaceID()) != nullptr;
}

} // namespace Vyx::Text
