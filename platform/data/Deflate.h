#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/data/DataStreams.h"

namespace quorvan::platform::core::io
{

// Content held deflated (raw deflate data ending with its final block), with
// the size and CRC-32 of what it holds: a zip entry copies it as it is.
struct DeflatedContent
{
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    uint32_t crc = 0;
};

// Deflating in pieces of a megabyte, each on its own (level 1) and ended on a
// byte boundary without a final block, so that pieces deflated on several
// threads join into one stream.
class Deflate
{
public:
    static constexpr size_t kPiece = size_t(1) << 20;

    // One piece deflated into `out`, with its CRC; false when out of memory.
    static bool Piece(const uint8_t* data, size_t size, std::vector<uint8_t>& out, uint32_t& crc);
    // Joins deflated pieces (in order) into content of `size` bytes.
    static void Join(std::vector<std::vector<uint8_t>>& pieces, const std::vector<uint32_t>& crcs,
                     const std::vector<size_t>& sizes, DeflatedContent& out);
    // The bytes deflated content holds; false when it is damaged or holds
    // another size or CRC than it says. The room made for them grows with
    // the bytes inflated (never to a size the stream does not reach).
    static bool Inflate(const DeflatedContent& in, std::vector<uint8_t>& out);

    // Where a piece starts in deflated content and in what it holds: the
    // content can be inflated from there on its own.
    struct Start
    {
        uint64_t in = 0;
        uint64_t out = 0;
    };
    // As Inflate, and inflated piece by piece: each piece this class
    // deflated (a megabyte ended on a byte boundary) is inflated without
    // what came before it, and where it starts is kept in `starts` (the
    // first always starts at 0). Content that cannot be read so (deflated
    // by another writer) is inflated whole, with only the first start.
    static bool InflateIndexed(const DeflatedContent& in, std::vector<uint8_t>& out,
                               std::vector<Start>& starts);
    // Where each piece of content this class deflated is guessed to start
    // (after the empty stored block that ends the piece before), one a
    // piece; false when the content holds fewer such blocks (deflated by
    // another writer). Each guess is confirmed by inflating its piece.
    static bool PieceStarts(const DeflatedContent& in, std::vector<Start>& starts);
    // Piece `i` inflated alone from its start (PieceStarts) into `out`, with
    // its CRC; false when it does not inflate to a whole piece (the last to
    // the content's end, where its stream ends).
    static bool InflatePiece(const DeflatedContent& in, const std::vector<Start>& starts, size_t i,
                             std::vector<uint8_t>& out, uint32_t& crc);
    // Pieces [first, last) of content read piece by piece (`starts`: one a
    // piece, as PieceStarts or InflateIndexed give them), inflated each
    // into its place from `out` on; false when one does not inflate to its
    // whole piece (what `out` held is then lost).
    static bool InflatePieces(const DeflatedContent& in, const std::vector<Start>& starts, size_t first,
                              size_t last, uint8_t* out);
    // The CRC of content of `size` bytes from the CRCs of its pieces.
    static uint32_t JoinCrcs(const std::vector<uint32_t>& crcs, uint64_t size);
    // The bytes of [from, from + size) of deflated content, inflated from
    // the start `at` (one of InflateIndexed's, at or before `from`); false
    // when the content does not hold them.
    static bool InflateRange(const DeflatedContent& in, const Start& at, uint64_t from, size_t size,
                             std::vector<uint8_t>& out);
    // The same into `size` bytes at `out` (what they held is lost when it
    // fails).
    static bool InflateRange(const DeflatedContent& in, const Start& at, uint64_t from, size_t size,
                             uint8_t* out);
};

// Writes into deflated content: each full piece is deflated on the
// scheduler's threads while writing goes on, so that the whole text is never
// held. The content is complete once close succeeds.
class DeflatingWriteStream : public IDataWriteStream
{
public:
    explicit DeflatingWriteStream(std::shared_ptr<DeflatedContent> target);
    ~DeflatingWriteStream() override;
    bool open() override;
    bool write(const void* data, size_t n) override;
    bool close() override;

private:
    struct State;
    void Send();
    std::shared_ptr<DeflatedContent> mTarget;
    std::unique_ptr<State> mState;
};

} // namespace quorvan::platform::core::io
