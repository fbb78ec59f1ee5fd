#include "platform/data/PieceOutline.h"

#include <tbb/concurrent_queue.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <string>

#include "platform/data/NameHashes.h"
#include "platform/data/StorePiece.h"
#include "platform/data/XMLFrontEnd.h"

namespace quorvan::platform::data::format::xml
{
namespace
{
constexpr uint64_t kNone = StorePiece::kNone;

// What the pieces found, joined in the order of the text: the elements
// open across pieces with the names met in them, and the store's records
// as the check in turn notes them.
class Join
{
public:
    explicit Join(StoreOutline& out) : mOut(out) {}

    // The findings of the next piece.
    bool Piece(StorePiece& piece, bool first)
    {
        if (!first)
        {
            if (!mTail.empty())
            {
                // The tag the piece before cut, with its end from this one.
                mTail += piece.tagRest;
                StorePiece tag;
                if (!IXMLFrontEnd::scanPiece(mTail.data(), mTail.size(), mTailStart, false, tag) ||
                    !tag.tail.empty() || !Apply(tag))
                    return false;
                std::string().swap(mTail);
            }
            else if (!piece.tagRest.empty())
                return false;
            if (!Text(piece.contentLength, piece.contentHex, piece.contentSpace))
                return false;
        }
        if (!Apply(piece))
            return false;
        mTail = std::move(piece.tail);
        mTailStart = piece.tailStart;
        return true;
    }

    // After the last piece: the store is closed, nothing is cut.
    bool End() const { return mEnded && mStack.empty() && mTail.empty(); }

private:
    struct Frame
    {
        uint8_t element = StorePiece::eContainer;
        structure::NameHashes names[StorePiece::kNameKinds];
        uint32_t elementSize = 0;
        uint64_t length = 0;
        bool bad = false;
    };

    // How many names on from the one inserted have their slots asked for.
    static constexpr int kPrefetchDistance = 16;

    static int NameKind(uint8_t element)
    {
        return element == StorePiece::eProperty ? 0 : element == StorePiece::eTable ? 1 : 2;
    }

    // Text between tags: a property's value, whitespace anywhere else.
    bool Text(uint64_t length, bool hex, bool space)
    {
        if (!length)
            return true;
        if (mStack.empty())
            return mEnded && space;
        Frame& top = mStack.back();
        if (top.element != StorePiece::eProperty)
            return space;
        top.length += length;
        top.bad |= !hex;
        return true;
    }

    bool Apply(StorePiece& piece)
    {
        if (mRecord.open && mRecord.from == kNone)
            mRecord.from = piece.firstTag;
        uint32_t depth = 0;
        for (const Frame& f : mStack)
            depth += f.element != StorePiece::eProperty;
        if (depth + piece.depth > IXMLFrontEnd::kMaxDepth)
            return false;
        // The names of elements of the one around the piece go into its set,
        // which for a long part outgrows the caches: the slot of the name a
        // few such elements on is asked for while each is inserted, so that
        // the inserts find their slots near.
        const std::vector<StorePiece::Event>& events = piece.events;
        size_t ahead = 0;
        auto prefetchNext = [&]()
        {
            while (ahead < events.size() && !(events[ahead].open && events[ahead].depth == 0))
                ++ahead;
            if (ahead < events.size() && !mStack.empty())
                mStack.back().names[NameKind(events[ahead].element)].prefetch(events[ahead].hash);
            ++ahead;
        };
        for (int i = 0; i < kPrefetchDistance; ++i)
            prefetchNext();
        for (const StorePiece::Event& e : events)
        {
            if (e.open && e.depth == 0)
                prefetchNext();
            if (e.outer)
            {
                if (mStack.empty() || mStack.back().element != e.element)
                    return false;
                const Frame& f = mStack.back();
                if (f.element == StorePiece::eProperty &&
                    (f.bad || f.length % 2 != 0 || (f.length / 2) % f.elementSize != 0 ||
                     f.length / 2 > std::numeric_limits<uint32_t>::max()))
                    return false;
                if (f.element == StorePiece::eContainer && !Closed(mStack.size() - 1, e))
                    return false;
                mEnded = mEnded || f.element == StorePiece::eStore;
                mStack.pop_back();
                continue;
            }
            const size_t at = mStack.size() + e.depth;
            if (!e.open)
            {
                // The store closed in the piece that opened it, or a
                // container.
                if (e.element == StorePiece::eStore)
                    mEnded = true;
                else if (!Closed(at, e))
                    return false;
                continue;
            }
            if (e.depth == 0)
            {
                // An element of the one around the piece.
                if (mStack.empty())
                    return false;
                Frame& f = mStack.back();
                // The store's own properties and tables are left to the check
                // in turn, which notes where they lie.
                if (f.element == StorePiece::eProperty ||
                    (f.element == StorePiece::eTable && e.element != StorePiece::eProperty) ||
                    (f.element == StorePiece::eStore && e.element != StorePiece::eContainer) ||
                    !f.names[NameKind(e.element)].insert(e.hash))
                    return false;
            }
            if (e.element == StorePiece::eContainer && !Opened(at, e))
                return false;
        }
        for (StorePiece::Frame& open : piece.open)
        {
            mStack.emplace_back();
            Frame& f = mStack.back();
            f.element = open.element;
            for (int k = 0; k < StorePiece::kNameKinds; ++k)
                for (uint64_t h : open.names[k])
                    if (!f.names[k].insert(h))
                        return false;
            f.elementSize = open.elementSize;
            f.length = open.length;
            f.bad = open.bad;
        }
        return true;
    }

