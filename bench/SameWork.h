#pragma once

// Each benchmark that measures against a baseline checks that both did the
// same work (the same boxes drawn, the same nearest hit, the same area
// covered, ...). Every check is stated in one line at the end of the run, and
// the program fails when one of them found different work: a ratio between
// runs that did different things is no figure.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace BenchSupport
{
class SameWork
{
public:
    // Records the check of one comparison: `agreed` whether both sides did the
    // same work, and a printf-style account of what was compared. Answers
    // `agreed`. Checks of a comparison already recorded replace it unless it
    // failed.
    static bool Check(const char* comparison, bool agreed, const char* format, ...)
        __attribute__((format(printf, 3, 4)))
    {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // A benchmark function runs more than once (the library sizes its
        // iterations first): one line per comparison, failed if any run failed.
        for (Entry& e : Checks())
            if (e.comparison == comparison)
            {
                if (e.agreed)
                    e = {comparison, text, agreed};
                return agreed;
            }
        Checks().push_back({comparison, text, agreed});
        return agreed;
    }

    // Prints one line per check and answers the program's exit status: 1 when
    // a check found different work, else 0.
    static int Report()
    {
        int status = 0;
        for (const Entry& e : Checks())
        {
            std::printf("%s: %s: %s\n", e.agreed ? "same work" : "DIFFERENT WORK", e.comparison.c_str(),
                        e.text.c_str());
            if (!e.agreed)
                status = 1;
        }
        std::fflush(stdout);
        if (status)
            std::fprintf(stderr, "the benchmark and its baseline did different work: no ratio holds\n");
        return status;
    }

private:
    struct Entry
    {
        std::string comparison;
        std::string text;
        bool agreed;
    };
    static std::vector<Entry>& Checks()
    {
        static std::vector<Entry> checks;
        return checks;
    }
};
} // namespace BenchSupport
