#pragma once

#include "foundation/Export.h"
#include "text/richtext/Interfaces.h"

namespace Vyx::Text
{

// The rich-text generator "VYXTEXT": it makes the sinks that build full
// texts (TextSink); it makes no parsers. One instance is registered in the
// universe when the library loads.
class VYX_GRAPHICS_API TextGenerator final : public RichText::Plexa::IGenerator
{
public:
    static TextGenerator& Instance();

    TextGenerator();
    // Leaves the universe first when still registered.
    ~TextGenerator() override;
    TextGenerator(const TextGenerator&) = delete;
    TextGenerator& operator=(const TextGenerator&) = delete;

    const wchar* Name() const override;
    const wchar* Description() const override;
    RichText::Plexa::Status CreateSink(RichText::Plexa::ISink** sink) override;
    // 0x8000FFFF: this generator reads no format.
    RichText::Plexa::Status CreateParser(RichText::Plexa::IParser** parser) override;
    RichText::Plexa::Status DestroySink(RichText::Plexa::ISink* sink) override;
    RichText::Plexa::Status DestroyParser(RichText::Plexa::IParser* parser) override;
    RichText::Plexa::Status Detach() override;
    bool IsRegistered() const { return !mUnregistered; }

private:
    bool mUnregistered = true;
};

} // namespace Vyx::Text
