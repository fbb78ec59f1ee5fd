#include "platform/data/Deflate.h"

#include "platform/data/Crc32.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>

namespace quorvan::platform::core::io
{

bool Deflate::Piece(const uint8_t* data, size_t size, std::vector<uint8_t>& out, uint32_t& crc)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = true;
    try
    {
        // Deflated into room for the worst case, left unfilled (content
        // that deflates well touches little of it), then copied out at its
        // size (no buffer outlives the call: the threads that deflate keep
        // nothing).
        const size_t room = deflateBound(&z, static_cast<uLong>(size)) + 16;
        const std::unique_ptr<uint8_t[]> deflated = std::make_unique_for_overwrite<uint8_t[]>(room);
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        z.next_out = deflated.get();
        z.avail_out = static_cast<uInt>(room);
        ok = deflate(&z, Z_SYNC_FLUSH) == Z_OK && z.avail_in == 0;
        out.assign(deflated.get(), deflated.get() + (room - z.avail_out));
        crc = Crc32::Update(0, data, size);
    }
    catch (...)
    {
        // Out of memory: the piece is not deflated.
        ok = false;
    }
    deflateEnd(&z);
    return ok;
}

void Deflate::Join(std::vector<std::vector<uint8_t>>& pieces, const std::vector<uint32_t>& crcs,
                   const std::vector<size_t>& sizes, DeflatedContent& out)
{
    size_t total = 2;
    for (const auto& p : pieces)
        total += p.size();
    out.bytes.clear();
    out.bytes.reserve(total);
    out.size = 0;
    out.crc = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        out.bytes.insert(out.bytes.end(), pieces[i].begin(), pieces[i].end());
        std::vector<uint8_t>().swap(pieces[i]);
        out.crc =
            i == 0 ? crcs[i]
                   : static_cast<uint32_t>(crc32_combine(out.crc, crcs[i], static_cast<z_off_t>(sizes[i])));
        out.size += sizes[i];
    }
    // The final block: an empty block of fixed codes.
    out.bytes.push_back(0x03);
    out.bytes.push_back(0x00);
}

namespace
{
// A stored size is outside input: room for inflated content is made as its
// bytes come, so that a false size costs memory only for the bytes the
// stream really gives. The room first set aside (reserved, untouched until
// bytes are inflated into it) is the size, up to what the stored bytes
// plausibly hold (kFirstRatio times them, at least a few pieces): an honest
// size fits it and fills one block without a copy. Past it the room
// doubles, never past the size.
constexpr uint64_t kFirstRatio = 64;
// The bytes the room is filled by at a time.
constexpr size_t kFillStep = Deflate::kPiece;

size_t FirstRoom(const DeflatedContent& in)
{
    const uint64_t plausible =
        std::max<uint64_t>(4 * Deflate::kPiece, static_cast<uint64_t>(in.bytes.size()) * kFirstRatio);
    return static_cast<size_t>(std::min(in.size, plausible));
}

size_t GrownRoom(size_t room, uint64_t size)
{
    return static_cast<size_t>(std::min<uint64_t>(size, std::max<uint64_t>(2 * uint64_t(room), Deflate::kPiece)));
}

// `out` made `size` bytes long, its room grown first where it is short.
void GrowTo(std::vector<uint8_t>& out, size_t size, uint64_t most)
{
    if (size > out.capacity())
        out.reserve(std::max(size, GrownRoom(out.capacity(), most)));
    out.resize(size);
}
} // namespace

