/*
 * Turns the character classes of a UTF-16 paragraph into embedding levels, and the levels of a
 * line into left-to-right order. Resolve runs a Paragraph through Classify, MatchIsolates,
 * Explicit, Implicit and Finish in that order, each relying on the vectors the earlier ones
 * filled. `original` keeps the classes as looked up, while Explicit rewrites `types` and the later
 * steps refine `levels`. Implicit gathers isolating run sequences and gives each to
 * ResolveSequence, which calls PairBrackets between the weak and the neutral rules. VisualOrder
 * needs only levels, so it can run later on each line.
 */
#include "platform/devices/fonts/BidiResolver.h"

#include <algorithm>
#include <new>

#include "platform/devices/fonts/BidiTable.h"

namespace Vyx::Devices
{
namespace
{
using C = BidiClass;

constexpr uint8_t kNoOverride = 0, kOverrideL = 1, kOverrideR = 2;
// The deepest nesting of open brackets the pairing follows (BD16).
constexpr size_t kBracketDepth = 63;

bool IsIsolateInitiator(C c) { return c == C::LRI || c == C::RLI || c == C::FSI; }
// The classes rule X9 takes out. Explicit marks them BN in `types`, which is how Implicit leaves
// them out of the runs; Finish gives them levels afterwards.
bool IsRemoved(C c)
{
    return c == C::RLE || c == C::LRE || c == C::RLO || c == C::LRO || c == C::PDF || c == C::BN;
}
// ES, ET and CS are missing because W6 has turned what is left of them into ON before this is
// asked.
bool IsNeutralOrIsolate(C c)
{
    return c == C::B || c == C::S || c == C::WS || c == C::ON || IsIsolateInitiator(c) || c == C::PDI;
}
// Strong direction for the neutral rules: numbers count as right to left.
C StrongOf(C c)
{
    // ON stands for "no strong direction" in the result, so callers can test for it while
    // scanning.
    switch (c)
    {
    case C::L: return C::L;
    case C::R:
    case C::AL:
    case C::EN:
    case C::AN: return C::R;
    default: return C::ON;
    }
}
C DirectionOfLevel(uint8_t level) { return (level & 1) ? C::R : C::L; }

// A bracket's paired-bracket type (0 none, 1 opening, 2 closing) and partner.
uint8_t BracketOf(uint32_t c, uint32_t& pair)
{
    // Binary search, which needs the table in code point order. `pair` is left untouched when the
    // character is no bracket.
    int lo = 0, hi = kBidiBracketCount - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        if (kBidiBrackets[mid].Character == c)
        {
            pair = kBidiBrackets[mid].Pair;
            return kBidiBrackets[mid].Type;
        }
        if (kBidiBrackets[mid].Character < c)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}
// The angle brackets U+2329 and U+232A are canonically the same as U+3008
// and U+3009, and pair with them.
uint32_t Canonical(uint32_t c)
{
    return c == 0x2329 ? 0x3008 : c == 0x232A ? 0x3009 : c;
}

uint32_t CodePointAt(const char16_t* text, uint32_t count, uint32_t i, bool& pair)
{
    const uint32_t c = text[i];
    // An unpaired surrogate is returned as it is, with `pair` false. Example: D802 DD00 gives
    // 0x10000 + (2 << 10) + 0x100 = U+10900.
    pair = c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    return pair ? 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00) : c;
}

// The working state for one paragraph. The vectors hold one entry per UTF-16 unit, so one index
// serves them all. The text is only pointed to and must outlive the object.
struct Paragraph
{
    const char16_t* text;
    uint32_t n;
    uint8_t base;
    std::vector<C> original; // the character's class (BN for a pair's second unit)
    std::vector<C> types;    // resolved step by step
    std::vector<uint8_t> levels;
    std::vector<int32_t> matchingPdi; // of an isolate initiator, -1 when none

    void Classify()
    {
        original.resize(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            bool pair = false;
            original[i] = BidiResolver::ClassOf(CodePointAt(text, n, i, pair));
            // Skips the second unit and classes it BN, so the pair enters the runs once, through
            // its first unit.
            if (pair)
                original[++i] = C::BN;
        }
        types = original;
        levels.assign(n, base);
    }

