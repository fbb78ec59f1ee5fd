#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/Export.h"
#include "text/richtext/Interfaces.h"

namespace Vyx::Text
{

// Writes the rich-text runs of a parse back as multi-line-text markup, in
// UTF-8, to standard output (or to the file given): per run, its changed
// font group once, heights with their units, its colour when it changed,
// then its text verbatim (a field's text between "%<" and ">%").
class VYX_GRAPHICS_API MTextSink final : public RichText::Plexa::ISink
{
public:
    explicit MTextSink(RichText::Plexa::IGenerator* generator, FILE* out = nullptr)
        : mGenerator(generator), mOut(out)
    {
    }
    ~MTextSink() override = default;

    int32_t State() const override { return mState; }
    RichText::Plexa::Status BeginDocument() override;
    RichText::Plexa::Status Receive(RichText::Plexa::ITextRun& run) override;
    RichText::Plexa::Status Abandon(const RichText::Plexa::IAbandonment& abandonment) override;
    RichText::Plexa::Status EndDocument() override;
    RichText::Plexa::IGenerator* Generator() const override { return mGenerator; }

private:
    FILE* Out() const { return mOut ? mOut : stdout; }
    void Write(const char* text) const;
    void WriteWide(const wchar* text, int32_t length) const;

    RichText::Plexa::IGenerator* mGenerator;
    FILE* mOut;
    uint32_t mLastColor = 0xFFFFFFFFu;
    int32_t mState = 0;
};

} // namespace Vyx::Text
