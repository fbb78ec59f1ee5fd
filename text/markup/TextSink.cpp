/*
 * Turns the runs a rich-text parser delivers into the runs, lines and paragraphs of a full text.
 * BeginDocument loads the text's default styles; Receive then updates the current style from a
 * run's particles, records the changes on a new ATextRun where one is needed, puts it on the line
 * at mLineIndex and lets the run's location open the next line or paragraph. EndDocument gives the
 * last paragraph its style and makes the sink idle again. mStyle and mParagraphStyle carry over
 * from run to run, while mKeys remembers the styles to return to when groups close.
 */
#include "text/markup/TextSink.h"

#include <new>

#include "platform/objects/model/ObjModel.h"
#include "text/fonts/system/TextUtilities.h"
#include "text/fulltext/CommonFullText.h"
#include "text/fulltext/TextParagraph.h"
#include "text/model/ATextRun.h"
#include "text/model/TextLine.h"
#include "text/richtext/Particles.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/StyleChangeDescriptors.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
using namespace RichText::Plexa;

namespace
{
constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;

// False covers both a failed allocation and a run that refuses the change; Receive answers either
// with kAbandoned.
template <class D, class V> bool AddChange(ATextRun* run, const V& value)
{
    Objects::AutoPtr<IStyleChangeDescriptor> change(new (std::nothrow) D(value));
    if (change.IsNull())
        return false;
    return run->AddTextStyleChange(change) == kTextSuccess;
}

// Reorders 0xAARRGGBB into red, green, blue, alpha from 0 to 1: 0x80FF0000 gives (1, 0, 0, 0.502).
vec4<float> ColorOf(Color argb)
{
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
            float((argb >> 24) & 0xFF) / 255.0f};
}

// The cast is unchecked, so the caller must have matched the particle's kind first.
template <class P> const P& As(const Particle& p)
{
    return static_cast<const P&>(p);
}
} // namespace

TextSink::TextSink(IGenerator* generator)
    : mGenerator(generator), mStyle(TextGlobalSetting::DefaultTextStyle()),
      mParagraphStyle(TextGlobalSetting::DefaultParagraphStyle())
{
}

TextSink::~TextSink()
{
    // A sink destroyed in mid-document still gives its last paragraph a style, which uses mText
    // once more.
    if (mState == kSinkInDocument || mState == kSinkAbandoned)
        EndDocument();
}

Status TextSink::BeginDocument()
{
    if (mState != kSinkIdle || !mText)
        return kWrongState;
    mState = kSinkInDocument;
    mParagraphStyle = mText->DefaultParagraphStyle();
    TextStyle style;
    // When the key is not found, mStyle keeps the value it had before this document.
    if (TextStyleCache::Instance()->Find(mText->DefaultTextStyleKey(), style))
        mStyle = style;
    mKeys.Clear();
    mDepth = 0;
    // -1 means no line or paragraph yet; AddLine and OpenFirstParagraph set the real indexes.
    mLineIndex = -1;
    mParagraphIndex = -1;
    return kOk;
}

Status TextSink::Abandon(const IAbandonment& abandonment)
{
    if (mState != kSinkInDocument)
        return kWrongState;
    (void)abandonment.Code();
    // Receive refuses further runs in this state, but EndDocument still works and what was built
    // so far stays in the text.
    mState = kSinkAbandoned;
    return kOk;
}

Status TextSink::EndDocument()
{
    if (mState != kSinkInDocument && mState != kSinkAbandoned)
        return kWrongState;
    // A text without a paragraph break is one paragraph: it takes the
    // paragraph style in force like any other.
    if (mText && mText->TextLineCount() > 0 && mText->TextParagraphCount() == 0)
        OpenFirstParagraph();
    // No break follows the last paragraph to close it, so it takes its style here.
    if (mText && mText->TextParagraphCount() > 0)
        CloseParagraph();
    mState = kSinkIdle;
    return kOk;
}