    void MatchIsolates()
    {
        matchingPdi.assign(n, -1);
        // Initiators still waiting for a PDI, innermost last. For RLI a LRI b PDI at 0 to 4, the
        // LRI at 2 gets 4 and the RLI at 0 keeps -1. A PDI with nothing open is ignored, and a
        // paragraph separator drops all that wait.
        std::vector<uint32_t> open;
        for (uint32_t i = 0; i < n; ++i)
        {
            if (IsIsolateInitiator(original[i]))
                open.push_back(i);
            else if (original[i] == C::PDI && !open.empty())
            {
                matchingPdi[open.back()] = int32_t(i);
                open.pop_back();
            }
            else if (original[i] == C::B)
                open.clear();
        }
    }

    // P2 and P3 on the text after an isolate initiator up to its matching
    // PDI, nested isolates skipped: true when its first strong character is
    // right to left.
    bool FirstStrongIsRightToLeft(uint32_t from, uint32_t end) const
    {
        for (uint32_t i = from; i < end; ++i)
        {
            const C c = original[i];
            if (c == C::L)
                return false;
            if (c == C::R || c == C::AL)
                return true;
            if (IsIsolateInitiator(c))
            {
                // An isolate without a PDI reaches to the end, so no character after it can decide
                // the direction.
                if (matchingPdi[i] < 0)
                    return false;
                // Lands on the PDI itself; the loop's increment then steps past it.
                i = uint32_t(matchingPdi[i]);
            }
        }
        return false;
    }

    // X1 to X8: explicit levels and directions.
    void Explicit()
    {
        struct Entry
        {
            uint8_t level;
            uint8_t override;
            bool isolate;
        };
        std::vector<Entry> stack;
        stack.reserve(kBidiStackSize);
        stack.push_back({base, kNoOverride, false});
        // Initiators too deep to push are only counted, so that their closing characters are
        // matched to them and do not pop entries that belong to outer ones.
        int overflowIsolates = 0, overflowEmbeddings = 0, validIsolates = 0;
        auto overridden = [&](C c) {
            const uint8_t o = stack.back().override;
            return o == kOverrideL ? C::L : o == kOverrideR ? C::R : c;
        };
        // The next higher odd or even level: from 0, odd gives 1 and even gives 2; from 1, odd
        // gives 3 and even gives 2. From 125 they give 127 and 126, which fit the byte and fail
        // the depth test.
        auto next = [&](bool odd) {
            const uint8_t l = stack.back().level;
            return uint8_t(odd ? (l + 1) | 1 : (l + 2) & ~1);
        };
        for (uint32_t i = 0; i < n; ++i)
        {
            const C c = original[i];
            switch (c)
            {
            case C::RLE:
            case C::LRE:
            case C::RLO:
            case C::LRO:
            {
                levels[i] = stack.back().level;
                types[i] = C::BN;
                const uint8_t level = next(c == C::RLE || c == C::RLO);
                // Once something has overflowed, later embeddings overflow too, even if their own
                // level would fit. Inside an overflowed isolate they are not counted, because PDF
                // is ignored there as well.
                if (level <= BidiResolver::kMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0)
                    stack.push_back({level, c == C::LRO ? kOverrideL : c == C::RLO ? kOverrideR : kNoOverride, false});
                else if (overflowIsolates == 0)
                    ++overflowEmbeddings;
                break;
            }
            case C::RLI:
            case C::LRI:
            case C::FSI:
            {
                // The initiator belongs to the text outside: it takes the level and override in
                // force before the push. Its PDI is treated likewise after the pop, so Implicit
                // can join the two sides at one level.
                levels[i] = stack.back().level;
                types[i] = overridden(c);
                bool odd = c == C::RLI;
                if (c == C::FSI)
                    odd = FirstStrongIsRightToLeft(i + 1, matchingPdi[i] < 0 ? n : uint32_t(matchingPdi[i]));
                const uint8_t level = next(odd);
                if (level <= BidiResolver::kMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0)
                {
                    ++validIsolates;
                    // An isolate starts without an override, so one in force outside does not
                    // reach its content.
                    stack.push_back({level, kNoOverride, true});
                }
                else
                    ++overflowIsolates;
                break;
            }
            case C::PDI:
                if (overflowIsolates > 0)
                    --overflowIsolates;
                else if (validIsolates > 0)
                {
                    // Closing an isolate also closes embeddings left open inside it, whether
                    // counted or pushed. A positive validIsolates means an isolate entry is on the
                    // stack, so the loop below stops before the base entry.
                    overflowEmbeddings = 0;
                    while (!stack.back().isolate)
                        stack.pop_back();
                    stack.pop_back();
                    --validIsolates;
                }
                levels[i] = stack.back().level;
                types[i] = overridden(c);
                break;
            case C::PDF:
                if (overflowIsolates == 0)
                {
                    // A PDF first cancels an overflowed embedding. It pops neither an isolate's
                    // entry, which only a PDI may close, nor the base entry, so stack.back() stays
                    // valid.
                    if (overflowEmbeddings > 0)
                        --overflowEmbeddings;
                    else if (!stack.back().isolate && stack.size() >= 2)
                        stack.pop_back();
                }
                levels[i] = stack.back().level;
                types[i] = C::BN;
                break;
            case C::B: levels[i] = base; break;
            case C::BN: levels[i] = stack.back().level; break;
            default:
                levels[i] = stack.back().level;
                types[i] = overridden(c);
                break;
            }
        }
    }

