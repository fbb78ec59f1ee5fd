#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/data/StoreOutline.h"

namespace quorvan::platform::data::format::xml
{

// A store's text checked in pieces side by side, as IXMLFrontEnd::outline
// checks it whole: each piece is made (inflated) and checked on a task of
// its own without the text before it (IXMLFrontEnd::scanPiece), and what
// the pieces find is joined in their order, so that no more than a few
// pieces' text is held at once.
class PieceOutline
{
public:
    // Makes the text of piece `i` in `text`; false when it cannot. Called
    // on several threads at once, each time for another piece.
    using Source = std::function<bool(size_t i, std::vector<uint8_t>& text)>;

    // Checks a text of `count` pieces of `pieceSize` bytes each (the last
    // may be shorter) and notes where its records lie. True with `out` as
    // outline fills it; false when the pieces do not decide: a fault, a
    // piece that cannot be judged alone (a tag longer than 64 KB, a
    // declaration cut), a source that fails. The text is then checked in
    // turn, which finds any fault and says why.
    static bool Check(size_t count, uint64_t pieceSize, const Source& source, StoreOutline& out);
};

} // namespace quorvan::platform::data::format::xml
