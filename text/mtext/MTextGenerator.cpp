/*
 * Registers the multi-line-text generator with the universe and makes and destroys its parsers and
 * sinks. The shared instance registers in its constructor and unregisters in its destructor,
 * unless Detach came in between.
 */
#include "text/mtext/MTextGenerator.h"

#include <new>

#include "text/mtext/MTextParser.h"
#include "text/mtext/MTextSink.h"
#include "text/richtext/UniverseElement.h"

namespace Vyx::Text
{
using namespace RichText::Plexa;

MTextGenerator& MTextGenerator::Instance()
{
    static MTextGenerator generator;
    return generator;
}

// Registered when the library loads.
static const bool gMTextGeneratorLoaded = (MTextGenerator::Instance(), true);

MTextGenerator::MTextGenerator()
{
    // A refused registration leaves the generator usable, but the destructor then has nothing to
    // withdraw.
    mRegistered = UniverseElement::Instance().Register(this) == kOk;
}

MTextGenerator::~MTextGenerator()
{
    if (mRegistered)
        UniverseElement::Instance().Unregister(this);
}

Status MTextGenerator::CreateSink(ISink** sink)
{
    if (!sink)
        return kInvalidArgument;
    *sink = new (std::nothrow) MTextSink(this);
    // Running out of memory answers the same status as a null argument; the caller's pointer is
    // null in that case.
    return *sink ? kOk : kInvalidArgument;
}

Status MTextGenerator::CreateParser(IParser** parser)
{
    if (!parser)
        return kInvalidArgument;
    *parser = new (std::nothrow) MTextParser(this);
    return *parser ? kOk : kInvalidArgument;
}

Status MTextGenerator::DestroySink(ISink* sink)
{
    if (!sink)
        return kInvalidArgument;
    delete sink;
    return kOk;
}

Status MTextGenerator::DestroyParser(IParser* parser)
{
    if (!parser)
        return kInvalidArgument;
    delete parser;
    return kOk;
}

Status MTextGenerator::Detach()
{
    // Clearing the flag keeps the destructor from calling Unregister.
    mRegistered = false;
    return kOk;
}

} // namespace Vyx::Text