    // W1 to W7, N0 to N2, I1 and I2 on one isolating run sequence: the
    // units `at` (none removed by X9), in order.
    void ResolveSequence(const std::vector<uint32_t>& at, uint8_t level, C sos, C eos)
    {
        const size_t count = at.size();
        const C embedding = DirectionOfLevel(level);
        // The rules work on a copy in sequence order, where neighbours may be far apart in the
        // text because removed characters and the content of isolates are absent. at[j] leads back
        // to the unit.
        std::vector<C> t(count);
        for (size_t j = 0; j < count; ++j)
            t[j] = types[at[j]];

        // W1: marks take the type before them (neutral after an isolate).
        for (size_t j = 0; j < count; ++j)
            if (t[j] == C::NSM)
            {
                // Going forward in place lets a row of marks inherit one type: AL NSM NSM becomes
                // AL AL AL.
                const C before = j == 0 ? sos : t[j - 1];
                t[j] = IsIsolateInitiator(before) || before == C::PDI ? C::ON : before;
            }
        // W2, W3: European numbers after Arabic letters are Arabic numbers;
        // Arabic letters are right to left.
        C strong = sos;
        // Must come before AL is turned into R below, since the two differ here: a European number
        // after AL becomes AN, while one after R stays EN.
        for (size_t j = 0; j < count; ++j)
        {
            if (t[j] == C::L || t[j] == C::R || t[j] == C::AL)
                strong = t[j];
            if (t[j] == C::EN && strong == C::AL)
                t[j] = C::AN;
        }
        for (C& c : t)
            if (c == C::AL)
                c = C::R;
        // W4: one separator between two numbers of a kind joins them.
        for (size_t j = 1; j + 1 < count; ++j)
        {
            // Both neighbours must be numbers, so "1,2" becomes EN EN EN, but in "1,,2" each comma
            // has a comma beside it and neither changes.
            if (t[j] == C::ES && t[j - 1] == C::EN && t[j + 1] == C::EN)
                t[j] = C::EN;
            else if (t[j] == C::CS && t[j - 1] == C::EN && t[j + 1] == C::EN)
                t[j] = C::EN;
            else if (t[j] == C::CS && t[j - 1] == C::AN && t[j + 1] == C::AN)
                t[j] = C::AN;
        }
        // W5: terminators next to European numbers are numbers.
        for (size_t j = 0; j < count;)
        {
            if (t[j] != C::ET)
            {
                ++j;
                continue;
            }
            // Takes the whole stretch of terminators at once, so a number at either end reaches
            // all of them: ET ET EN becomes EN EN EN.
            size_t end = j;
            while (end < count && t[end] == C::ET)
                ++end;
            if ((j > 0 && t[j - 1] == C::EN) || (end < count && t[end] == C::EN))
                std::fill(t.begin() + long(j), t.begin() + long(end), C::EN);
            j = end;
        }
        // W6: the other separators and terminators are neutral.
        for (C& c : t)
            if (c == C::ES || c == C::ET || c == C::CS)
                c = C::ON;
        // W7: European numbers after left-to-right text are left to right.
        strong = sos;
        // The start type counts as preceding text, so numbers at the start of a sequence with an L
        // start become L and stay at its level when that is even.
        for (size_t j = 0; j < count; ++j)
        {
            if (t[j] == C::L || t[j] == C::R)
                strong = t[j];
            else if (t[j] == C::EN && strong == C::L)
                t[j] = C::L;
        }

        // Runs while brackets are still ON and numbers are settled. Resolved brackets become
        // strong, and the neutral rules below then see them as context.
        PairBrackets(at, t, sos, embedding);

        // N1, N2: neutrals between text of one direction take it, the others
        // the embedding direction.
        for (size_t j = 0; j < count;)
        {
            if (!IsNeutralOrIsolate(t[j]))
            {
                ++j;
                continue;
            }
            size_t end = j;
            while (end < count && IsNeutralOrIsolate(t[end]))
                ++end;
            // The stretch is maximal, so the types beside it are strong or numbers. At level 0, R
            // WS EN makes the space R because the number counts as R, while L WS R makes it L, the
            // embedding direction.
            const C before = j == 0 ? sos : StrongOf(t[j - 1]);
            const C after = end == count ? eos : StrongOf(t[end]);
            std::fill(t.begin() + long(j), t.begin() + long(end), before == after ? before : embedding);
            j = end;
        }
        // I1, I2.
        for (size_t j = 0; j < count; ++j)
        {
            // No neutrals remain here. From level 0, L stays at 0, R goes to 1 and numbers to 2;
            // from level 1, R stays and L and numbers go to 2. The highest result is 126, from 124
            // or 125.
            uint8_t& l = levels[at[j]];
            if ((level & 1) == 0)
                l = uint8_t(level + (t[j] == C::R ? 1 : (t[j] == C::AN || t[j] == C::EN) ? 2 : 0));
            else
                l = uint8_t(level + ((t[j] == C::L || t[j] == C::EN || t[j] == C::AN) ? 1 : 0));
        }
    }