// Keeps one key for each open group. From depth 0 to 2 the current style's key is added twice;
// from 2 back to 0 the loop drops one key, then the other is restored and removed. Only mStyle
// comes back: mParagraphStyle keeps its changes when a group closes.
bool TextSink::TrackGroups(int32_t depth)
{
    if (depth > mDepth)
    {
        // Receive calls this before it applies the run's particles, so the key stands for the
        // style outside the new group.
        const uint32_t key = TextStyleCache::Instance()->Key(mStyle);
        // The cache's failure key is no style to come back to.
        if (key == kInvalidStyleKey)
            return false;
        for (int32_t i = mDepth; i < depth; ++i)
            if (!mKeys.Add(key))
                return false;
    }
    else if (depth < mDepth)
    {
        // Stops one short, leaving on top the key saved when the outermost of the closing groups
        // opened.
        for (int32_t i = depth + 1; i < mDepth && mKeys.Count() > 0; ++i)
            mKeys.RemoveAt(mKeys.Count() - 1);
        // Without a key left (more groups closed than opened) the text's own
        // style comes back.
        const uint32_t key = mKeys.Count() > 0 ? mKeys[mKeys.Count() - 1] : mText->DefaultTextStyleKey();
        TextStyle style;
        if (key == kInvalidStyleKey || !TextStyleCache::Instance()->Find(key, style))
        {
            // A saved key that cannot be found is a failure; the global default steps in only when
            // no key is left.
            if (mKeys.Count() > 0)
                return false;
            style = TextGlobalSetting::DefaultTextStyle();
        }
        mStyle = style;
        if (mKeys.Count() > 0)
            mKeys.RemoveAt(mKeys.Count() - 1);
    }
    mDepth = depth;
    return true;
}

