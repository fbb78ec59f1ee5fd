#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vyx::Fuzz
{
// One reader of outside input, called the same way by its libFuzzer target
// and by the corpus replay test. `read` answers whether the reader accepted
// the input; a reader whose own answer carries its reason (an error text
// rather than a report) hands that reason back in `reason`. Faults that are
// not answers (a reader's own text refused, a round trip that changes what
// was read) end the process through Fault.
struct Target
{
    const char* name;
    bool (*read)(const uint8_t* data, size_t size, std::string& reason);
};

// Every target, in a fixed order, and one by name (null when unknown).
const std::vector<Target>& Targets();
const Target* FindTarget(const std::string& name);

// What one input gave: the reader's answer and how many reports (errors and
// warnings through Sys and ObjModel, or a reason) came with it.
struct Answer
{
    bool accepted = false;
    int reports = 0;
};

// Starts the library once for the whole process, with the standard script
// fragments registered and its reports counted rather than written out.
void Start();
// Runs one input through a target.
Answer Run(const Target& target, const uint8_t* data, size_t size);
// A refusal must say why: true when the answer is one a reader may give.
inline bool Answered(const Answer& a)
{
    return a.accepted || a.reports > 0;
}

// Writes what went wrong to stderr and aborts: the fuzzer keeps the input.
[[noreturn]] void Fault(const std::string& what);

// A file of this process holding the bytes, for readers that take a path;
// rewritten on every call with the same `name`. Empty when it cannot be written.
std::string InputFile(const char* name, const uint8_t* data, size_t size);

// The targets (fuzz/targets/).
bool ReadScriptFragment(const uint8_t* data, size_t size, std::string& reason);
bool ReadFragmentGraph(const uint8_t* data, size_t size, std::string& reason);
bool ReadShadeFragment(const uint8_t* data, size_t size, std::string& reason);
bool ReadEffectFile(const uint8_t* data, size_t size, std::string& reason);
bool ReadCompiledEffect(const uint8_t* data, size_t size, std::string& reason);
bool ReadTextureFile(const uint8_t* data, size_t size, std::string& reason);
bool ReadPngImage(const uint8_t* data, size_t size, std::string& reason);
bool ReadExrImage(const uint8_t* data, size_t size, std::string& reason);
bool ReadPackageZip(const uint8_t* data, size_t size, std::string& reason);
bool ReadPackagePart(const uint8_t* data, size_t size, std::string& reason);
bool CheckStoreOutline(const uint8_t* data, size_t size, std::string& reason);
bool ReadWorldPackage(const uint8_t* data, size_t size, std::string& reason);
bool ReadHostStream(const uint8_t* data, size_t size, std::string& reason);
bool ReadMTextMarkup(const uint8_t* data, size_t size, std::string& reason);
bool LayOutMarkup(const uint8_t* data, size_t size, std::string& reason);
bool ReadStyleGraph(const uint8_t* data, size_t size, std::string& reason);
bool ReadFontFile(const uint8_t* data, size_t size, std::string& reason);
bool ReadShapeFont(const uint8_t* data, size_t size, std::string& reason);
bool ReadSymbolDefinition(const uint8_t* data, size_t size, std::string& reason);
bool ReadLineStyleRecord(const uint8_t* data, size_t size, std::string& reason);
bool ReadLineStrokeRecord(const uint8_t* data, size_t size, std::string& reason);
bool ReadLineStyleStream(const uint8_t* data, size_t size, std::string& reason);
bool ReadFragmentLibrary(const uint8_t* data, size_t size, std::string& reason);
bool ReadViewRecord(const uint8_t* data, size_t size, std::string& reason);

// Writes the seeds the library makes itself (its registered fragments' XML,
// a texture file, a PNG image, saved worlds, style graphs, a tiny font, tiny shape fonts) into the target folders under
// `corpus`; false when one could not be written.
// The style fragments stored style graphs name, registered once for the
// process (the world targets need them too).
void RegisterStyleFragments();

bool WriteSeeds(const std::string& corpus);
bool WriteSeedWorlds(const std::string& corpus);
bool WriteSeedLineStyles(const std::string& corpus);
bool WriteSeedLineStrokes(const std::string& corpus);
bool WriteSeedLineStyleStream(const std::string& corpus);
bool WriteSeedViews(const std::string& corpus);
bool WriteSeedStyleGraphs(const std::string& corpus);
bool WriteSeedFont(const std::string& corpus);
bool WriteSeedShapeFonts(const std::string& corpus);
bool WriteSeedFragmentLibrary(const std::string& corpus);
} // namespace Vyx::Fuzz