    // N0: a bracket pair holding text of the embedding direction takes it;
    // one holding only the opposite direction takes that direction when the
    // text before the pair has it too, else the embedding direction.
    void PairBrackets(const std::vector<uint32_t>& at, std::vector<C>& t, C sos, C embedding)
    {
        const size_t count = at.size();
        struct Open
        {
            uint32_t pair;
            size_t position;
        };
        std::vector<Open> open;
        std::vector<std::pair<size_t, size_t>> pairs;
        for (size_t j = 0; j < count; ++j)
        {
            // Brackets that an override made strong are no longer ON and are not paired.
            if (t[j] != C::ON)
                continue;
            bool surrogate = false;
            const uint32_t c = CodePointAt(text, n, at[j], surrogate);
            uint32_t partner = 0;
            const uint8_t type = BracketOf(c, partner);
            if (type == 1)
            {
                // Ends the search for the rest of the sequence, but pairs already found are still
                // resolved.
                if (open.size() == kBracketDepth)
                    break;
                open.push_back({Canonical(partner), j});
            }
            else if (type == 2)
            {
                const uint32_t closing = Canonical(c);
                for (size_t k = open.size(); k-- > 0;)
                    if (open[k].pair == closing)
                    {
                        pairs.emplace_back(open[k].position, j);
                        // Drops the matched opening and those opened after it, which can no longer
                        // pair. In "( [ )" the round brackets pair and the square one is left
                        // single.
                        open.resize(k);
                        break;
                    }
            }
        }
        // Pairs were stored in order of their closing bracket. They are resolved by opening
        // bracket, outer before inner, because a resolved bracket is context for the pairs after
        // it.
        std::sort(pairs.begin(), pairs.end());
        const C opposite = embedding == C::L ? C::R : C::L;
        for (const auto& [first, last] : pairs)
        {
            bool same = false, other = false;
            for (size_t j = first + 1; j < last && !same; ++j)
            {
                const C s = StrongOf(t[j]);
                same = s == embedding;
                other = other || s == opposite;
            }
            C to = C::ON;
            if (same)
                to = embedding;
            else if (other)
            {
                // With embedding L, R ( R ) finds R before the pair and makes the brackets R,
                // whereas L ( R ) makes them L. The sequence's start type stands in when nothing
                // strong comes before.
                C before = sos;
                for (size_t j = first; j-- > 0;)
                    if (StrongOf(t[j]) != C::ON)
                    {
                        before = StrongOf(t[j]);
                        break;
                    }
                to = before == opposite ? opposite : embedding;
            }
            // Nothing strong inside: the brackets stay neutral and are left to N1 and N2.
            if (to == C::ON)
                continue;
            // The brackets, and marks that followed them, take the direction.
            for (size_t j : {first, last})
            {
                t[j] = to;
                // Looks at `original`, because W1 has already replaced NSM in `t` with the
                // bracket's type.
                for (size_t k = j + 1; k < count && original[at[k]] == C::NSM; ++k)
                    t[k] = to;
            }
        }
    }

