/*
 * Checks a store's XML text once, noting where its records lie, and later parses single records
 * out of that text on request. Check leaves the text either plain or deflated with its piece
 * starts, and Text hides the difference from the readers built on it. Record and Child fetch by
 * position, Find by path through indices sorted by name hash; what they read lies under a new top
 * container that the returned handle keeps alive. Reads change shared state (the inflated window,
 * the lookup hint, the lazily filled head starts) without a lock, so calls on one object must not
 * overlap.
 */
#include "serialization/drivers/PartRecords.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/data/PieceOutline.h"
#include "platform/data/XMLFrontEnd.h"

namespace Vyx
{
namespace Serialization
{
using Data::core::io::Deflate;
using Data::core::storage::datastore::StoreMemory;
using Data::data::format::xml::IXMLFrontEnd;
using Data::data::format::xml::PieceOutline;

namespace
{
const char* const kDamagedPart = "the part's deflated content does not inflate to its size and CRC";
const char* const kNotHeld = "the part does not hold a record it lists";

uint64_t HashOf(std::u16string_view name)
{
    // Has to agree with the hashes stored in the outline's spans, since Find compares the two
    // directly.
    return std::hash<std::u16string_view>()(name);
}

// Each way of cutting `rest` at a separator, shortest head first, then
// `rest` whole (names may hold the separator themselves).
template <class Try> SharedPtr<IContainer> EachCut(std::u16string_view rest, Try attempt)
{
    // For `a.b.c` the attempts are `a`, `a.b` and `a.b.c`. A null from `attempt` means the next
    // cut is tried, so an attempt that fails for good must itself make the later ones give up, as
    // Find does through `error`.
    for (size_t cut = rest.find(IContainer::kPathSeparator);;
         cut = rest.find(IContainer::kPathSeparator, cut + 1))
    {
        if (SharedPtr<IContainer> found = attempt(rest.substr(0, cut), cut))
            return found;
        // Tested after the attempt, so that the whole of `rest` (a cut of npos, which substr takes
        // as the full length) gets its turn before the loop ends.
        if (cut == std::u16string_view::npos)
            return nullptr;
    }
}
} // namespace

std::unique_ptr<PartRecords> PartRecords::Check(const IPart& part, std::string& error)
{
    std::unique_ptr<PartRecords> records(new PartRecords());
    records->mNames = std::make_shared<StoreMemory>();
    std::vector<uint8_t> text;
    const std::vector<uint8_t>* checked = &text;
    if (auto deflated = part.deflated())
    {
        // On success the outline, the starts and the index are already in place, so nothing below
        // is needed.
        if (records->CheckPieces(deflated))
            return records;
        if (!Deflate::InflateIndexed(*deflated, text, records->mStarts))
        {
            error = kDamagedPart;
            return nullptr;
        }
        // Content another writer deflated whole is held inflated: it cannot
        // be read back piece by piece.
        if (records->mStarts.size() > 1)
            records->mDeflated = std::move(deflated);
    }
    else
    {
        records->mPlain = part.bytes();
        if (part.damaged())
        {
            error = kDamagedPart;
            return nullptr;
        }
        checked = records->mPlain.get();
    }
    // The outline notes offsets into the text, not pointers, so it still holds after `text` is
    // moved into mPlain or dropped in favour of mDeflated.
    if (!IXMLFrontEnd::outline(reinterpret_cast<const char*>(checked->data()), checked->size(),
                               records->mOutline, &error))
        return nullptr;
    // Neither is set when the content was inflated above and has no more than one start. With more
    // starts, `text` goes on return and Text inflates its pieces again when they are asked for.
    if (!records->mDeflated && !records->mPlain)
        records->mPlain = std::make_shared<const std::vector<uint8_t>>(std::move(text));
    records->Index();
    return records;
}

bool PartRecords::CheckPieces(const SharedPtr<const Data::core::io::DeflatedContent>& deflated)
{
    // A part of a few pieces is checked in turn. Checked piece by piece, a
    // long part is faster even on one thread: each piece is inflated into
    // memory the cache still holds when it is checked.
    if (deflated->size <= 2 * Deflate::kPiece)
        return false;
    try
    {
        std::vector<Deflate::Start> starts;
        if (!Deflate::PieceStarts(*deflated, starts))
            return false;
        // One slot for each piece, sized beforehand: each call writes only the slot of its own
        // index, and the CRCs are joined in text order whatever order the pieces are done in.
        std::vector<uint32_t> crcs(starts.size(), 0);
        const bool checked = PieceOutline::Check(
            starts.size(), Deflate::kPiece,
            [&](size_t i, std::vector<uint8_t>& text)
            { return Deflate::InflatePiece(*deflated, starts, i, text, crcs[i]); },
            mOutline);
        // A good outline is not enough: the joined piece CRCs must also equal the CRC of the whole
        // content. mStarts and mDeflated are set only after both tests.
        if (checked && Deflate::JoinCrcs(crcs, deflated->size) == deflated->crc)
        {
            mStarts = std::move(starts);
            mDeflated = deflated;
            Index();
            return true;
        }
    }
    catch (...)
    {
        // Out of memory: the content is checked in turn, which says so.
    }
    // The check may have left a partial outline behind, and Check is about to build one from the
    // whole text, so it must start empty.
    mOutline = StoreOutline();
    return false;
}

// Needs the finished outline. Only the store's own records are sorted here; each split gets an
// empty slot, filled by Find (sorted children) or Child (head start) on first use. Reads never
// resize these vectors, so references to their slots stay valid.
void PartRecords::Index()
{
    const auto& spans = mOutline.records;
    mByHash = SortedByHash(spans.data(), static_cast<uint32_t>(spans.size()));
    mChildrenByHash.resize(mOutline.splits.size());
    mHeadStarts.resize(mOutline.splits.size());
}

std::vector<uint32_t> PartRecords::SortedByHash(const StoreOutline::Span* spans, uint32_t count)
{
    // Sorted with each hash beside its index: a part's spans lie far
    // larger than the caches, and a sort through them would meet each
    // span's hash at random.
    std::vector<std::pair<uint64_t, uint32_t>> keyed(count);
    for (uint32_t i = 0; i < count; ++i)
        keyed[i] = {spans[i].hash, i};
    // Pairs compare by hash, then by index, so records of equal hash stay in text order. Hashes 7,
    // 3, 7 give the indices 1, 0, 2.
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> sorted(count);
    for (uint32_t i = 0; i < count; ++i)
        sorted[i] = keyed[i].second;
    return sorted;
}

std::pair<const uint32_t*, const uint32_t*> PartRecords::Named(const std::vector<StoreOutline::Span>& spans,
                                                               const std::vector<uint32_t>& sorted,
                                                               uint64_t hash)
{
    // equal_range calls the comparator with an index and a hash in either order. The type tells
    // them apart: uint64_t is the hash itself, anything else an index into `spans`. Passing the
    // hash as a narrower type would make it be read as an index.
    const auto range = std::equal_range(sorted.begin(), sorted.end(), hash,
                                        [&spans](auto a, auto b)
                                        {
                                            auto value = [&spans](auto x)
                                            {
                                                if constexpr (std::is_same_v<decltype(x), uint64_t>)
                                                    return x;
                                                else
                                                    return spans[x].hash;
                                            };
                                            return value(a) < value(b);
                                        });
    // The pointers lead into `sorted` and last only while it is unchanged. Two equal pointers mean
    // that no entry has this hash.
    return {sorted.data() + (range.first - sorted.begin()), sorted.data() + (range.second - sorted.begin())};
}

// For deflated content the pointer leads into mWindow and lasts only until the next call, which
// may move, overwrite or reallocate the window. Callers must copy or parse the text before they
// ask for more.
const char* PartRecords::Text(uint64_t start, uint32_t length)
{
    if (mPlain)
        return start + length <= mPlain->size() ? reinterpret_cast<const char*>(mPlain->data()) + start
                                                : nullptr;
    if (!mDeflated || start + length > mDeflated->size)
        return nullptr;
    if (start < mWindowStart || start + length > mWindowStart + mWindowSize)
    {
        // The pieces that hold the span are inflated. Records are mostly
        // asked for in the order of the text: a span that runs on past the
        // window keeps the window's text from its start on and inflates
        // only the pieces after it, so that each piece is inflated about
        // once and only the span's own bytes are moved.
        auto first = std::upper_bound(mStarts.begin(), mStarts.end(), start,
                                      [](uint64_t at, const Deflate::Start& s) { return at < s.out; });
        // upper_bound finds the first piece that begins after `start`, so the one before it holds
        // `start`. With pieces at 0, 100, 200 and 300 and the span [150, 260), `first` is the
        // piece at 100, `last` the one at 300, and the window becomes [100, 300).
        --first;
        auto last = std::lower_bound(mStarts.begin(), mStarts.end(), start + length,
                                     [](const Deflate::Start& s, uint64_t at) { return s.out < at; });
        const uint64_t end = last == mStarts.end() ? mDeflated->size : last->out;
        const uint64_t windowEnd = mWindowStart + mWindowSize;
        auto from = std::lower_bound(mStarts.begin(), mStarts.end(), windowEnd,
                                     [](const Deflate::Start& s, uint64_t at) { return s.out < at; });
        // Text is kept only if the span starts inside the window, runs past it, and a piece begins
        // exactly where the window ends; otherwise inflating could not resume there. If the text
        // above is 350 long and [260, 320) comes next, all of this holds and `from` is the piece
        // at 300.
        const bool keep = mWindowSize > 0 && start >= mWindowStart && start < windowEnd && windowEnd < end &&
                          from != mStarts.end() && from->out == windowEnd;
        const uint64_t newStart = keep ? start : first->out;
        const size_t size = static_cast<size_t>(end - newStart);
        // In the example 300 - 260 = 40 bytes are kept, found at offset 260 - 100 = 160, and the
        // new window is [260, 350), 90 bytes. Unless the buffer grows they move to its front
        // within the same memory, where the two ranges may overlap, hence memmove.
        const size_t kept = keep ? static_cast<size_t>(windowEnd - start) : 0;
        const size_t keptAt = static_cast<size_t>(start - mWindowStart);
        // The window counts as empty while its bytes are being changed. If an allocation throws or
        // inflating fails, the next call then starts afresh instead of returning half-written
        // text.
        mWindowStart = 0;
        mWindowSize = 0;
        // The window's memory is kept from piece to piece: it only grows.
        if (mWindow.size() < size)
        {
            std::vector<uint8_t> grown(size);
            if (kept)
                std::memcpy(grown.data(), mWindow.data() + keptAt, kept);
            mWindow = std::move(grown);
        }
        else if (kept)
            std::memmove(mWindow.data(), mWindow.data() + keptAt, kept);
        // Inflated text goes right behind the kept bytes, so it must begin with the piece at the
        // old window's end; with nothing kept it begins with the piece that holds `start`.
        const auto resume = keep ? from : first;
        if (!Deflate::InflatePieces(*mDeflated, mStarts, static_cast<size_t>(resume - mStarts.begin()),
                                    static_cast<size_t>(last - mStarts.begin()), mWindow.data() + kept))
            return nullptr;
        mWindowStart = newStart;
        mWindowSize = size;
    }
    return reinterpret_cast<const char*>(mWindow.data()) + (start - mWindowStart);
}

bool PartRecords::ReadValues(IContainer& top, std::string& error)
{
    try
    {
        // The spans are joined and parsed in one go below `top`. A store without values leaves the
        // text empty, which counts as success and not as malformed XML.
        std::string text;
        for (const StoreOutline::Span& span : mOutline.values)
            if (!Append(span, text, error))
                return false;
        return text.empty() || Read(top, text, error);
    }
    catch (...)
    {
        error = "out of memory";
        return false;
    }
}

SharedPtr<IContainer> PartRecords::NewTop() const
{
    // Each top gets a StoreMemory of its own made over mNames, and no parent, so it is the root
    // from which Find resolves a path.
    return std::make_shared<IContainer>(std::make_shared<StoreMemory>(mNames), nullptr, IContainer::eGROUP,
                                        u"", u"");
}

bool PartRecords::Append(const StoreOutline::Span& span, std::string& out, std::string& error)
{
    const char* text = Text(span.start, span.length);
    if (!text)
    {
        error = kNotHeld;
        return false;
    }
    // Copied, because the next span's call to Text may overwrite the window this one lies in.
    out.append(text, span.length);
    return true;
}

bool PartRecords::ReadSpan(IContainer& under, const StoreOutline::Span& span, std::string& error)
{
    const char* text = Text(span.start, span.length);
    if (!text)
    {
        error = kNotHeld;
        return false;
    }
    // Parsed straight from the window without a copy, which works because Read never calls Text.
    return Read(under, std::string_view(text, span.length), error);
}

bool PartRecords::Read(IContainer& under, std::string_view text, std::string& error) const
{
    if (IXMLFrontEnd::parseRecords(under, text.data(), text.size(), &error))
        return true;
    // A failure must leave some text in `error`: Find's callers take null with an empty `error` to
    // mean that there is no such record.
    if (error.empty())
        error = "malformed XML";
    return false;
}

bool PartRecords::SplitOf(uint32_t record, uint32_t& split) const
{
    // The binary search needs the splits in ascending order of their record. With splits for
    // records 4 and 9, record 9 gives split 1, while record 5 lands on the entry for 9 and gives
    // false, leaving `split` untouched.
    const auto& splits = mOutline.splits;
    const auto found =
        std::lower_bound(splits.begin(), splits.end(), record,
                         [](const StoreOutline::Split& s, uint32_t r) { return s.record < r; });
    if (found == splits.end() || found->record != record)
        return false;
    split = static_cast<uint32_t>(found - splits.begin());
    return true;
}

SharedPtr<IContainer> PartRecords::Head(uint32_t split, const SharedPtr<IContainer>& top, std::string& error)
{
    const StoreOutline::Split& s = mOutline.splits[split];
    // The scratch string is a member so that its memory is reused from head to head.
    mScratch.clear();
    for (uint32_t p = 0; p < s.pieceCount; ++p)
        if (!Append(mOutline.pieces[s.firstPiece + p], mScratch, error))
            return nullptr;
    // The pieces leave the head's element open, so its end tag is added to make the joined text
    // one complete record.
    mScratch += "</c>";
    if (!Read(*top, mScratch, error))
        return nullptr;
    // The record just read is the last child of `top`.
    return top->child(top->childCount() - 1);
}

SharedPtr<IContainer> PartRecords::Record(size_t i, std::string& error)
{
    // An index past the end gives null with `error` untouched, so it can be told from a failed
    // read.
    if (i >= mOutline.records.size())
        return nullptr;
    try
    {
        SharedPtr<IContainer> top = NewTop();
        SharedPtr<IContainer> record;
        uint32_t split = 0;
        if (SplitOf(static_cast<uint32_t>(i), split))
        {
            record = Head(split, top, error);
            if (record)
            {
                // Heads let go are forgotten, so that only those held are known.
                mHeads.erase(std::remove_if(mHeads.begin(), mHeads.end(),
                                            [](const HeadGiven& h) { return h.top.expired(); }),
                             mHeads.end());
                // Only a weak reference to the top is noted, so this list does not keep a head
                // alive; it expires when the caller's last handle goes.
                mHeads.push_back({record.get(), top, split});
            }
        }
        else if (ReadSpan(*top, mOutline.records[i], error))
            record = top->child(0);
        // The handle holds the record's top, and with it its memory.
        return record ? SharedPtr<IContainer>(top, record.get()) : nullptr;
    }
    catch (...)
    {
        error = "out of memory";
        return nullptr;
    }
}

// Heads are matched by address. An address can be used again once its record is freed, which is
// why an entry whose top has expired must not match.
bool PartRecords::Split(const IContainer& record, uint32_t& split) const
{
    // Only a head this part gave, while it is held.
    for (const HeadGiven& head : mHeads)
        if (head.head == &record && !head.top.expired())
        {
            split = head.split;
            return true;
        }
    return false;
}

SharedPtr<IContainer> PartRecords::Child(uint32_t split, size_t i, std::string& error)
{
    // `split` is not checked here and must come from Split or SplitOf. The split's records lie
    // together in mOutline.children: with firstChild 10 and childCount 5, `i` = 2 is children[12].
    const StoreOutline::Split& s = mOutline.splits[split];
    if (i >= s.childCount)
        return nullptr;
    try
    {
        // The record lies below a copy of its head's start, so that its path
        // is the one it has in the store.
        SharedPtr<IContainer> top = NewTop();
        // The head's start is read once (it lies far from its records) and
        // copied for each record: it holds no more than its attributes.
        SharedPtr<IContainer>& start = mHeadStarts[split];
        // Only the first piece is read, closed with an end tag of its own. The slot is filled
        // after the read has succeeded, so a failure leaves it null and the next call tries again.
        if (!start)
        {
            std::string text;
            if (!Append(mOutline.pieces[s.firstPiece], text, error))
                return nullptr;
            text += "</c>";
            SharedPtr<IContainer> read = NewTop();
            if (!Read(*read, text, error))
                return nullptr;
            if (!read->childAt(0))
            {
                error = kNotHeld;
                return nullptr;
            }
            // The handle points at the head but owns `read`, the top it lies in, which would
            // otherwise go at the end of this block.
            start = SharedPtr<IContainer>(read, read->childAt(0));
        }
        SharedPtr<IContainer> head = top->create(start->kind(), start->name(), start->schema());
        if (!head)
        {
            error = "out of memory";
            return nullptr;
        }
        if (!start->target().empty())
            head->target(start->target());
        if (!ReadSpan(*head, mOutline.children[s.firstChild + i], error))
            return nullptr;
        // The handle owns the new top, so the copied head above the record stays alive and the
        // record's parent chain can be followed.
        return SharedPtr<IContainer>(top, head->childAt(head->childCount() - 1));
    }
    catch (...)
    {
        error = "out of memory";
        return nullptr;
    }
}

// `error` must be empty on entry: the loops below run only while it is, and text left from an
// earlier call would make every lookup give null.
SharedPtr<IContainer> PartRecords::Find(std::u16string_view path, std::string& error)
{
    const std::u16string_view top = IDataStore::TopLevelPath();
    // The path has to go on below the top level: `content` alone, or a longer name that merely
    // begins with it, gives null without an error.
    if (path.size() <= top.size() || path.substr(0, top.size()) != top ||
        path[top.size()] != IContainer::kPathSeparator)
        return nullptr;
    const std::u16string_view rest = path.substr(top.size() + 1);
    try
    {
        return EachCut(
            rest,
            [&](std::u16string_view name, size_t cut) -> SharedPtr<IContainer>
            {
                // The hash only picks candidates. Different names can share one, so findPath
                // decides by the full path after a candidate has been read.
                const uint64_t hash = HashOf(name);
                // Records are mostly asked for in the order of the text: the
                // one after the last found is tried first, then every record
                // of the name's hash.
                const uint32_t next = mNext;
                const bool hinted = next < mOutline.records.size() && mOutline.records[next].hash == hash;
                // Pass 0 tries the hinted record alone, pass 1 all records of the hash. Without a
                // matching hint the loop starts at pass 1. A failed read sets `error`, which ends
                // both loops and keeps later cuts from reading anything.
                for (int pass = hinted ? 0 : 1; pass < 2 && error.empty(); ++pass)
                {
                    const auto [from, to] =
                        pass == 0 ? std::pair<const uint32_t*, const uint32_t*>(&next, &next + 1)
                                  : Named(mOutline.records, mByHash, hash);
                    for (const uint32_t* r = from; r != to && error.empty(); ++r)
                    {
                        uint32_t split = 0;
                        // Only a path that goes on below the head takes this branch. One that ends
                        // at the head itself (cut at npos) needs the record whole and is handled
                        // further down.
                        if (cut != std::u16string_view::npos && SplitOf(*r, split))
                        {
                            // A record of a head's own, read alone.
                            const StoreOutline::Split& s = mOutline.splits[split];
                            // Sorted on the first lookup in this split and kept. The entries count
                            // from the split's firstChild, so it is added back at each use.
                            std::vector<uint32_t>& sorted = mChildrenByHash[split];
                            if (sorted.empty())
                                sorted = SortedByHash(mOutline.children.data() + s.firstChild, s.childCount);
                            const std::u16string_view below = rest.substr(cut + 1);
                            SharedPtr<IContainer> found =
                                EachCut(below,
                                        [&](std::u16string_view childName, size_t) -> SharedPtr<IContainer>
                                        {
                                            const uint64_t hash = HashOf(childName);
                                            auto first = std::lower_bound(
                                                sorted.begin(), sorted.end(), hash,
                                                [&](uint32_t c, uint64_t h)
                                                { return mOutline.children[s.firstChild + c].hash < h; });
                                            for (; first != sorted.end() &&
                                                   mOutline.children[s.firstChild + *first].hash == hash &&
                                                   error.empty();
                                                 ++first)
                                            {
                                                // A null child has set `error`, so returning here
                                                // also stops EachCut's later attempts through the
                                                // loop condition.
                                                SharedPtr<IContainer> child = Child(split, *first, error);
                                                if (!child)
                                                    return nullptr;
                                                const IContainer* holder = child->parent();
                                                const IContainer* root = holder ? holder->parent() : nullptr;
                                                // The search starts at the top, two levels above the
                                                // child, because `path` is a full path: for
                                                // `content.h.c` the root is `content`, the holder
                                                // `h` and the child `c`. The result may lie deeper
                                                // than the child, and the handle holds them all.
                                                if (IContainer* in =
                                                        root ? IDataStore::findPath(*root, path) : nullptr)
                                                    return SharedPtr<IContainer>(child, in);
                                            }
                                            return nullptr;
                                        });
                            if (found || !error.empty())
                                return found;
                            // This head has no such record, but another record of the same hash
                            // may.
                            continue;
                        }
                        // The record read whole (a head's records with it).
                        SharedPtr<IContainer> holder = NewTop();
                        if (!ReadSpan(*holder, mOutline.records[*r], error))
                            return nullptr;
                        if (IContainer* in = IDataStore::findPath(*holder, path))
                        {
                            // May equal the record count after the last record; the bounds test on
                            // the hint covers that. Records found inside a split do not move the
                            // hint.
                            mNext = *r + 1;
                            return SharedPtr<IContainer>(holder, in);
                        }
                    }
                }
                return nullptr;
            });
    }
    catch (...)
    {
        error = "out of memory";
        return nullptr;
    }
}

} // namespace Serialization
} // namespace Vyx