bool Deflate::Inflate(const DeflatedContent& in, std::vector<uint8_t>& out)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    bool ok = false;
    try
    {
        out.clear();
        out.reserve(FirstRoom(in));
        // Fed in steps that fit zlib's counts, filled a step at a time.
        constexpr size_t kFeed = size_t(1) << 30;
        size_t read = 0, written = 0;
        int result = Z_OK;
        while (result == Z_OK)
        {
            // A stream longer than the size finds no room and is refused.
            if (written == out.size() && out.size() < in.size)
                GrowTo(out, static_cast<size_t>(std::min<uint64_t>(in.size, out.size() + kFillStep)), in.size);
            const size_t feed = std::min(kFeed, in.bytes.size() - read);
            const size_t room = out.size() - written;
            z.next_in = const_cast<Bytef*>(in.bytes.data() + read);
            z.avail_in = static_cast<uInt>(feed);
            z.next_out = out.data() + written;
            z.avail_out = static_cast<uInt>(room);
            result = inflate(&z, Z_NO_FLUSH);
            read += feed - z.avail_in;
            written += room - z.avail_out;
        }
        ok = result == Z_STREAM_END && written == in.size && written == out.size() &&
             Crc32::Update(0, out.data(), out.size()) == in.crc;
    }
    catch (...)
    {
        // Out of memory: nothing is inflated.
        ok = false;
    }
    inflateEnd(&z);
    if (!ok)
        out.clear();
    return ok;
}

namespace
{
// Inflates `in` from `at`, handing each step's output to `take` (false
// stops); with `pieces`, the stream is started again at every end of a
// piece this class deflates, and each such start is handed to `start`.
template <class Take, class StartAt>
int InflateFrom(const DeflatedContent& in, const Deflate::Start& at, bool pieces, Take take, StartAt start)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -15) != Z_OK)
        return Z_MEM_ERROR;
    uint8_t buffer[64 * 1024];
    uint64_t read = at.in, written = at.out, started = at.out;
    int result = Z_OK;
    while (result == Z_OK && read <= in.bytes.size())
    {
        const size_t feed =
            static_cast<size_t>(std::min<uint64_t>(uint64_t(1) << 30, in.bytes.size() - read));
        z.next_in = const_cast<Bytef*>(in.bytes.data() + read);
        z.avail_in = static_cast<uInt>(feed);
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        result = inflate(&z, pieces ? Z_BLOCK : Z_NO_FLUSH);
        if (result == Z_BUF_ERROR && feed == 0)
            break;
        read += feed - z.avail_in;
        const size_t made = sizeof buffer - z.avail_out;
        if (made && !take(buffer, made))
            break;
        written += made;
        // A piece ends on a byte boundary between blocks, at a whole
        // number of pieces: the next one needs nothing before it.
        if (pieces && result == Z_OK && (z.data_type & 128) && !(z.data_type & 64) &&
            (z.data_type & 7) == 0 && written > started && written % Deflate::kPiece == 0)
        {
            if (!start(Deflate::Start{read, written}))
                break;
            started = written;
            inflateReset(&z);
        }
    }
    inflateEnd(&z);
    return result;
}
} // namespace

bool Deflate::PieceStarts(const DeflatedContent& in, std::vector<Start>& starts)
{
    // Each piece starts after the empty stored block that ends the one
    // before ("00 00 ff ff"); the last piece's comes after its data.
    starts.clear();
    const size_t count = static_cast<size_t>((in.size + kPiece - 1) / kPiece);
    if (count == 0)
        return false;
    starts.push_back(Start{});
    static const uint8_t kEnd[4] = {0x00, 0x00, 0xff, 0xff};
    for (auto at = in.bytes.begin();
         starts.size() < count &&
         (at = std::search(at, in.bytes.end(), std::begin(kEnd), std::end(kEnd))) != in.bytes.end();
         at += 4)
        starts.push_back(
            Start{static_cast<uint64_t>(at - in.bytes.begin()) + 4, uint64_t(starts.size()) * kPiece});
    if (starts.size() == count)
        return true;
    starts.clear();
    return false;
}

