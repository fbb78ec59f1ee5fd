#pragma once

#include <cstdint>

#include "text/markup/TextAmbient.h"
#include "text/richtext/Elements.h"
#include "text/richtext/Interfaces.h"

namespace Vyx::Text
{

// The environment a parse of a full text's markup runs in: ambient style
// and transform (empty unless set), the style table, the sink that builds
// the text, no reference resolver unless set, the canvas colour and the
// host's ambient values.
class TextEnvironment final : public RichText::Plexa::IEnvironment
{
public:
    TextEnvironment() = default;
    // Copies the ambient style and transform particle by particle, the rest
    // field by field.
    TextEnvironment(const TextEnvironment& other);
    TextEnvironment& operator=(const TextEnvironment&) = delete;
    ~TextEnvironment() override = default;

    RichText::Plexa::IStyleDescription* AmbientStyle() override { return &mAmbientStyle; }
    RichText::Plexa::ITransform* AmbientTransform() override { return &mAmbientTransform; }
    RichText::Plexa::IStyleTable* StyleDictionary() override { return mStyleTable; }
    RichText::Plexa::ISink* Sink() override { return mSink; }
    RichText::Plexa::IReferenceResolver* References() override { return mResolver; }
    RichText::Plexa::Color CanvasColor() override { return mCanvasColor; }

    RichText::Plexa::Status SetSink(RichText::Plexa::ISink* sink);
    RichText::Plexa::Status SetResolver(RichText::Plexa::IReferenceResolver* resolver);
    RichText::Plexa::Status SetTextAmbient(TextAmbient* ambient);
    RichText::Plexa::Status SetStyleTable(RichText::Plexa::IStyleTable* table);
    void SetCanvasColor(RichText::Plexa::Color color) { mCanvasColor = color; }
    // A style particle merged into the ambient style.
    RichText::Plexa::Status UpdateAmbientStyle(const RichText::Plexa::Particle& particle);
    // A transform particle appended to the ambient transform.
    RichText::Plexa::Status UpdateAmbientTransform(const RichText::Plexa::TransformParticle& particle);
    TextAmbient* GetTextAmbient() const { return mAmbient; }
    int32_t ConsumeState() const { return mConsumeState; }
    void ConsumeState(int32_t state) { mConsumeState = state; }

private:
    void CopyFrom(const TextEnvironment& other);

    RichText::Plexa::StyleDescriptionElement mAmbientStyle;
    RichText::Plexa::TransformElement mAmbientTransform;
    RichText::Plexa::IStyleTable* mStyleTable = nullptr;
    RichText::Plexa::ISink* mSink = nullptr;
    RichText::Plexa::IReferenceResolver* mResolver = nullptr;
    RichText::Plexa::Color mCanvasColor = 0xFF000000u;
    TextAmbient* mAmbient = nullptr;
    int32_t mConsumeState = 0;
};

} // namespace Vyx::Text
