#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "text/model/ParagraphStyle.h"
#include "text/richtext/Interfaces.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{
class ATextRun;
class CommonFullText;

// Builds a multi-line text from the rich-text runs of a parse: each run
// becomes an ATextRun with the style changes of the particles in force,
// line breaks and paragraph breaks become lines (and paragraphs with the
// paragraph style in force), column breaks lines that end a column. The
// style in force before a group comes back when the group closes.
class VYX_GRAPHICS_API TextSink final : public RichText::Plexa::ISink
{
public:
    // 0 idle, 1 in a document, 2 abandoned.
    enum SinkState : int32_t
    {
        kSinkIdle = 0,
        kSinkInDocument = 1,
        kSinkAbandoned = 2,
    };

    explicit TextSink(RichText::Plexa::IGenerator* generator);
    // A document still open is ended (its last paragraph gets its style).
    ~TextSink() override;
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    void Target(CommonFullText* text) { mText = text; }
    CommonFullText* Target() const { return mText; }

    int32_t State() const override { return mState; }
    RichText::Plexa::Status BeginDocument() override;
    // 0x80010000 when the run cannot be taken (the parse then stops).
    RichText::Plexa::Status Receive(RichText::Plexa::ITextRun& run) override;
    RichText::Plexa::Status Abandon(const RichText::Plexa::IAbandonment& abandonment) override;
    RichText::Plexa::Status EndDocument() override;
    RichText::Plexa::IGenerator* Generator() const override { return mGenerator; }

private:
    bool TrackGroups(int32_t depth);
    bool ApplyParticles(RichText::Plexa::IStyleDescription& style, ATextRun* run, bool& capSize);
    bool ApplyHeight(RichText::Plexa::IStyleDescription& style, ATextRun* run);
    bool AddTransforms(RichText::Plexa::ITextRun& source, ATextRun* run);
    bool ApplyLocation(RichText::Plexa::ILocation* location);
    bool AddLine(int32_t startBreak, bool paragraphStart);
    // The paragraph of the lines so far, the first line starting it.
    bool OpenFirstParagraph();
    bool CloseParagraph();
    bool CurrentLineIsEmpty() const;

    CommonFullText* mText = nullptr;
    RichText::Plexa::IGenerator* mGenerator;
    int32_t mState = kSinkIdle;
    TextStyle mStyle;
    Objects::_ArrayList<uint32_t> mKeys;
    ParagraphStyle mParagraphStyle;
    int32_t mDepth = 0;
    int32_t mLineIndex = -1;
    int32_t mParagraphIndex = -1;
};

} // namespace Vyx::Text