namespace
{
// The size of piece `i`, or 0 when `starts` holds no such piece.
size_t PieceSize(const DeflatedContent& in, const std::vector<Deflate::Start>& starts, size_t i)
{
    if (i >= starts.size() || starts[i].out >= in.size)
        return 0;
    return static_cast<size_t>(std::min<uint64_t>(Deflate::kPiece, in.size - starts[i].out));
}

// Piece `i` inflated whole by libdeflate into the `size` bytes at `out`.
// A piece but the last ends between blocks on a byte boundary: it is copied
// with an empty final block after it, so that it is a whole stream of its
// own. False when it does not inflate so to exactly `size` bytes (then the
// streaming inflate decides).
bool InflatePieceWhole(const DeflatedContent& in, const std::vector<Deflate::Start>& starts, size_t i,
                       uint8_t* out, size_t size)
{
    const bool last = i + 1 == starts.size();
    const uint64_t from = starts[i].in, to = last ? in.bytes.size() : starts[i + 1].in;
    if (from > to || to > in.bytes.size())
        return false;
    const uint8_t* data = in.bytes.data() + from;
    size_t length = static_cast<size_t>(to - from);
    std::vector<uint8_t> ended;
    if (!last)
        try
        {
            ended.reserve(length + 2);
            ended.insert(ended.end(), data, data + length);
            ended.push_back(0x03);
            ended.push_back(0x00);
            data = ended.data();
            length = ended.size();
        }
        catch (...)
        {
            // Out of memory: the streaming inflate needs no copy.
            return false;
        }
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d)
        return false;
    size_t read = 0, made = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(d, data, length, out, size, &read, &made);
    libdeflate_free_decompressor(d);
    // The last piece's stream ends where its final block does; any other
    // must end at the block added.
    return result == LIBDEFLATE_SUCCESS && made == size && (last || read == length);
}

// Piece `i` inflated alone into the `size` bytes at `out`, by zlib's
// streaming inflate from its start.
bool InflatePieceStreamed(const DeflatedContent& in, const std::vector<Deflate::Start>& starts, size_t i,
                          uint8_t* out, size_t size)
{
    size_t made = 0;
    const int result = InflateFrom(
        in, starts[i], false,
        [&](const uint8_t* data, size_t n)
        {
            const size_t take = std::min(n, size - made);
            std::memcpy(out + made, data, take);
            made += take;
            return made < size && take == n;
        },
        [](const Deflate::Start&) { return true; });
    const bool last = i + 1 == starts.size();
    return made == size && (last ? result == Z_STREAM_END : result != Z_STREAM_END);
}

// Piece `i` inflated alone into the `size` bytes at `out`: whole where it
// can be, streamed otherwise, so that a piece the whole inflate refuses
// (blocks of another writer, damage) is judged as the streaming one judges
// it.
bool InflatePieceAt(const DeflatedContent& in, const std::vector<Deflate::Start>& starts, size_t i, uint8_t* out,
                    size_t size)
{
    return InflatePieceWhole(in, starts, i, out, size) || InflatePieceStreamed(in, starts, i, out, size);
}

// Piece `i` inflated alone into the `size` bytes at `out`, with its CRC.
bool InflatePieceInto(const DeflatedContent& in, const std::vector<Deflate::Start>& starts, size_t i,
                      uint8_t* out, size_t size, uint32_t& crc)
{
    if (!InflatePieceAt(in, starts, i, out, size))
        return false;
    crc = Crc32::Update(0, out, size);
    return true;
}
} // namespace

bool Deflate::InflatePiece(const DeflatedContent& in, const std::vector<Start>& starts, size_t i,
                           std::vector<uint8_t>& out, uint32_t& crc)
{
    const size_t size = PieceSize(in, starts, i);
    if (size == 0)
        return false;
    out.resize(size);
    return InflatePieceInto(in, starts, i, out.data(), size, crc);
}

uint32_t Deflate::JoinCrcs(const std::vector<uint32_t>& crcs, uint64_t size)
{
    uint32_t crc = crcs.empty() ? 0 : crcs[0];
    for (size_t i = 1; i < crcs.size(); ++i)
        crc = static_cast<uint32_t>(
            crc32_combine(crc, crcs[i], static_cast<z_off_t>(std::min<uint64_t>(kPiece, size - i * kPiece))));
    return crc;
}