// Each style case updates mStyle first and then, if there is a run, adds the same change to it, so
// a delivery without a run still styles the runs after it. A failure stops midway and leaves the
// particles applied so far in mStyle.
bool TextSink::ApplyParticles(IStyleDescription& style, ATextRun* run, bool& capSize)
{
    capSize = false;
    for (Particle* p = style.First(); p; p = p->Next())
    {
        bool ok = true;
        switch (p->Kind())
        {
        case kTypeface:
        {
            const Objects::KString& face = As<TypefaceStyleParticle>(*p).Value();
            mStyle.Typeface = TextString(face);
            ok = !run || AddChange<TypefaceChangeDescriptor>(run, TextString(face));
            break;
        }
        case kIsSHX:
            mStyle.IsSHX = As<IsSHXStyleParticle>(*p).Value();
            ok = !run || AddChange<IsSHXChangeDescriptor>(run, mStyle.IsSHX);
            break;
        case kPitchFamily:
        {
            const int32_t v = As<PitchFamilyStyleParticle>(*p).Value();
            // The low two bits count as a pitch only when 1 or 2, and the family must be one of
            // five values; anything else becomes 0. So 0x22 gives pitch 2 and family 0x20, while
            // 0x63 gives 0 for both.
            const int32_t pitch = (v & 3) == 1 || (v & 3) == 2 ? (v & 3) : 0;
            const int32_t family = v & 0xFFF0;
            mStyle.Pitch = pitch;
            mStyle.Family = family == 0x10 || family == 0x20 || family == 0x30 || family == 0x40 || family == 0x50
                                ? family
                                : 0;
            ok = !run || (AddChange<PitchChangeDescriptor>(run, mStyle.Pitch) &&
                          AddChange<FamilyChangeDescriptor>(run, mStyle.Family));
            break;
        }
        case kCharacterSet:
            mStyle.Charset = As<CharacterSetStyleParticle>(*p).Value();
            ok = !run || AddChange<CharsetChangeDescriptor>(run, mStyle.Charset);
            break;
        // Put off until the loop is done: ApplyHeight converts with mStyle, which a later particle
        // may still change.
        case kCapSize: capSize = true; break;
        case kItalic:
            mStyle.Italic = As<ItalicStyleParticle>(*p).Value();
            ok = !run || AddChange<ItalicChangeDescriptor>(run, mStyle.Italic);
            break;
        case kUnderline:
            mStyle.Underline = As<UnderlineStyleParticle>(*p).Value();
            ok = !run || AddChange<UnderlineChangeDescriptor>(run, mStyle.Underline);
            break;
        case kOverline:
            mStyle.Overline = As<OverlineStyleParticle>(*p).Value();
            ok = !run || AddChange<OverlineChangeDescriptor>(run, mStyle.Overline);
            break;
        case kStrikethrough:
            mStyle.Strikethrough = As<ValueParticle<StyleParticle, kStrikethrough, bool>>(*p).Value();
            ok = !run || AddChange<StrikethroughChangeDescriptor>(run, mStyle.Strikethrough);
            break;
        case kFontWeight:
            mStyle.Weight = uint32_t(As<FontWeightStyleParticle>(*p).Value());
            ok = !run || AddChange<WeightChangeDescriptor>(run, mStyle.Weight);
            break;
        case kFillColor:
            mStyle.Color = ColorOf(As<FillColorStyleParticle>(*p).Value());
            ok = !run || AddChange<ColorChangeDescriptor>(run, mStyle.Color);
            break;
        case kTrackingAugment:
            mStyle.CharacterSpace = As<TrackingAugmentStyleParticle>(*p).Value().Value;
            ok = !run || AddChange<CharacterSpaceChangeDescriptor>(run, mStyle.CharacterSpace);
            break;
        // Line height goes to the paragraph style and adds no change to the run, so the value in
        // force when the paragraph closes applies to all of it.
        case kLineHeight:
        {
            const LineHeightValue v = As<LineHeightStyleParticle>(*p).Value();
            mParagraphStyle.LineSpacingStyle = v.Mode == 2 ? 0 : (v.Mode == 1 ? 1 : 2);
            if (v.Unit == kUnitRelative)
            {
                // A factor of 2 with a relative value of 1.5 becomes 3, and the description then
                // holds 3 as an absolute value.
                mParagraphStyle.LineSpacingFactor *= v.Value;
                // Absolute from here on, so that later runs do not multiply again.
                ok = !Failed(style.Merge(LineHeightStyleParticle({mParagraphStyle.LineSpacingFactor, kUnitAbsolute, v.Mode})));
            }
            else
                mParagraphStyle.LineSpacingFactor = v.Value;
            break;
        }
        case kBackgroundColor:
        {
            const Color c = static_cast<const ValueParticle<StyleParticle, kBackgroundColor, Color>&>(*p).Value();
            mStyle.BackgroundColor = ColorOf(c);
            ok = !run || AddChange<BackgroundColorChangeDescriptor>(run, mStyle.BackgroundColor);
            break;
        }
        // Kinds not handled here are passed over without an error.
        default: break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool TextSink::ApplyHeight(IStyleDescription& style, ATextRun* run)
{
    const Particle* p = style.Find(kCapSize);
    if (!p)
        return true;
    const MeasuredValue v = As<CapSizeStyleParticle>(*p).Value();
    // A relative size scales the current height: 10 with a value of 1.5 becomes 15. The matching
    // cap height is written back as absolute, so that the same description does not scale the
    // height again for the next run. An absolute size is already a cap height and is converted to
    // a height.
    if (v.Unit == kUnitRelative)
    {
        const float height = mStyle.Height * v.Value;
        float cap = 0.0f;
        if (!TextUtilities::HeightToCapHeight(mStyle, height, cap))
            return false;
        mStyle.Height = height;
        if (Failed(style.Merge(CapSizeStyleParticle({cap, kUnitAbsolute}))))
            return false;
    }
    else
    {
        float height = 0.0f;
        if (!TextUtilities::CapHeightToHeight(mStyle, v.Value, height))
            return false;
        mStyle.Height = height;
    }
    return !run || AddChange<HeightChangeDescriptor>(run, mStyle.Height);
}

// Transforms go to this run alone and leave mStyle untouched, so without a run there is nothing to
// do. Only the X part of a skew or scale is used.
bool TextSink::AddTransforms(ITextRun& source, ATextRun* run)
{
    ITransformChange* transform = source.Transform();
    if (!transform || !run)
        return true;
    for (Particle* p = transform->InForce().First(); p; p = p->Next())
    {
        const auto& t = static_cast<const TransformParticle&>(*p);
        // The skew is turned from radians into degrees: about 0.2618 becomes 15.
        if (t.Kind() == kSkewTransform && !AddChange<ObliqueAngleChangeDescriptor>(run, t.X() * kDegreesPerRadian))
            return false;
        if (t.Kind() == kScaleTransform && !AddChange<WidthChangeDescriptor>(run, t.X()))
            return false;
    }
    return true;
}

bool TextSink::CurrentLineIsEmpty() const
{
    const TextLine* line = mText->GetLine(mLineIndex);
    // A missing line counts as empty, so the first delivery gets a run even without text.
    return !line || line->GetLineType() == TextLine::kEmptyLine;
}

bool TextSink::AddLine(int32_t startBreak, bool paragraphStart)
{
    Objects::AutoPtr<TextLine> line(new (std::nothrow) TextLine());
    if (line.IsNull())
        return false;
    line->StartBreak(startBreak);
    line->ParagraphStart(paragraphStart);
    if (mText->AddLine(line) != kTextSuccess)
        return false;
    // Moves on only after the line was added; a failure leaves the index on the previous line.
    mLineIndex = mText->TextLineCount() - 1;
    return true;
}

bool TextSink::OpenFirstParagraph()
{
    Objects::AutoPtr<TextParagraph> first(new (std::nothrow) TextParagraph());
    if (first.IsNull())
        return false;
    first->FirstLine = 0;
    first->LineCount = mText->TextLineCount();
    if (mText->AddTextParagraph(first) != kTextSuccess)
        return false;
    mParagraphIndex = 0;
    if (TextLine* line = mText->GetLine(0))
        line->ParagraphStart(true);
    return true;
}

bool TextSink::CloseParagraph()
{
    TextParagraph* paragraph = mText->GetParagraph(mParagraphIndex);
    if (!paragraph)
        return true;
    // The paragraph gets its own copy, so line heights that arrive later do not reach a closed
    // paragraph.
    ParagraphStyle* copy = mParagraphStyle.clone();
    if (!copy)
        return false;
    paragraph->Style = copy;
    return true;
}

// No location, or one of another kind, is a success that adds nothing.
bool TextSink::ApplyLocation(ILocation* location)
{
    if (!location)
        return true;
    switch (location->Kind())
    {
    // Location kinds of the rich-text model, line breaks of the text model.
    case RichText::Plexa::kLineBreak: return AddLine(Text::kLineBreak, false);
    case RichText::Plexa::kColumnBreak: return AddLine(Text::kColumnBreak, false);
    case RichText::Plexa::kParagraph:
        // Each line-break particle in the location starts one more paragraph; a location without
        // any starts none.
        for (Particle* p = location->First(); p; p = p->Next())
        {
            if (p->Kind() != kLineBreakLocation)
                continue;
            if (mText->TextParagraphCount() == 0 && !OpenFirstParagraph())
                return false;
            // Must run before mParagraphIndex moves on, since it styles the paragraph at that
            // index.
            if (!CloseParagraph())
                return false;
            Objects::AutoPtr<TextParagraph> next(new (std::nothrow) TextParagraph());
            if (next.IsNull() || mText->AddTextParagraph(next) != kTextSuccess)
                return false;
            mParagraphIndex = mText->TextParagraphCount() - 1;
            if (!AddLine(Text::kLineBreak, true))
                return false;
        }
        return true;
    default: return true;
    }
}

Status TextSink::Receive(ITextRun& source)
{
    if (mState != kSinkInDocument)
        return kWrongState;
    IStructure* structure = source.Structure();
    IStyleChange* change = source.StyleChange();
    // A source without a structure counts as depth 0, which closes the open groups. The groups
    // must be settled before the particles, or the restored style would overwrite the new one.
    if (!mText || !change || !TrackGroups(structure ? structure->Depth() : 0))
        return RichText::Plexa::kAbandoned;
    IStyleDescription& style = change->Description();

    ATextRun* run = nullptr;
    const int32_t length = source.TextLength() > 0 && source.Text() ? source.TextLength() : 0;
    // An empty line gets a run even for empty text; on a line that already has content, empty text
    // only changes the style.
    if (length > 0 || CurrentLineIsEmpty())
    {
        run = new (std::nothrow) ATextRun();
        if (!run)
            return RichText::Plexa::kAbandoned;
        if (source.CopyText())
        {
            if (run->SetText(source.Text(), uint32_t(length)) != kTextSuccess)
            {
                delete run;
                return RichText::Plexa::kAbandoned;
            }
        }
        else
        {
            // The run is handed the source's own characters here, so they must stay valid for as
            // long as the run uses them.
            run->TextStringStart(const_cast<wchar*>(source.Text()));
            run->StringLength(uint32_t(length));
        }
    }
    bool capSize = false;
    if (!ApplyParticles(style, run, capSize) || (capSize && !ApplyHeight(style, run)) ||
        !AddTransforms(source, run))
    {
        // The text does not hold the run yet, so it is deleted here; once AddTextRun has
        // succeeded, later failures leave it alone.
        delete run;
        return RichText::Plexa::kAbandoned;
    }
    if (run)
    {
        if (mText->AddTextRun(run) != kTextSuccess)
        {
            delete run;
            return RichText::Plexa::kAbandoned;
        }
        // The first line is made only when a run needs it, and it sets the mLineIndex used just
        // below.
        if (mText->TextLineCount() == 0 && !AddLine(kTextStart, false))
            return RichText::Plexa::kAbandoned;
        mText->GetLine(mLineIndex)->AddTextRun(run);
    }
    // The location comes last, so that a break falls after this run and the next run lands on the
    // new line.
    return ApplyLocation(source.Location()) ? kOk : RichText::Plexa::kAbandoned;
}

} // namespace Vyx::Text
