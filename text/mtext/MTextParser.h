#pragma once

#include "foundation/Export.h"
#include "text/richtext/Interfaces.h"

namespace Vyx::Text
{

// Reads multi-line-text markup and delivers it as rich-text runs to the sink
// of an environment. Malformed markup is handed to the sink's abandon
// operation with its status code, and the parse ends with 0x80010000; runs
// already delivered stay with the sink.
class VYX_GRAPHICS_API MTextParser final : public RichText::Plexa::IParser
{
public:
    // Groups nest at most this deep; deeper markup is refused as unbalanced.
    static constexpr int kMaxGroupDepth = 64;

    explicit MTextParser(RichText::Plexa::IGenerator* generator) : mGenerator(generator) {}
    ~MTextParser() override = default;

    // A negative length reads up to the terminating zero.
    RichText::Plexa::Status Parse(const wchar* markup, int32_t length,
                                  RichText::Plexa::IEnvironment* environment) override;
    RichText::Plexa::IGenerator* Generator() const override { return mGenerator; }

private:
    RichText::Plexa::IGenerator* mGenerator;
};

} // namespace Vyx::Text
