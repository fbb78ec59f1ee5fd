/*
 * Makes and destroys text sinks and keeps one generator registered with the universe. The
 * constructor registers and remembers whether that failed; the destructor unregisters only while
 * the flag is clear.
 */
#include "text/markup/TextGenerator.h"

#include <new>

#include "text/markup/TextSink.h"
#include "text/richtext/UniverseElement.h"

namespace Vyx::Text
{
using namespace RichText::Plexa;

TextGenerator& TextGenerator::Instance()
{
    static TextGenerator generator;
    return generator;
}

// Registered when the library loads.
static const bool gTextGeneratorLoaded = (TextGenerator::Instance(), true);

TextGenerator::TextGenerator()
{
    mUnregistered = UniverseElement::Instance().Register(this) != kOk;
}

TextGenerator::~TextGenerator()
{
    if (!mUnregistered)
        UniverseElement::Instance().Unregister(this);
}

const wchar* TextGenerator::Name() const
{
    return u"VYXTEXT";
}

const wchar* TextGenerator::Description() const
{
    return u"Convert to VYX text intermediate structure.\nVersion: 1.0\nParser: Unsupport\nSink: Support\n";
}

Status TextGenerator::CreateSink(ISink** sink)
{
    if (!sink)
        return kInvalidArgument;
    *sink = new (std::nothrow) TextSink(this);
    // Running out of memory gives the same status as a null argument, with null stored in `*sink`.
    return *sink ? kOk : kInvalidArgument;
}

Status TextGenerator::CreateParser(IParser** parser)
{
    if (!parser)
        return kInvalidArgument;
    *parser = nullptr;
    return kNotSupported;
}

Status TextGenerator::DestroySink(ISink* sink)
{
    // The cast yields null for a null pointer or another class of sink, so only a TextSink is
    // deleted.
    auto* own = dynamic_cast<TextSink*>(sink);
    if (!own)
        return kInvalidArgument;
    delete own;
    return kOk;
}

Status TextGenerator::DestroyParser(IParser* parser)
{
    return parser ? kNotSupported : kInvalidArgument;
}

Status TextGenerator::Detach()
{
    // Setting the flag keeps the destructor from calling Unregister later.
    mUnregistered = true;
    return kOk;
}

} // namespace Vyx::Text
