/*
 * Parses three kinds of compiled shape-font file into a map from shape number to byte codes, and
 * interprets those codes as pen strokes. Open loads a file and passes its bytes to Read, which
 * picks the layout by signature and copies what it keeps, so the input need not outlive the call.
 * Draw sets up a fresh State, and Run executes the codes against it, calling itself for subshapes.
 * Pen, scale, position and code count carry across those calls; the position stack does not.
 * Strokes reach the sink as they are met, so a Draw that fails may already have sent some.
 */
#include "platform/devices/fonts/ShapeFontFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace Vyx::Devices
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxDepth = 8;
constexpr size_t kMaxStack = 16;
// Subshapes may call each other many times over: a shape stops after this
// many codes, however they nest.
constexpr size_t kMaxCodes = 1u << 20;
// 67,108,864 bytes. Open enforces this while loading; Read takes whatever size it is given.
constexpr size_t kMaxFileSize = size_t(64) << 20;

// Reads little-endian values within the bytes, remembering any overrun.
class Reader
{
public:
    Reader(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}
    bool Ok() const { return mOk; }
    size_t Position() const { return mPos; }
    // After a failed read this is 0 and later reads give 0 or null, so a caller can read several
    // fields and test Ok once at the end.
    size_t Left() const { return mOk ? mSize - mPos : 0; }
    void Seek(size_t pos)
    {
        if (pos > mSize)
            mOk = false;
        else
            mPos = pos;
    }
    uint16_t U16()
    {
        if (!Need(2))
            return 0;
        const uint16_t v = uint16_t(mBytes[mPos] | (mBytes[mPos + 1] << 8));
        mPos += 2;
        return v;
    }
    uint32_t U32()
    {
        // The low half is read in a statement of its own because the order of two U16 calls within
        // one expression would be unspecified.
        const uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    const uint8_t* Bytes(size_t n)
    {
        if (!Need(n))
            return nullptr;
        const uint8_t* p = mBytes + mPos;
        mPos += n;
        return p;
    }

private:
    bool Need(size_t n)
    {
        // mPos never exceeds mSize, so the subtraction cannot wrap, whereas mPos + n could for a
        // large n.
        if (!mOk || mSize - mPos < n)
            mOk = false;
        return mOk;
    }
    const uint8_t* mBytes;
    size_t mSize;
    size_t mPos = 0;
    bool mOk = true;
};

// The result is false in every case, so a caller can set the reason and fail in one return
// statement. A later call replaces an earlier reason.
bool Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

// Splits a shape's bytes into its name (up to the first NUL) and its codes.
bool SplitShape(const uint8_t* data, size_t length, std::string& name, std::vector<uint8_t>& codes)
{
    // A length of zero finds no NUL and is refused; a name with no codes after it is accepted.
    const void* nul = std::memchr(data, 0, length);
    if (!nul)
        return false;
    const size_t n = size_t(static_cast<const uint8_t*>(nul) - data);
    name.assign(reinterpret_cast<const char*>(data), n);
    codes.assign(data + n + 1, data + length);
    return true;
}

// The sixteen directions of a vector code.
constexpr double kDirections[16][2] = {
    {1, 0},  {1, 0.5},   {1, 1},   {0.5, 1},   {0, 1},  {-0.5, 1}, {-1, 1}, {-1, 0.5},
    {-1, 0}, {-1, -0.5}, {-1, -1}, {-0.5, -1}, {0, -1}, {0.5, -1}, {1, -1}, {1, -0.5},
};
} // namespace

// What one Draw changes as it runs, passed by reference to each nested Run. Positions have the
// scale already applied. `out` must be set before the first stroke, while `sink` may stay null.
struct ShapeFontFile::State
{
    bool vertical = false;
    IShapeStrokeSink* sink = nullptr;
    ShapeStrokes* out = nullptr;
    double x = 0, y = 0;
    double scale = 1;
    bool penDown = true;
    size_t codes = 0;
    std::vector<std::pair<double, double>> stack;

