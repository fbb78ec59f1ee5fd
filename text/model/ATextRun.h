#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/os/OS.h"
#include "text/model/ATextRunMetrics.h"
#include "text/model/ScriptInfo.h"
#include "text/model/Tabstop.h"
#include "text/model/TextRunList.h"
#include "text/model/TextRunMetricsServices.h"
#include "text/styles/AutoPtrArrayList.h"
#include "text/styles/IStyleChangeDescriptor.h"
#include "text/styles/TextStatus.h"

namespace Vyx::Text
{
class TextLine;
class TextRunList;

using StyleChangeList = _AutoPtrArrayList<IStyleChangeDescriptor>;

// A stretch of characters drawn with one style. It points at its characters
// (owning them when StringCapacity is not 0), knows its line and successor,
// carries the style changes that turn the text's default style into its own,
// an optional leading tab, script information and its metrics. Changes of
// characters, tab or style make the metrics stale.
class VYX_GRAPHICS_API ATextRun
{
public:
    ATextRun() = default;
    // Owned characters are copied (StringLength of them), others shared;
    // style changes, sub-runs, tab record, metrics and script list copied.
    // The line, the successor and the complex-script data start empty.
    ATextRun(const ATextRun& other);
    // Takes over the other run's characters (when it owns them), style
    // changes, sub-runs, tab record, metrics and complex-script data; the
    // other run keeps shared characters only.
    ATextRun& operator=(ATextRun& other);
    ATextRun& operator=(const ATextRun&) = delete;
    ~ATextRun();

    // A heap copy, or null when out of memory.
    ATextRun* Clone() const;

    uint32_t StringLength() const { return mStringLength; }
    void StringLength(uint32_t length);
    uint32_t StringCapacity() const { return mStringCapacity; }
    void StringCapacity(uint32_t capacity);
    uint32_t TabCount() const { return mTabCount; }
    // Only 0 and 1; other values leave the count as it was.
    void TabCount(uint32_t count);
    const wchar* TextStringStart() const { return mTextStringStart; }
    wchar* TextStringStart() { return mTextStringStart; }
    // Frees the old buffer first when the run owns it. The run owns the new
    // characters when StringCapacity is then set to a non-zero value; they
    // must come from new[].
    void TextStringStart(wchar* start);
    // Owns a copy of `count` characters (terminated); 2 when out of memory,
    // leaving the run without characters.
    Vyx_Text_Status SetText(const wchar* text, uint32_t count);

    TextLine* ParentLine() const { return mParentLine; }
    void ParentLine(TextLine* line) { mParentLine = line; }
    ATextRun* NextTextRun() const { return mNextTextRun; }
    void NextTextRun(ATextRun* next) { mNextTextRun = next; }

    TextRunList* SubTextRunList() const { return mSubTextRunList.Get(); }
    // Destroys the runs of the previous sub-list and the sub-list, then takes
    // the new one.
    void SubTextRunList(TextRunList* list);
    Tabstop* TabInfo() const { return mTabInfo.Get(); }
    void TabInfo(Tabstop* tab) { mTabInfo = tab; }
    ATextRunMetrics* TextRunMetrics() const { return mTextRunMetrics.Get(); }
    void TextRunMetrics(ATextRunMetrics* metrics) { mTextRunMetrics = metrics; }
    void DropTextRunMetrics() { mTextRunMetrics = nullptr; }
    Objects::_ArrayList<ScriptInfo>& GetScriptInfo() { return mScriptInfo; }
    const Objects::_ArrayList<ScriptInfo>& GetScriptInfo() const { return mScriptInfo; }
    ComplexScriptInfo* ComplexScriptInformation() const { return mComplexScript.Get(); }
    void ComplexScriptInformation(ComplexScriptInfo* info) { mComplexScript = info; }

    // The bidirectional embedding level of the run's characters (odd: right
    // to left), resolved for its paragraph by the multi-line layout;
    // kUnresolvedLevel until then (the run's own text then decides, as a
    // left-to-right paragraph).
    static constexpr uint8_t kUnresolvedLevel = 0xFF;
    uint8_t BidiLevel() const { return mBidiLevel; }
    void BidiLevel(uint8_t level) { mBidiLevel = level; }

    // From the block style of the parent line's column.
    int32_t BaselineDirection() const;
    bool IsHorizontalBaseline() const;
    float LineEscapement() const;

    // Style changes.
    Vyx_Text_Status AddTextStyleChange(Objects::AutoPtr<IStyleChangeDescriptor> change);
    IStyleChangeDescriptor* GetTextStyleChangeByIndex(int index) const;
    IStyleChangeDescriptor* GetTextStyleChangeByType(TextStyleType type) const;
    Vyx_Text_Status RemoveTextStyleChangeByIndex(int index);
    Vyx_Text_Status RemoveTextStyleChangeByType(TextStyleType type);
    int TextStyleChangeCount() const { return mStyleChanges ? mStyleChanges->Count() : 0; }
    bool HasTextStyleChanges() const { return !mStyleChanges.IsNull(); }
    // The key of the run's style: the base style with the run's changes.
    // kInvalidStyleKey for a base key the cache did not issue, or when the
    // style cannot be stored.
    uint32_t GetTextStyleKey(uint32_t baseKey) const;

    // Pieces and copies.
    Vyx_Text_Status CopyPartOfData(const ATextRun& other, uint32_t start, uint32_t count);
    Vyx_Text_Status CopyStyle(const ATextRun& other);
    Vyx_Text_Status CopyPartOfRun(const ATextRun& other, uint32_t start, uint32_t count);

    // Metrics for the run's style, asked of the font subsystem (null when it
    // refuses the style or is not there).
    ATextRunMetrics* CreateTextRunMetrics(uint32_t baseKey);
    static void SetMetricsServices(const TextRunMetricsServices& services);
    static TextRunMetricsServices MetricsServices();

private:
    ATextRunMetrics* CreateTextRunMetrics(int fontType, uint32_t key);
    void MarkMetricsStale();
    void FreeOwnedBuffer();

    uint32_t mStringLength = 0;
    uint32_t mStringCapacity = 0;
    uint32_t mTabCount = 0;
    TextLine* mParentLine = nullptr;
    wchar* mTextStringStart = nullptr;
    ATextRun* mNextTextRun = nullptr;
    Objects::AutoPtr<StyleChangeList> mStyleChanges;
    Objects::AutoPtr<TextRunList> mSubTextRunList;
    Objects::AutoPtr<Tabstop> mTabInfo;
    Objects::AutoPtr<ATextRunMetrics> mTextRunMetrics;
    Objects::_ArrayList<ScriptInfo> mScriptInfo;
    Objects::AutoPtr<ComplexScriptInfo> mComplexScript;
    uint8_t mBidiLevel = kUnresolvedLevel;
};

} // namespace Vyx::Text