namespace
{
// Inflates content of this class's pieces side by side: each guessed start
// (PieceStarts) is inflated on its own, and the guesses hold when every
// piece but the last inflates to a whole piece, the last to the end of the
// content, and the whole has the content's CRC. False (nothing kept) when
// they do not: the content is then read in turn.
bool InflatePiecesSideBySide(const DeflatedContent& in, std::vector<uint8_t>& out,
                             std::vector<Deflate::Start>& starts)
{
    std::vector<Deflate::Start> from;
    if (!Deflate::PieceStarts(in, from))
        return false;
    const size_t count = from.size();
    std::vector<uint32_t> crcs(count, 0);
    std::atomic<bool> ok{true};
    // The pieces are inflated in runs as wide as the threads take at once;
    // each run's room is made once the runs before it have inflated whole.
    const size_t run = 2 * size_t(std::max(1, tbb::this_task_arena::max_concurrency()));
    out.clear();
    out.reserve(FirstRoom(in));
    for (size_t done = 0; done < count;)
    {
        const size_t end = std::min(count, done + run);
        GrowTo(out, static_cast<size_t>(from[end - 1].out) + PieceSize(in, from, end - 1), in.size);
        tbb::parallel_for(done, end,
                          [&](size_t i)
                          {
                              // Each piece inflates straight into its place in `out`.
                              const size_t size = PieceSize(in, from, i);
                              if (size == 0 ||
                                  !InflatePieceInto(in, from, i, out.data() + from[i].out, size, crcs[i]))
                                  ok = false;
                          });
        if (!ok)
            return false;
        done = end;
    }
    if (Deflate::JoinCrcs(crcs, in.size) != in.crc)
        return false;
    starts = std::move(from);
    return true;
}
} // namespace

bool Deflate::InflateIndexed(const DeflatedContent& in, std::vector<uint8_t>& out, std::vector<Start>& starts)
{
    starts.assign(1, Start{});
    try
    {
        if (in.size > 2 * kPiece && InflatePiecesSideBySide(in, out, starts))
            return true;
    }
    catch (...)
    {
        // Out of memory: read in turn, which fails the same way.
    }
    starts.assign(1, Start{});
    bool ok = false;
    try
    {
        out.clear();
        out.reserve(FirstRoom(in));
        uint64_t lastStart = 0;
        const int result = InflateFrom(
            in, Start{}, true,
            [&](const uint8_t* data, size_t n)
            {
                if (out.size() + n > in.size)
                    return false;
                const size_t at = out.size();
                GrowTo(out, at + n, in.size);
                std::memcpy(out.data() + at, data, n);
                return true;
            },
            [&](const Start& s)
            {
                // Starts come once per piece, in order.
                if (s.out != lastStart + kPiece)
                    return false;
                lastStart = s.out;
                starts.push_back(s);
                return true;
            });
        ok = result == Z_STREAM_END && out.size() == in.size &&
             Crc32::Update(0, out.data(), out.size()) == in.crc;
    }
    catch (...)
    {
        // Out of memory: nothing is inflated.
        ok = false;
    }
    if (ok)
        return true;
    // Not pieces of this class (or damaged): inflated whole.
    starts.assign(1, Start{});
    return Inflate(in, out);
}

bool Deflate::InflatePieces(const DeflatedContent& in, const std::vector<Start>& starts, size_t first, size_t last,
                            uint8_t* out)
{
    if (first > last || last > starts.size())
        return false;
    for (size_t i = first; i < last; ++i)
    {
        const size_t size = PieceSize(in, starts, i);
        if (size == 0 || starts[i].out < starts[first].out ||
            !InflatePieceAt(in, starts, i, out + (starts[i].out - starts[first].out), size))
            return false;
    }
    return true;
}

bool Deflate::InflateRange(const DeflatedContent& in, const Start& at, uint64_t from, size_t size,
                           std::vector<uint8_t>& out)
{
    try
    {
        out.resize(size);
    }
    catch (...)
    {
        // Out of memory: nothing is inflated.
        out.clear();
        return false;
    }
    if (InflateRange(in, at, from, size, out.data()))
        return true;
    out.clear();
    return false;
}

bool Deflate::InflateRange(const DeflatedContent& in, const Start& at, uint64_t from, size_t size,
                           uint8_t* out)
{
    if (from < at.out || from + size > in.size || at.in > in.bytes.size())
        return false;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    // What comes before `from` is inflated into a scratch buffer and let go;
    // the range itself straight into `out`.
    uint8_t skipped[16 * 1024];
    constexpr uint64_t kStep = uint64_t(1) << 30;
    uint64_t read = at.in, position = at.out;
    size_t written = 0;
    int result = Z_OK;
    while (result == Z_OK && written < size)
    {
        const size_t feed = static_cast<size_t>(std::min<uint64_t>(kStep, in.bytes.size() - read));
        z.next_in = const_cast<Bytef*>(in.bytes.data() + read);
        z.avail_in = static_cast<uInt>(feed);
        const bool before = position < from;
        z.next_out = before ? skipped : out + written;
        z.avail_out = static_cast<uInt>(before ? std::min<uint64_t>(sizeof skipped, from - position)
                                               : std::min<uint64_t>(kStep, size - written));
        const size_t room = z.avail_out;
        result = inflate(&z, Z_NO_FLUSH);
        read += feed - z.avail_in;
        const size_t made = room - z.avail_out;
        if (before)
            position += made;
        else
            written += made;
    }
    inflateEnd(&z);
    return written == size;
}

