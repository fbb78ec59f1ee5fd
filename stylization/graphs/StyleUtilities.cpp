/*
 * Appends a plain-text report about one fragment's attribute caches to a file.
 * DescribeAttributeCaches opens and closes the file itself, WriteIDs prints one list of ids, and
 * Narrowed turns wide names into the char strings that fprintf expects.
 */
#include "stylization/graphs/StyleUtilities.h"

#include <cstdio>
#include <vector>

#include "core/states/TraversalState.h"
#include "core/style/StyleFragment.h"
#include "platform/devices/Parameter.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"

namespace Vyx::Graphics
{
namespace
{
// The low byte of each of the first 399 characters, then a zero.
struct Narrowed
{
    // With the terminating zero the buffer takes 400 bytes.
    static constexpr int kMaxCharacters = 399;
    char text[kMaxCharacters + 1];

    // A null name gives an empty string. Characters above 0xFF lose their high bits: U+0141 is
    // written as 0x41, the letter A.
    explicit Narrowed(const Objects::UString* name)
    {
        int count = 0;
        if (name)
            for (const wchar* c = name->Text(); count < kMaxCharacters && *c; ++c)
                text[count++] = static_cast<char>(*c & 0xFF);
        text[count] = '\0';
    }
};

// `heading` is used as the format string, so it must contain exactly one %d, for the count. A null
// parameter prints a count of 0 and no ids.
void WriteIDs(FILE* file, const char* heading, Devices::AParameter* parameter)
{
    const std::vector<Objects::UString*> ids =
        parameter ? parameter->AsUStringArray() : std::vector<Objects::UString*>();
    std::fprintf(file, heading, static_cast<int>(ids.size()));
    for (Objects::UString* id : ids)
        std::fprintf(file, "  %s\n", Narrowed(id).text);
}
} // namespace

void StyleUtilities::DescribeAttributeCaches(const Objects::KString& path, StyleFragment* fragment,
                                             const StyleGraphContext* context)
{
    if (!fragment)
        return;
    // Opened in append mode, so successive reports collect in one file.
    FILE* file = OS::ufopen(path.TextData(), "a");
    if (!file)
        return;
    std::fprintf(file, "Describing Attribute Caches for StyleFragment %s\n", Narrowed(fragment->Name()).text);
    WriteIDs(file, "Input Cache IDs (%d):\n", fragment->EffectiveInput(StyleFragment::InputCacheID()));
    WriteIDs(file, "Output Cache IDs (%d):\n", fragment->Output(StyleFragment::OutputCacheID()));
    if (context && context->traversalState)
        std::fprintf(file, "InputType from context: %s\n", Narrowed(context->traversalState->InputType()).text);
    std::fclose(file);
}

} // namespace Vyx::Graphics