    void Include(double px, double py)
    {
        // The first point sets the box outright; growing it from the initial zeros would pull the
        // origin into it.
        if (!out->any)
        {
            out->minX = out->maxX = px;
            out->minY = out->maxY = py;
            out->any = true;
            return;
        }
        out->minX = std::min(out->minX, px);
        out->maxX = std::max(out->maxX, px);
        out->minY = std::min(out->minY, py);
        out->maxY = std::max(out->maxY, py);
    }
    // The pen ends at the new point either way, but only a drawn line widens the box, so blank
    // advance stays out of it.
    void MoveTo(double nx, double ny, bool draw)
    {
        if (draw && penDown)
        {
            Include(x, y);
            Include(nx, ny);
            if (sink)
                sink->Line(x, y, nx, ny);
        }
        x = nx;
        y = ny;
    }
    // Expects the pen to be on the circle at angle `start` already. The end point is worked out
    // from the angle and becomes the pen position even when nothing is drawn.
    void ArcFrom(double cx, double cy, double r, double start, double sweep, bool draw)
    {
        const double end = start + sweep;
        if (draw && penDown && r > 0)
        {
            // The box of the arc: its ends and the axis points it passes.
            Include(cx + r * std::cos(start), cy + r * std::sin(start));
            Include(cx + r * std::cos(end), cy + r * std::sin(end));
            // Only where the arc crosses an axis direction can it reach beyond its two ends. From
            // 45° to 135° the loop starts at k = ceil(0.5) = 1 and adds the top point at 90°; k =
            // 2 is 180° and past the end. Ordering the angles first lets clockwise arcs use the
            // same loop.
            const double lo = std::min(start, end), hi = std::max(start, end);
            for (int k = int(std::ceil(lo / (kPi / 2))); k * (kPi / 2) <= hi; ++k)
                Include(cx + r * std::cos(k * kPi / 2), cy + r * std::sin(k * kPi / 2));
            if (sink)
                sink->Arc(cx, cy, r, start, sweep);
        }
        x = cx + r * std::cos(end);
        y = cy + r * std::sin(end);
    }
    // An arc to (x + dx, y + dy) bulging by `bulge` (−127 to 127, positive
    // counter-clockwise); 0 is a line.
    void Bulge(double dx, double dy, int bulge, bool draw)
    {
        // A zero chord has no direction to bulge from and would divide by zero below, so it
        // becomes a plain move.
        const double d = std::sqrt(dx * dx + dy * dy);
        if (bulge == 0 || d == 0)
        {
            MoveTo(x + dx, y + dy, draw);
            return;
        }
        // The height of the arc over its chord: 127 gives half the chord, a semicircle. For dx =
        // 10, dy = 0 and bulge 127, h is 5, r is (25 + 25) / 10 = 5 and the centre falls on the
        // chord's midpoint, (5, 0) from the start.
        const double h = double(bulge) * d / (2.0 * 127.0);
        // Radius and centre of the circle through both ends at height h.
        const double r = (d * d / 4.0 + h * h) / (2.0 * std::fabs(h));
        const double mx = x + dx / 2, my = y + dy / 2;
        const double toCentre = r - std::fabs(h);
        const double sign = bulge > 0 ? 1.0 : -1.0;
        // The centre lies left of the chord for a counter-clockwise arc.
        const double cx = mx - dy / d * toCentre * sign, cy = my + dx / d * toCentre * sign;
        const double start = std::atan2(y - cy, x - cx);
        double end = std::atan2(y + dy - cy, x + dx - cx);
        double sweep = end - start;
        // The difference of two atan2 results can have either sign, so a full turn is added or
        // taken off to make the sweep follow the bulge. In the semicircle above, 0 - π becomes +π,
        // which is counter-clockwise.
        if (sign > 0 && sweep <= 0)
            sweep += 2 * kPi;
        if (sign < 0 && sweep >= 0)
            sweep -= 2 * kPi;
        // The end is worked out before ArcFrom overwrites x and y with values that went through
        // cos and sin. Putting it back keeps rounding errors from building up along a chain of
        // arcs.
        const double ex = x + dx, ey = y + dy;
        ArcFrom(cx, cy, r, start, sweep, draw);
        x = ex; // exactly at the chord's end
        y = ey;
    }
};