struct DeflatingWriteStream::State
{
    struct Slot
    {
        std::vector<uint8_t> deflated;
        uint32_t crc = 0;
        size_t size = 0;
    };
    tbb::task_group tasks;
    std::vector<uint8_t> piece;
    // One slot per piece sent, filled by its task (a deque: slots stay put).
    std::deque<Slot> slots;
    std::atomic<size_t> inFlight{0};
    std::atomic<bool> failed{false};
    bool open = false;

    ~State() { tasks.wait(); }
};

DeflatingWriteStream::DeflatingWriteStream(std::shared_ptr<DeflatedContent> target)
    : mTarget(std::move(target)), mState(std::make_unique<State>())
{
}

DeflatingWriteStream::~DeflatingWriteStream() = default;

bool DeflatingWriteStream::open()
{
    mState->tasks.wait();
    mState->slots.clear();
    mState->piece.clear();
    mState->failed = false;
    mState->open = mTarget != nullptr;
    return mState->open;
}

void DeflatingWriteStream::Send()
{
    State& s = *mState;
    // At most a few pieces wait for their task (one more than the threads
    // that deflate them, up to 8), so that writing never runs far ahead of
    // deflating: on one thread the pieces are deflated only while it waits.
    const size_t most = std::min<size_t>(8, size_t(std::max(1, tbb::this_task_arena::max_concurrency())) + 1);
    if (s.inFlight.load() >= most)
        s.tasks.wait();
    s.slots.emplace_back();
    State::Slot* slot = &s.slots.back();
    slot->size = s.piece.size();
    auto text = std::make_shared<std::vector<uint8_t>>(std::move(s.piece));
    s.piece = std::vector<uint8_t>();
    ++s.inFlight;
    State* state = mState.get();
    s.tasks.run(
        [state, slot, text]
        {
            if (!Deflate::Piece(text->data(), text->size(), slot->deflated, slot->crc))
                state->failed = true;
            --state->inFlight;
        });
}

bool DeflatingWriteStream::write(const void* data, size_t n)
{
    State& s = *mState;
    if (!s.open || (n && !data))
        return false;
    try
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        while (n > 0)
        {
            if (s.piece.capacity() < Deflate::kPiece)
                s.piece.reserve(Deflate::kPiece);
            const size_t take = std::min(n, Deflate::kPiece - s.piece.size());
            s.piece.insert(s.piece.end(), p, p + take);
            p += take;
            n -= take;
            if (s.piece.size() == Deflate::kPiece)
                Send();
        }
    }
    catch (...)
    {
        // Out of memory: the write is lost and close reports it.
        s.failed = true;
        return false;
    }
    return true;
}

bool DeflatingWriteStream::close()
{
    State& s = *mState;
    if (!s.open)
        return false;
    s.open = false;
    try
    {
        if (!s.piece.empty())
            Send();
        s.tasks.wait();
        if (s.failed)
            return false;
        std::vector<std::vector<uint8_t>> pieces;
        std::vector<uint32_t> crcs;
        std::vector<size_t> sizes;
        for (State::Slot& slot : s.slots)
        {
            pieces.push_back(std::move(slot.deflated));
            crcs.push_back(slot.crc);
            sizes.push_back(slot.size);
        }
        s.slots.clear();
        Deflate::Join(pieces, crcs, sizes, *mTarget);
    }
    catch (...)
    {
        // Out of memory: the content is not complete.
        s.tasks.wait();
        return false;
    }
    return true;
}

} // namespace quorvan::platform::core::io
