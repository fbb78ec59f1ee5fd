#pragma once

#include "foundation/Export.h"
#include "text/richtext/Interfaces.h"

namespace Vyx::Text
{

// The rich-text generator of multi-line-text markup, "TEXT_MTEXT": it makes
// MTextParser and MTextSink objects. One instance is registered in the
// universe when the library loads.
class VYX_GRAPHICS_API MTextGenerator final : public RichText::Plexa::IGenerator
{
public:
    static MTextGenerator& Instance();

    MTextGenerator();
    ~MTextGenerator() override;

    const wchar* Name() const override { return u"TEXT_MTEXT"; }
    const wchar* Description() const override { return u"MTEXT RichText::Plexa::IParser v1.0"; }
    RichText::Plexa::Status CreateSink(RichText::Plexa::ISink** sink) override;
    RichText::Plexa::Status CreateParser(RichText::Plexa::IParser** parser) override;
    RichText::Plexa::Status DestroySink(RichText::Plexa::ISink* sink) override;
    RichText::Plexa::Status DestroyParser(RichText::Plexa::IParser* parser) override;
    RichText::Plexa::Status Detach() override;
    bool IsRegistered() const { return mRegistered; }

private:
    bool mRegistered = false;
};

} // namespace Vyx::Text