    // X10: level runs joined across isolates into isolating run sequences,
    // each resolved with its start and end types.
    void Implicit()
    {
        std::vector<uint32_t> kept;
        kept.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            if (types[i] != C::BN)
                kept.push_back(i);
        if (kept.empty())
            return;
        // The explicit levels: sequences resolved earlier raise theirs.
        const std::vector<uint8_t> explicitLevels = levels;
        // Level runs as ranges of `kept`.
        std::vector<std::pair<size_t, size_t>> runs;
        // Leads from a matching PDI to its run; -1 marks removed units, which are in no run.
        std::vector<int32_t> runOf(n, -1);
        for (size_t k = 0; k < kept.size();)
        {
            size_t end = k + 1;
            while (end < kept.size() && explicitLevels[kept[end]] == explicitLevels[kept[k]])
                ++end;
            for (size_t j = k; j < end; ++j)
                runOf[kept[j]] = int32_t(runs.size());
            runs.emplace_back(k, end);
            k = end;
        }
        std::vector<bool> done(runs.size(), false);
        std::vector<uint32_t> at;
        // With base level 0, a RLI b PDI c has the levels 0 0 1 0 0 and the runs {a, RLI}, {b} and
        // {PDI, c}. The first and third form one sequence and {b} another, so the text around an
        // isolate resolves as if its content were not there.
        for (size_t r = 0; r < runs.size(); ++r)
        {
            if (done[r])
                continue;
            at.clear();
            size_t current = r;
            for (;;)
            {
                done[current] = true;
                for (size_t j = runs[current].first; j < runs[current].second; ++j)
                    at.push_back(kept[j]);
                const uint32_t last = at.back();
                if (!IsIsolateInitiator(original[last]) || matchingPdi[last] < 0)
                    break;
                const int32_t following = runOf[uint32_t(matchingPdi[last])];
                if (following < 0 || done[size_t(following)])
                    break;
                current = size_t(following);
            }
            // sos and eos: the higher level at each end of the sequence.
            const size_t firstKept = runs[r].first;
            // Neighbours are taken from `kept`, so removed characters do not count. For a run at
            // level 1 between text at level 0, both ends compare 0 with 1 and give R.
            const uint8_t before = firstKept == 0 ? base : explicitLevels[kept[firstKept - 1]];
            const uint8_t level = explicitLevels[at[0]];
            const uint32_t last = at.back();
            const size_t lastKept = runs[current].second - 1;
            // A sequence that ends in an isolate initiator has no text following it in the
            // sequence, so the paragraph's level is used instead of the next unit's.
            const uint8_t after = (IsIsolateInitiator(original[last]) || lastKept + 1 >= kept.size())
                                      ? base
                                      : explicitLevels[kept[lastKept + 1]];
            ResolveSequence(at, level, DirectionOfLevel(std::max(before, level)),
                            DirectionOfLevel(std::max(after, explicitLevels[last])));
        }
    }

    // Removed characters take the level before them; then L1 for the
    // paragraph as one line.
    void Finish()
    {
        // Goes forward so that a row of removed characters passes one level along, and after
        // Implicit so that this level is the resolved one.
        for (uint32_t i = 0; i < n; ++i)
            if (IsRemoved(original[i]))
                levels[i] = i == 0 ? base : levels[i - 1];
        bool trailing = true;
        // Goes backward because white space is reset by what follows it: `trailing` starts true
        // for the paragraph's end and turns true again at each separator.
        for (uint32_t i = n; i-- > 0;)
        {
            const C c = original[i];
            if (c == C::S || c == C::B)
            {
                levels[i] = base;
                trailing = true;
            }
            else if (trailing && (c == C::WS || IsIsolateInitiator(c) || c == C::PDI || IsRemoved(c)))
                levels[i] = base;
            else
                trailing = false;
        }
    }

