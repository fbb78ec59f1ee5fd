#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/fonts/FontFaceRecords.h"

namespace Vyx::Devices
{

// One TrueType (or OpenType) face at one em height, read with FreeType and
// found through fontconfig. FreeType faces are not thread-safe: every
// operation takes the face's own lock, and opening and closing faces take
// the lock of the shared FreeType library. Outline cubics (CFF faces) are
// split into quadratics.
class VYX_DEVICES_API TrueTypeFace
{
public:
    // The face fontconfig takes for the request, opened at its height; null
    // when no face file can be opened at all. The face may be another family
    // than the one asked for (Serves tells).
    // The largest height a face is opened at (pixels to the em).
    static constexpr float kLargestHeight = 1.0e6f;

    static TrueTypeFace* Open(const FontFaceRequest& request);
    // The fontconfig matches made by this process: a family, weight class
    // and slant is matched once, whatever the heights it is opened at.
    static uint64_t MatchesMade();
    // The face of a file (and its index in a collection) at an em height.
    static TrueTypeFace* OpenFile(const std::string& path, int index, float height);
    ~TrueTypeFace();
    TrueTypeFace(const TrueTypeFace&) = delete;
    TrueTypeFace& operator=(const TrueTypeFace&) = delete;

    // The same face file at another height.
    TrueTypeFace* Reopen(float height) const;

    // True when the face opened is the family asked for (case ignored).
    bool Serves() const { return mServes; }
    const std::u16string& Family() const { return mFamily; }
    bool Bold() const { return mBold; }
    bool Italic() const { return mItalic; }
    const std::string& File() const { return mFile; }
    int FileIndex() const { return mIndex; }
    float Height() const { return mHeight; }
    uint32_t UnitsPerEm() const { return mUnitsPerEm; }

    bool Metrics(FaceMetrics& out);
    // One index per UTF-16 unit: 0xFFFF where the face lacks the character.
    // Both units of a surrogate pair get the index of the pair's character.
    void GlyphIndices(const char16_t* text, uint32_t count, uint16_t* out);
    bool GlyphMetrics(uint32_t index, FaceGlyphMetrics& out);
    // The pairs of the face's kerning table, as characters, in pixels at the
    // face's height.
    bool KerningPairs(std::vector<FaceKerningPair>& out);
    // The glyph's outline at the face's height (y up, baseline 0).
    bool Outline(uint32_t index, FaceGlyphMetrics& metrics, IGlyphOutlineSink& sink);
    // size 0: fills the metrics (black box and origin of the image) and
    // answers the byte size; otherwise writes the image (rows top down, one
    // coverage byte per pixel for options 0 and 1, four bytes per pixel,
    // coverage in every byte, for option 2). 0xFFFFFFFF on failure, when
    // size is too small, or for a glyph whose outline spans more than 16384
    // pixels a side or 16 M pixels (a damaged font).
    uint32_t Bitmap(uint32_t index, int option, uint32_t size, FaceGlyphMetrics* metrics, void* pixels);
    // The characters of the Basic Multilingual Plane the face maps, as
    // ranges, and its glyph count.
    bool CharRanges(std::vector<FaceCharRange>& out, uint32_t& glyphCount);

    // The direction a run is shaped in: its script's, or the one its
    // bidirectional level gives (digits in Arabic text are left to right,
    // brackets in right-to-left text are mirrored).
    enum class ShapeDirection
    {
        ByScript,
        LeftToRight,
        RightToLeft
    };
    // Shapes a run of one script with HarfBuzz (the script taken from the
    // text): joining forms, ligatures and marks, glyphs in visual order, each
    // telling whether a cut before its cluster would change the shaping.
    // False when shaping fails. The face keeps one HarfBuzz font for all its
    // runs.
    bool Shape(const char16_t* text, uint32_t count, std::vector<ShapedGlyph>& out,
               ShapeDirection direction = ShapeDirection::ByScript);

    // The faces installed (of one family when family is not null).
    static bool ListFaces(const std::u16string* family, std::vector<FaceInfo>& out);
    // The family fontconfig takes for a language (a tag such as "ar" or
    // "zh-cn"), when that family covers the language; false otherwise.
    // fontconfig is asked once a language; its answer is kept.
    static bool FamilyForLanguage(const std::string& language, std::u16string& family);
    // The families fontconfig sorts for its default sans-serif face, best
    // first, each once, at most `limit` of them.
    static bool FallbackFamilies(size_t limit, std::vector<std::u16string>& out);

private:
    TrueTypeFace() = default;
    // FamilyForLanguage's question to fontconfig (its lock held).
    static bool MatchLanguage(const std::string& language, std::u16string& family);
    bool SetHeight(float height);
    bool LoadGlyph(uint32_t index, int flags);
    void FillMetrics(FaceGlyphMetrics& out) const;

    mutable std::mutex mLock;
    void* mFace = nullptr; // FT_Face
    std::string mFile;
    int mIndex = 0;
    std::u16string mFamily;
    bool mBold = false;
    bool mItalic = false;
    bool mServes = false;
    float mHeight = 0.0f;
    // The last glyph rendered: callers ask for a raster's size, then for the
    // raster, so the second call copies it instead of rendering again.
    uint32_t mLastIndex = 0xFFFFFFFFu;
    float mLastHeight = -1.0f;
    FaceGlyphMetrics mLastMetrics;
    uint32_t mLastWidth = 0, mLastRows = 0;
    std::vector<uint8_t> mLastBitmap;
    std::vector<FaceCharRange> mRanges;
    bool mRangesKnown = false;
    uint32_t mUnitsPerEm = 0;
    // HarfBuzz's font over the face and the buffer of the last shaping
    // (hb_font_t, hb_buffer_t), made when first needed, under the lock.
    void* mShapingFont = nullptr;
    void* mShapingBuffer = nullptr;
};

} // namespace Vyx::Devices
