/*
 * Runs one input at a time through a named reader and records whether it was accepted and how many
 * reports came with it. Start routes the reports of Sys and ObjModel to one counter, which Run
 * clears before calling the reader and reads afterwards. Run calls Start itself, so a caller need
 * not do so first. Fault ends the process for anything that is not a valid answer.
 */
#include "fuzz/FuzzTarget.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "library/GFXToolkit.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/objects/model/ObjModel.h"
#include "script/standard/StdScriptFragments.h"

namespace Vyx::Fuzz
{
namespace
{
// Shared by both report sinks and Run without a lock, so reports must not arrive from several
// threads at once; FuzzMain limits the library's tasks to one thread.
int gReports = 0;

// VYX_FUZZ_REPORTS=1 writes each report to stderr as well, to see why an
// input was refused.
const bool gShowReports = std::getenv("VYX_FUZZ_REPORTS") != nullptr;

void Count(const Objects::ErrorReport& report, void*)
{
    ++gReports;
    if (gShowReports)
        std::fprintf(stderr, "report: %s | %s\n", OS::Utf16ToUtf8(report.message).c_str(),
                     OS::Utf16ToUtf8(report.texts[0]).c_str());
}
} // namespace

const std::vector<Target>& Targets()
{
    // Built on the first call and never changed, so the pointers FindTarget returns into it stay
    // valid until the static is destroyed at exit.
    static const std::vector<Target> targets = {
        {"script_fragment", &ReadScriptFragment}, {"fragment_graph", &ReadFragmentGraph},
        {"shade_fragment", &ReadShadeFragment},   {"effect_file", &ReadEffectFile},
        {"compiled_effect", &ReadCompiledEffect}, {"texture_file", &ReadTextureFile},
        {"png_image", &ReadPngImage},             {"package_zip", &ReadPackageZip},
        {"package_part", &ReadPackagePart},       {"world_package", &ReadWorldPackage},
        {"host_stream", &ReadHostStream},         {"mtext_markup", &ReadMTextMarkup},
        {"style_graph", &ReadStyleGraph},         {"font_file", &ReadFontFile},
        {"markup_layout", &LayOutMarkup},         {"shape_font", &ReadShapeFont},
        {"symbol_definition", &ReadSymbolDefinition}, {"line_style_record", &ReadLineStyleRecord},
        {"line_stroke_record", &ReadLineStrokeRecord}, {"line_style_stream", &ReadLineStyleStream},
        {"exr_image", &ReadExrImage},
        {"fragment_library", &ReadFragmentLibrary},
        {"view_record", &ReadViewRecord},
        {"store_outline", &CheckStoreOutline},
    };
    return targets;
}

const Target* FindTarget(const std::string& name)
{
    for (const Target& t : Targets())
        if (name == t.name)
            return &t;
    return nullptr;
}

void Start()
{
    // Initialising a local static runs the body once even if threads race here; later calls pass
    // straight through.
    static const bool started = []
    {
        // The sinks go in before Initialize so that reports made during start-up reach them too.
        Devices::Sys::SetReportSink(&Count, nullptr);
        Objects::ObjModel::SetReportSink(&Count, nullptr);
        if (!Graphics::GFXToolkit::Initialize())
            Fault("the library does not start");
        // The standard fragments too, so that graphs and packages may name them.
        Graphics::CreateStdScriptFragments();
        // Shut down at exit, so that the leak check sees only what inputs left.
        std::atexit([] { Graphics::GFXToolkit::Shutdown(); });
        return true;
    }();
    (void)started;
}

Answer Run(const Target& target, const uint8_t* data, size_t size)
{
    Start();
    // Cleared after Start, so that start-up reports are not charged to the first input.
    gReports = 0;
    std::string reason;
    Answer answer;
    answer.accepted = target.read(data, size, reason);
    // A reason counts as one report: a refusal with two reports and a reason gives 3, while one
    // with neither gives 0, which Answered rejects.
    answer.reports = gReports + (reason.empty() ? 0 : 1);
    return answer;
}

void Fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string InputFile(const char* name, const uint8_t* data, size_t size)
{
    const char* folder = std::getenv("TMPDIR");
    // The process id keeps workers that run side by side from overwriting each other's files.
    const std::string path = std::string(folder && *folder ? folder : "/tmp") + "/vyx-fuzz-" +
                             std::to_string(getpid()) + "-" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the stream is tested, because a write error may only show when the buffer is
    // flushed.
    out.close();
    return out ? path : std::string();
}
} // namespace Vyx::Fuzz
