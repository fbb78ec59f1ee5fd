#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvan::platform::data::format::xml
{

// What a check of one piece of a store's XML text finds, read without what
// came before it (IXMLFrontEnd::scanPiece): the piece is taken to start
// between tags or inside a tag, never inside a declaration. What depends on
// the text before it is handed on, so that the pieces' findings are joined
// in order (PieceOutline): the bytes before its first '<', the elements it
// opens and closes that belong to the elements around it, the elements
// still open at its end with the names met in them, and the tag its end
// cuts. Offsets are of the whole text.
struct StorePiece
{
    static constexpr uint64_t kNone = ~uint64_t(0);

    enum Element : uint8_t
    {
        eStore,
        eContainer,
        eTable,
        eProperty,
    };
    // The names an element holds, by kind: properties, tables, containers.
    static constexpr int kNameKinds = 3;

    struct Event
    {
        // Where its tag starts, and the hash of an opened element's name
        // (std::hash of the UTF-16 name).
        uint64_t start = 0;
        uint64_t hash = 0;
        // Its tag's length, and how far after it the next tag starts
        // (kNoGap when not in the piece).
        uint32_t length = 0;
        uint32_t gap = kNoGap;
        // The elements of the piece open around it.
        uint32_t depth = 0;
        // An element opened: every container up to the depth where the
        // store's records and their own records lie, and any element at
        // depth 0 (in the element around the piece). Otherwise an element
        // closed: such a container or the store inside the piece, or, at
        // depth 0 with `outer`, any element opened before the piece.
        bool open = false;
        bool outer = false;
        bool selfClosing = false;
        uint8_t element = eContainer;

        static constexpr uint32_t kNoGap = ~uint32_t(0);
        uint64_t end() const { return start + length; }
        uint64_t next() const { return gap == kNoGap ? kNone : end() + gap; }
    };
    // An element still open at the end of the piece.
    struct Frame
    {
        uint8_t element = eContainer;
        // The hashes of the names met in it, by kind.
        std::vector<uint64_t> names[kNameKinds];
        // A property: its element size and its value so far (hexadecimal
        // characters, and whether any other was met).
        uint32_t elementSize = 0;
        uint64_t length = 0;
        bool bad = false;
    };

    // Where the piece's first '<' is.
    uint64_t firstTag = kNone;
    // The bytes before the first '<' up to the last '>' among them (the end
    // of a tag the piece before cut), and what the rest of them are.
    std::string tagRest;
    uint64_t contentLength = 0;
    bool contentHex = true;
    bool contentSpace = true;
    std::vector<Event> events;
    std::vector<Frame> open;
    // The tag the piece's end cuts, from its '<'.
    std::string tail;
    uint64_t tailStart = 0;
    // The most containers and tables of the piece open at once.
    uint32_t depth = 0;

    // Empties it for the next piece; the memory it holds is kept.
    void clear()
    {
        firstTag = kNone;
        tagRest.clear();
        contentLength = 0;
        contentHex = contentSpace = true;
        events.clear();
        open.clear();
        tail.clear();
        tailStart = 0;
        depth = 0;
    }
};

} // namespace quorvan::platform::data::format::xml
