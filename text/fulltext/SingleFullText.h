#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "text/fulltext/AFullText.h"
#include "text/model/TextRunList.h"

namespace Vyx::Text
{

// A single-line text: one run, or a run list (which then is the content).
// Both belong to the text.
class VYX_GRAPHICS_API SingleFullText : public AFullText
{
public:
    SingleFullText() = default;
    // Clones the run and the run list; runs in the source's markup point into
    // the copy's own.
    SingleFullText(const SingleFullText& other);
    // Takes over the other text's run and run list.
    SingleFullText& operator=(SingleFullText& other);
    SingleFullText& operator=(const SingleFullText&) = delete;
    ~SingleFullText() override;

    int32_t Type() const override { return 0; }
    AFullText* clone() const override;
    ATextRun* BeginTextRun() const override;
    ATextRun* EndTextRun() const override;
    Objects::ListOfCurves<float>* OutlineCurves() override;
    float GetMaximumHeightOfTextRuns() const override;

    ATextRun* GetTextRun() const { return mRun; }
    // Takes the run, destroying the previous one.
    void SetTextRun(ATextRun* run);
    TextRunList* GetTextRunList() const { return mRuns; }
    // Destroys the current list's runs; the single run is destroyed too,
    // unless it is the new list's first run.
    void SetTextRunList(TextRunList* list);
    Vyx_Text_Status SetGlyphPositions(const Objects::_ArrayList<float>& positions);

private:
    void Destroy();
    ATextRun* mRun = nullptr;
    TextRunList* mRuns = nullptr;
};

} // namespace Vyx::Text