    // A container opened at `depth` (1: a record of the store's own, 2: a
    // record of a record's).
    bool Opened(size_t depth, const StorePiece::Event& e)
    {
        StoreOutline& o = mOut;
        if (depth == 1)
        {
            o.records.push_back({e.start, e.hash, 0});
            if (e.selfClosing)
                return Length(o.records.back(), e.end());
            mRecord.open = true;
            mRecord.firstChild = o.children.size();
            mRecord.firstPiece = o.pieces.size();
            mRecord.tagLength = e.length;
            mRecord.from = e.next();
        }
        else if (depth == 2)
        {
            if (!mRecord.open || mRecord.from == kNone)
                return false;
            // The record's text before it that is not a record of its own
            // (from its first tag on: only whitespace comes before that).
            if (mRecord.from < e.start)
                o.pieces.push_back({mRecord.from, 0, static_cast<uint32_t>(e.start - mRecord.from)});
            o.children.push_back({e.start, e.hash, 0});
            if (e.selfClosing)
            {
                mRecord.from = e.next();
                return Length(o.children.back(), e.end());
            }
        }
        return true;
    }

    // A container at `depth` closed by the tag of `e`.
    bool Closed(size_t depth, const StorePiece::Event& e)
    {
        StoreOutline& o = mOut;
        if (depth == 2)
        {
            mRecord.from = e.next();
            return !o.children.empty() && Length(o.children.back(), e.end());
        }
        if (depth != 1)
            return true;
        if (!mRecord.open || mRecord.from == kNone)
            return false;
        mRecord.open = false;
        const size_t count = o.children.size() - mRecord.firstChild;
        if (count < StoreOutline::kSplitChildren)
        {
            o.children.resize(mRecord.firstChild);
            o.pieces.resize(mRecord.firstPiece);
        }
        else
        {
            if (mRecord.from < e.start)
                o.pieces.push_back({mRecord.from, 0, static_cast<uint32_t>(e.start - mRecord.from)});
            const StoreOutline::Span& whole = o.records.back();
            o.pieces.insert(o.pieces.begin() + static_cast<std::ptrdiff_t>(mRecord.firstPiece),
                            StoreOutline::Span{whole.start, 0, mRecord.tagLength});
            o.splits.push_back({static_cast<uint32_t>(o.records.size() - 1),
                                static_cast<uint32_t>(mRecord.firstChild), static_cast<uint32_t>(count),
                                static_cast<uint32_t>(mRecord.firstPiece),
                                static_cast<uint32_t>(o.pieces.size() - mRecord.firstPiece)});
        }
        return Length(o.records.back(), e.end());
    }