    // Room for the base entry and more than the pushes can need: each push raises the level by at
    // least one, up to kMaxDepth.
    static constexpr size_t kBidiStackSize = BidiResolver::kMaxDepth + 2;
};
} // namespace

BidiClass BidiResolver::ClassOf(uint32_t c)
{
    // Binary search over ranges that include both ends; it needs them sorted and not overlapping.
    // A character in no range is L.
    int lo = 0, hi = kBidiRangeCount - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        if (c < kBidiRanges[mid].First)
            hi = mid - 1;
        else if (c > kBidiRanges[mid].Last)
            lo = mid + 1;
        else
            return BidiClass(kBidiRanges[mid].Class);
    }
    return BidiClass::L;
}

bool BidiResolver::IsTrailingWhiteSpace(uint32_t c)
{
    const BidiClass k = ClassOf(c);
    // S and B are not included, although Finish resets them too; a caller that needs them must
    // test for them itself.
    return k == C::WS || IsIsolateInitiator(k) || k == C::PDI || IsRemoved(k);
}

bool BidiResolver::NeedsResolution(const char16_t* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count; ++i)
    {
        // No character of these ranges (Latin to Armenian, the Indic scripts
        // to the general punctuation, the symbols and East Asian scripts) is
        // right to left or an explicit control; supplementary characters
        // are looked up.
        const char16_t u = text[i];
        if (u < 0x0590 || (u >= 0x0900 && u < 0x200F) || (u >= 0x2070 && u < 0xD800) || (u >= 0xE000 && u < 0xFB1D))
            continue;
        bool pair = false;
        const BidiClass c = ClassOf(CodePointAt(text, count, i, pair));
        if (pair)
            ++i;
        // AN counts because it ends two levels up even in left-to-right text. EN does not: with
        // only left-to-right text before it, W7 makes it L. Null text gives false.
        if (c == C::R || c == C::AL || c == C::AN || c == C::RLE || c == C::RLO || c == C::RLI ||
            c == C::FSI || c == C::LRE || c == C::LRO || c == C::LRI)
            return true;
    }
    return false;
}

bool BidiResolver::Resolve(const char16_t* text, uint32_t count, bool rightToLeft, std::vector<uint8_t>& levels)
{
    levels.clear();
    // Tested before the null check, so an empty text succeeds with empty levels even when its
    // pointer is null.
    if (count == 0)
        return true;
    if (!text)
        return false;
    try
    {
        Paragraph p{text, count, uint8_t(rightToLeft ? 1 : 0), {}, {}, {}, {}};
        p.Classify();
        p.MatchIsolates();
        p.Explicit();
        p.Implicit();
        p.Finish();
        // Handed over only when all steps are done, so the caller gets complete levels or, on
        // failure, an empty vector.
        levels.swap(p.levels);
    }
    catch (const std::bad_alloc&)
    {
        levels.clear();
        return false;
    }
    return true;
}

bool BidiResolver::VisualOrder(const uint8_t* levels, uint32_t count, std::vector<uint32_t>& order)
{
    try
    {
        order.resize(count);
    }
    catch (const std::bad_alloc&)
    {
        order.clear();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    if (count == 0)
        return true;
    // Without an odd level lowestOdd stays at 255, so the loop below does not run for lower levels
    // and the order stays as it is.
    uint8_t highest = 0, lowestOdd = 0xFF;
    for (uint32_t i = 0; i < count; ++i)
    {
        highest = std::max(highest, levels[i]);
        if (levels[i] & 1)
            lowestOdd = std::min(lowestOdd, levels[i]);
    }
    // Levels 0 1 2 2 0 start as 0 1 2 3 4. Level 2 reverses the third and fourth places to 0 1 3 2
    // 4, then level 1 reverses the middle three to 0 2 3 1 4: the items at level 2 read forward
    // again, left of the item at level 1.
    for (uint32_t level = highest; level >= lowestOdd && level > 0; --level)
        for (uint32_t i = 0; i < count;)
        {
            if (levels[order[i]] < level)
            {
                ++i;
                continue;
            }
            uint32_t end = i;
            while (end < count && levels[order[end]] >= level)
                ++end;
            std::reverse(order.begin() + long(i), order.begin() + long(end));
            i = end;
        }
    return true;
}

} // namespace Vyx::Devices