std::vector<uint32_t> ShapeFontFile::Numbers() const
{
    std::vector<uint32_t> out;
    out.reserve(mShapes.size());
    for (const auto& shape : mShapes)
        out.push_back(shape.first);
    return out;
}

// Both ends of a range belong to it. Only big fonts fill the ranges, so for the other kinds the
// answer is false.
bool ShapeFontFile::IsLeadByte(uint8_t byte) const
{
    for (const auto& range : mRanges)
        if (byte >= range.first && byte <= range.second)
            return true;
    return false;
}

// The caller owns the returned font and must delete it; the same holds for Read.
ShapeFontFile* ShapeFontFile::Open(const std::string& path, std::string* error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        Fail(error, "cannot open the file");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n = 0;
    bool tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    {
        // Tested before the bytes are added, so the buffer never grows past the limit.
        if (bytes.size() + n > kMaxFileSize)
        {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(file);
    if (tooLarge)
    {
        Fail(error, "file too large");
        return nullptr;
    }
    return Read(bytes.data(), bytes.size(), error);
}

ShapeFontFile* ShapeFontFile::Read(const uint8_t* bytes, size_t size, std::string* error)
{
    static const struct
    {
        const char* signature;
        Kind kind;
    } kSignatures[] = {
        {"AutoCAD-86 shapes 1.0\r\n\x1A", Kind::Shapes},
        {"AutoCAD-86 shapes 1.1\r\n\x1A", Kind::Shapes},
        {"AutoCAD-86 bigfont 1.0\r\n\x1A", Kind::BigFont},
        {"AutoCAD-86 unifont 1.0\r\n\x1A", Kind::Unifont},
    };
    // Null bytes count as empty input, which matches no signature and is refused below without
    // being read.
    if (!bytes)
        size = 0;
    std::unique_ptr<ShapeFontFile> font(new (std::nothrow) ShapeFontFile());
    if (!font)
    {
        Fail(error, "out of memory");
        return nullptr;
    }
    size_t headerLength = 0;
    for (const auto& s : kSignatures)
    {
        const size_t n = std::strlen(s.signature);
        if (size >= n && std::memcmp(bytes, s.signature, n) == 0)
        {
            font->mKind = s.kind;
            headerLength = n;
            break;
        }
    }
    // No signature is empty, so a length still at zero means that none matched.
    if (headerLength == 0)
    {
        Fail(error, "not a shape-font file");
        return nullptr;
    }
    Reader in(bytes, size);
    in.Seek(headerLength);
    std::string name;
    std::vector<uint8_t> codes;
    // Files one shape. Number 0 describes the font itself and cannot be drawn: its name becomes
    // the font's and its first three codes the heights and modes, which stay 0 when there are
    // fewer than three. Other shapes lose their names here, and a repeated number keeps the last
    // codes.
    auto keep = [&](uint32_t number, const uint8_t* data, size_t length) {
        if (!data || !SplitShape(data, length, name, codes))
            return Fail(error, "shape without a name");
        if (number == 0)
        {
            font->mName = name;
            if (codes.size() >= 3)
            {
                font->mAbove = codes[0];
                font->mBelow = codes[1];
                font->mModes = codes[2];
            }
            return true;
        }
        font->mShapes[number] = codes;
        return true;
    };

    switch (font->mKind)
    {
    case Kind::Shapes:
    {
        in.U16(); // first number
        in.U16(); // last number
        const uint16_t count = in.U16();
        // The index takes four bytes an entry, so this check comes before the vector is sized from
        // a count the file supplies.
        if (!in.Ok() || size_t(count) * 4 > in.Left())
        {
            Fail(error, "index beyond the end of the file");
            return nullptr;
        }
        std::vector<std::pair<uint16_t, uint16_t>> index(count);
        for (auto& entry : index)
        {
            entry.first = in.U16();
            entry.second = in.U16();
        }
        // The shapes follow the index in its own order with no offsets stored, so each length also
        // decides where the next shape begins.
        for (const auto& entry : index)
        {
            const uint8_t* data = in.Bytes(entry.second);
            if (!data)
            {
                Fail(error, "shape beyond the end of the file");
                return nullptr;
            }
            if (!keep(entry.first, data, entry.second))
                return nullptr;
        }
        break;
    }
    case Kind::BigFont:
    {
        const uint16_t entries = in.U16();
        in.U16(); // shapes
        const uint16_t ranges = in.U16();
        if (!in.Ok() || size_t(ranges) * 4 + size_t(entries) * 8 > in.Left())
        {
            Fail(error, "index beyond the end of the file");
            return nullptr;
        }
        for (uint16_t i = 0; i < ranges; ++i)
        {
            const uint16_t first = in.U16();
            const uint16_t last = in.U16();
            font->mRanges.emplace_back(first, last);
        }
        // Unlike the regular font, each entry gives an offset from the start of the file, so
        // shapes can lie in any order and the reader's position plays no part in finding them.
        for (uint16_t i = 0; i < entries; ++i)
        {
            const uint16_t number = in.U16();
            const uint16_t length = in.U16();
            const uint32_t offset = in.U32();
            if (length == 0 && offset == 0)
                continue; // an unused slot
            // Testing the offset first keeps size - offset from wrapping; the file is then known
            // to hold the whole shape.
            if (offset > size || length > size - offset)
            {
                Fail(error, "shape beyond the end of the file");
                return nullptr;
            }
            if (!keep(number, bytes + offset, length))
                return nullptr;
        }
        break;
    }
    case Kind::Unifont:
    {
        const uint32_t count = in.U32();
        const uint16_t infoLength = in.U16();
        const uint8_t* info = in.Bytes(infoLength);
        // The count includes this description, which has a length but no number. Refusing a count
        // of 0 here keeps count - 1 below from wrapping, and the loop starts at 1 for the same
        // reason.
        if (!info || count == 0 || !keep(0, info, infoLength))
        {
            Fail(error, "font description beyond the end of the file");
            return nullptr;
        }
        // Each further shape takes at least four bytes of header.
        if (size_t(count - 1) * 4 > in.Left())
        {
            Fail(error, "shape count beyond the end of the file");
            return nullptr;
        }
        for (uint32_t i = 1; i < count; ++i)
        {
            const uint16_t number = in.U16();
            const uint16_t length = in.U16();
            const uint8_t* data = in.Bytes(length);
            if (!data)
            {
                Fail(error, "shape beyond the end of the file");
                return nullptr;
            }
            if (!keep(number, data, length))
                return nullptr;
        }
        break;
    }
    }
    return font.release();
}

// The end position is filled in on failure too, as the place where the pen stopped. An unknown
// number gives false with a zero end and no box.
bool ShapeFontFile::Draw(uint32_t number, bool vertical, IShapeStrokeSink* sink, ShapeStrokes& out) const
{
    out = ShapeStrokes();
    State state;
    state.vertical = vertical;
    state.sink = sink;
    state.out = &out;
    const bool ok = Run(number, state, 0);
    out.endX = state.x;
    out.endY = state.y;
    return ok;
}

// Executes the codes of one shape. Code 0 or the end of the bytes is success; a failure in a
// subshape passes up through all its callers and ends the drawing.
bool ShapeFontFile::Run(uint32_t number, State& s, int depth) const
{
    // The shape asked for runs at depth 0, so eight levels of subshapes fit below it. This also
    // stops a shape that calls itself.
    if (depth > kMaxDepth)
        return false;
    const auto found = mShapes.find(number);
    if (found == mShapes.end())
        return false;
    const std::vector<uint8_t>& c = found->second;
    size_t i = 0;
    const size_t n = c.size();
    auto byte = [&](uint8_t& v) {
        if (i >= n)
            return false;
        v = c[i++];
        return true;
    };
    auto sbyte = [&](int& v) {
        uint8_t b = 0;
        if (!byte(b))
            return false;
        v = int(int8_t(b));
        return true;
    };
    bool skip = false; // code 14: the next command only for vertical text
    while (i < n)
    {
        const uint8_t code = c[i++];
        // The count lives in State, so the limit covers the shape and its subshapes together.
        // Operand bytes are not counted.
        if (++s.codes > kMaxCodes)
            return false;
        // A skipped command still reads its operands, or they would be taken for the next codes. A
        // missing operand therefore fails the shape even when the command has no effect.
        const bool draw = !skip;
        const bool moves = !skip;
        skip = false;
        if (code == 0)
            return true;
        // The high four bits are the length and the low four the direction: 0x32 is 3 units along
        // (1, 1), a move of (3, 3). The length counts along the longer axis, so slanted moves are
        // longer than their number.
        if (code >= 0x10)
        {
            const double len = double(code >> 4) * s.scale;
            const double* d = kDirections[code & 0xF];
            if (moves)
                s.MoveTo(s.x + d[0] * len, s.y + d[1] * len, draw);
            continue;
        }
        switch (code)
        {
        case 1:
            if (moves)
                s.penDown = true;
            break;
        case 2:
            if (moves)
                s.penDown = false;
            break;
        case 3:
        case 4:
        {
            uint8_t f = 0;
            // Zero is refused for both codes: code 3 would divide by it and code 4 would shrink
            // everything after it to a point.
            if (!byte(f) || f == 0)
                return false;
            // The factors build up and are not undone when a subshape returns, so a shape has to
            // reverse its own scaling if its caller is to go on at the old size.
            if (moves)
                s.scale = code == 3 ? s.scale / f : s.scale * f;
            break;
        }
        case 5:
            if (moves)
            {
                if (s.stack.size() >= kMaxStack)
                    return false;
                s.stack.emplace_back(s.x, s.y);
            }
            break;
        case 6:
            // Only the position comes back, without a stroke; pen state and scale stay as they
            // are.
            if (moves)
            {
                if (s.stack.empty())
                    return false;
                s.x = s.stack.back().first;
                s.y = s.stack.back().second;
                s.stack.pop_back();
            }
            break;
        case 7:
        {
            uint32_t sub = 0;
            uint8_t a = 0, b = 0;
            if (!byte(a))
                return false;
            sub = a;
            // The subshape's number is one byte in a regular font and two, high byte first, in a
            // Unicode font. A big font uses one byte unless it is 0, which announces two more: 7,
            // 0, 0x82, 0x10 calls shape 0x8210.
            if (mKind == Kind::Unifont || (mKind == Kind::BigFont && a == 0))
            {
                if (mKind == Kind::BigFont && !byte(a))
                    return false;
                if (!byte(b))
                    return false;
                sub = (uint32_t(a) << 8) | b;
            }
            if (moves)
            {
                // A subshape draws with the pen state it finds and leaves its
                // own; its stack is its own.
                std::vector<std::pair<double, double>> saved;
                // The subshape starts with an empty stack, so it cannot pop its caller's
                // positions, and whatever it leaves pushed is dropped. The caller's stack is put
                // back before the result is tested.
                saved.swap(s.stack);
                const bool ok = Run(sub, s, depth + 1);
                s.stack.swap(saved);
                if (!ok)
                    return false;
            }
            break;
        }
        case 8:
        {
            int dx = 0, dy = 0;
            if (!sbyte(dx) || !sbyte(dy))
                return false;
            if (moves)
                s.MoveTo(s.x + dx * s.scale, s.y + dy * s.scale, draw);
            break;
        }
        case 9:
            // Takes pairs until (0, 0). Running out of bytes before that pair fails the shape,
            // though the moves already made remain.
            for (;;)
            {
                int dx = 0, dy = 0;
                if (!sbyte(dx) || !sbyte(dy))
                    return false;
                if (dx == 0 && dy == 0)
                    break;
                if (moves)
                    s.MoveTo(s.x + dx * s.scale, s.y + dy * s.scale, draw);
            }
            break;
        case 10:
        {
            uint8_t r = 0;
            int arcCode = 0;
            if (!byte(r) || !sbyte(arcCode))
                return false;
            // The sign gives the direction, bits 4 to 6 the starting octant and bits 0 to 2 the
            // number of octants, 0 meaning a full circle. 0x12 starts at 45° and sweeps 90°
            // counter-clockwise; 0xEE is -18 and sweeps the same 90° clockwise.
            const bool clockwise = arcCode < 0;
            const int bits = arcCode < 0 ? -arcCode : arcCode;
            const int startOctant = (bits >> 4) & 7;
            const int octants = (bits & 7) == 0 ? 8 : (bits & 7);
            if (moves)
            {
                const double radius = r * s.scale;
                const double start = startOctant * kPi / 4;
                // The centre is placed so that the pen already lies on the circle at the start
                // angle, and the arc joins the stroke before it.
                const double cx = s.x - radius * std::cos(start), cy = s.y - radius * std::sin(start);
                s.ArcFrom(cx, cy, radius, start, (clockwise ? -1 : 1) * octants * kPi / 4, draw);
            }
            break;
        }
        case 11:
        {
            uint8_t startOffset = 0, endOffset = 0, hi = 0, lo = 0;
            int arcCode = 0;
            if (!byte(startOffset) || !byte(endOffset) || !byte(hi) || !byte(lo) || !sbyte(arcCode))
                return false;
            const bool clockwise = arcCode < 0;
            const int bits = arcCode < 0 ? -arcCode : arcCode;
            const int startOctant = (bits >> 4) & 7;
            const int octants = (bits & 7) == 0 ? 8 : (bits & 7);
            if (moves)
            {
                const double radius = ((uint32_t(hi) << 8) | lo) * s.scale;
                const double dir = clockwise ? -1 : 1;
                // Offsets are in 1/256 of an octant, measured in the direction of travel. Start
                // octant 1 with two octants and offsets 56 and 28 runs from 45 + 9.8 = 54.8° to 90
                // + 4.9 = 94.9°.
                const double start = startOctant * kPi / 4 + dir * startOffset * kPi / 4 / 256;
                // The arc ends endOffset into its last octant.
                const int lastOctant = startOctant + int(dir) * (octants - 1);
                const double end = lastOctant * kPi / 4 + dir * endOffset * kPi / 4 / 256;
                const double cx = s.x - radius * std::cos(start), cy = s.y - radius * std::sin(start);
                s.ArcFrom(cx, cy, radius, start, end - start, draw);
            }
            break;
        }
        case 12:
        {
            int dx = 0, dy = 0, bulge = 0;
            if (!sbyte(dx) || !sbyte(dy) || !sbyte(bulge))
                return false;
            if (moves)
                s.Bulge(dx * s.scale, dy * s.scale, bulge, draw);
            break;
        }
        case 13:
            for (;;)
            {
                int dx = 0, dy = 0, bulge = 0;
                if (!sbyte(dx) || !sbyte(dy))
                    return false;
                // The closing pair has no bulge byte after it, so the bulge is read only once the
                // pair is known not to be the end.
                if (dx == 0 && dy == 0)
                    break;
                if (!sbyte(bulge))
                    return false;
                if (moves)
                    s.Bulge(dx * s.scale, dy * s.scale, bulge, draw);
            }
            break;
        case 14:
            // Affects just the next code of this shape. The flag is local to Run, so it reaches
            // neither a subshape nor the caller, and in vertical text the next code runs as usual.
            skip = !s.vertical;
            break;
        default:
            return false; // codes 15: not defined
        }
    }
    return true; // a shape without its terminating 0 ends with its bytes
}

} // namespace Vyx::Devices