    static bool Length(StoreOutline::Span& span, uint64_t end)
    {
        if (end - span.start > std::numeric_limits<uint32_t>::max())
            return false;
        span.length = static_cast<uint32_t>(end - span.start);
        return true;
    }

    StoreOutline& mOut;
    std::vector<Frame> mStack;
    bool mEnded = false;
    std::string mTail;
    uint64_t mTailStart = 0;
    // The record of the store's own that is open: where its children and
    // pieces begin in the outline, its start tag's length, and where its
    // next piece may begin (its first tag after its start tag or its last
    // child; kNone until a piece holds that tag).
    struct Record
    {
        bool open = false;
        size_t firstChild = 0;
        size_t firstPiece = 0;
        uint32_t tagLength = 0;
        uint64_t from = kNone;
    } mRecord;
};
} // namespace

bool PieceOutline::Check(size_t count, uint64_t pieceSize, const Source& source, StoreOutline& out)
{
    out = StoreOutline();
    // A text longer than a store may be is left to the check in turn,
    // which refuses it.
    if (count == 0 || pieceSize == 0 || count > IXMLFrontEnd::kMaxTextBytes / pieceSize)
        return false;
    Join join(out);
    std::atomic<bool> failed{false};
    size_t nextPiece = 0;
    struct Found
    {
        bool ok = false;
        StorePiece piece;
    };
    try
    {
        // A few pieces more than there are threads are in flight, so that
        // the text held stays a few megabytes whatever the part's length.
        const size_t threads = size_t(std::max(1, tbb::this_task_arena::max_concurrency()));
        const size_t tokens = threads + 4;
        // The memory the tasks work in is made here, once, and used again
        // for piece after piece: the text of a piece in a room of a
        // thread's, what it finds in the slot of its place among those in
        // flight (piece i goes where piece i - tokens went, which is joined
        // by then). Memory the tasks made and let go themselves would stay
        // with the threads' heaps after the check.
        std::vector<Found> slots(tokens);
        for (Found& slot : slots)
            slot.piece.events.reserve(4096);
        std::vector<std::vector<uint8_t>> rooms(threads);
        tbb::concurrent_queue<std::vector<uint8_t>*> freeRooms;
        for (std::vector<uint8_t>& room : rooms)
        {
            room.reserve(static_cast<size_t>(pieceSize));
            freeRooms.push(&room);
        }
        tbb::parallel_pipeline(
            tokens,
            tbb::make_filter<void, size_t>(tbb::filter_mode::serial_in_order,
                                           [&](tbb::flow_control& fc) -> size_t
                                           {
                                               if (nextPiece == count || failed)
                                               {
                                                   fc.stop();
                                                   return 0;
                                               }
                                               return nextPiece++;
                                           }) &
                tbb::make_filter<size_t, size_t>(
                    tbb::filter_mode::parallel,
                    [&](size_t i)
                    {
                        Found& found = slots[i % tokens];
                        found.ok = false;
                        if (failed)
                            return i;
                        std::vector<uint8_t>* room = nullptr;
                        std::vector<uint8_t> own;
                        if (!freeRooms.try_pop(room))
                            room = &own;
                        found.ok = source(i, *room) && (i + 1 == count || room->size() == pieceSize) &&
                                   IXMLFrontEnd::scanPiece(reinterpret_cast<const char*>(room->data()),
                                                           room->size(), i * pieceSize, i == 0, found.piece);
                        if (room != &own)
                            freeRooms.push(room);
                        return i;
                    }) &
                tbb::make_filter<size_t, void>(tbb::filter_mode::serial_in_order,
                                               [&](size_t i)
                                               {
                                                   Found& found = slots[i % tokens];
                                                   if (!failed && !(found.ok && join.Piece(found.piece, i == 0)))
                                                       failed = true;
                                               }));
    }
    catch (...)
    {
        // Out of memory: the text is checked in turn.
        failed = true;
    }
    if (failed || nextPiece != count || !join.End())
    {
        out = StoreOutline();
        return false;
    }
    return true;
}

} // namespace quorvan::platform::data::format::xml
