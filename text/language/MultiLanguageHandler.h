#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/os/OS.h"
#include "text/codepages/WrelCodePage.h"
#include "text/fonts/engine/FontMapCache.h"
#include "text/language/MultiLanguageBuffers.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextString.h"

namespace Vyx::Text
{
class ATextRun;
class IFontDevice;
class IMultiLanguageHandlerImpl;
class TextRunList;
struct TextStyle;

// Prepares runs one font cannot show alone: divides them by script, shapes
// complex scripts and gives the characters a font lacks substitute faces
// (the library's rules and the drawing-file rules). Its base is the face
// cache of TrueType text; the platform's implementation (made on first need)
// supplies the script, language and face knowledge. One per text system.
//
// Threads: itemization and shaping share the two attribute buffers under
// one lock each; substitution works on per-call options and buffers, and
// the face cache and fallback list lock themselves. Layout threads may call
// every operation at once.
class VYX_GRAPHICS_API MultiLanguageHandler : public FontMapCache
{
public:
    using Language = WrelCodePage::Language;

    MultiLanguageHandler();
    ~MultiLanguageHandler() override;
    MultiLanguageHandler(const MultiLanguageHandler&) = delete;
    MultiLanguageHandler& operator=(const MultiLanguageHandler&) = delete;

    // The platform's implementation, made on the first call ("MultiLanguageHandlerWin");
    // null when it cannot be made.
    IMultiLanguageHandlerImpl* AcquireImplementation();
    // The platform's default faces into the cache; 1, or 0 when the platform fails.
    Vyx_Text_Status AddDefaultFontToFontMapCache();
    // The face cache of TrueType text (type 1); null for other types.
    FontMapCache* GetFontMapCache(int fontType);

    // The fallback faces tried last (copied into `out`; false when out of
    // memory), and adding one.
    bool DefaultTTFontList(Objects::_ArrayList<TextString>& out);
    bool AddDefaultTTFont(const TextString& face);

    bool RequireComplexScriptHandling(const wchar* text, uint32_t count);
    // The bidirectional level of each unit of a paragraph (`levels` holds
    // count entries): the platform's resolution, or every unit at the
    // paragraph's level (0, or 1 for right to left) without complex-script
    // support. False when the platform fails.
    bool ResolveLevels(const wchar* text, uint32_t count, bool rightToLeft, uint8_t* levels);
    Vyx_Text_Status IsAllCharactersSupported(const TextStyle& style, const wchar* text, uint32_t count, bool& all,
                                             uint16_t* glyphs);
    bool IsJustifiableChar(wchar ch);

    // Itemizes the run's characters after its tab. With `divide` the run keeps
    // its first item and every further item becomes a new run appended to
    // `out` in order (complex items carry their item data). 1 on success.
    Vyx_Text_Status DivideStringByScripts(ATextRun* run, bool divide, TextRunList& out);
    // Shapes a complex-script run with the style of `styleKey`: fills the
    // cluster record of its metrics and `indices` with the glyphs; `applied`
    // tells whether every character has a glyph.
    Vyx_Text_Status AcquireComplexIndices(ATextRun* run, uint32_t styleKey, bool& applied,
                                          Objects::_ArrayList<uint16_t>& indices);
    // Splits the run where its font's glyphs are present and missing and
    // gives the missing pieces substitute faces; the pieces (new runs, the
    // run itself untouched) go to `out`. On failure `out` is left empty.
    Vyx_Text_Status FontSubstitution(uint32_t styleKey, const ATextRun* run, TextRunList& out);

    // The substitution switches, read from the settings once per call.
    struct Options
    {
        bool UseCache = false;
        bool UsePlatformDefault = false;
        bool UseDrawingRules = false;
        bool SubstituteShapeFonts = false;
    };

protected:
    // A face tried for a piece: its name, type, complex flag and device.
    struct Candidate
    {
        TextString Face;
        int Type = 0;
        bool Complex = false;
        IFontDevice* Device = nullptr;
        bool Usable = false;
    };

    bool SetCandidate(Candidate& candidate, const TextString& face, int type, bool complex);
    // Whether the candidate has every character; `firstMissing` (when not
    // null) receives the first it lacks.
    bool TestCandidate(const Candidate& candidate, const wchar* text, uint32_t count, uint32_t* firstMissing);

    Vyx_Text_Status VyxFontSubstitution(const Options& options, const wchar* text, uint32_t count, bool complex,
                                        const TextString& current, Language language,
                                        FontMapCacheIterator& iterator, bool& found, TextString& face);
    Vyx_Text_Status WrelFontSubstitution(wchar ch, int fontType, bool complex, bool& found, TextString& face);
    bool FindDefaultFontFace(const TextString& current, TextString& face, Language language);
    // The next cache face other than `current`, moving along the language's
    // charsets; false when the search has ended (`language` then 0).
    bool FindNewFontFaceFromCache(const TextString& current, TextString& face, Language& language,
                                  FontMapCacheIterator& iterator, bool& positioned);

private:
    // Cuts `piece` before `at` (characters of the piece): the tail becomes a
    // new run after it. False when the tail or its metrics cannot be made.
    bool CutPiece(ATextRun* piece, uint32_t at, uint32_t styleKey, TextRunList& out);
    // A new run of part of `run` with measured metrics appended to `out`.
    bool AppendPiece(const ATextRun& run, uint32_t start, uint32_t count, uint32_t styleKey, TextRunList& out);
    Vyx_Text_Status Substitute(const Options& options, const TextStyle& style, uint32_t styleKey, bool complex,
                               ATextRun* piece, TextRunList& out);

    std::mutex mImplementationLock;
    IMultiLanguageHandlerImpl* mImplementation = nullptr;
    std::mutex mFallbackLock;
    Objects::_ArrayList<TextString> mFallback;
    std::mutex mScriptLock;
    std::unique_ptr<ScriptAttribute> mScriptAttribute;
    std::mutex mClusterLock;
    std::unique_ptr<ClustersAttribute> mClustersAttribute;
};

} // namespace Vyx::Text
