/*
 * Converts lines to pixels along two routes chosen in ProcessAttribute. Stylized line items are
 * copied, transformed, clipped by ClipLineBuffer and only then divided by W; symbol line wrappers
 * go through ProcessSymbolLines to SymbolLineProjection, which handles cutting, division and
 * mapping point by point. An entry that cannot be converted goes to the output unchanged, and the
 * context is marked as screen space only after a converted result has been added.
 */
#include "stylization/fragments/ModelToScreenLineFragment.h"

#include "core/style/IStyleEngine.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/nodes/AttributeLODList.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "core/states/TraversalState.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/stylization/LineBuffer.h"
#include "stylization/fragments/ISymbolLines.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "stylization/fragments/HomogeneousClipping.h"
#include "stylization/fragments/ScreenSpace.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/EditableLineBuffer.h"

namespace Vyx::Graphics
{
namespace
{
// (x, y, z, w) x m for every vertex of a three-float position channel.
void Transform(EditableLineBuffer& b, const Objects::ADevMatrix& m)
{
    ChannelDesc* position = b.VertexChannelOfUsage(Devices::eUsagePosition);
    // A W count that differs from the vertex count also stops ClipLineBuffer, so such a buffer
    // yields no lines at all.
    if (!position || position->Field().type != Devices::eFieldFloat3 || b.WChannel().Count() != b.VertexCount())
        return;
    float* p = reinterpret_cast<float*>(position->Stream());
    for (int i = 0; i < b.VertexCount(); ++i, p += 3)
    {
        // All four inputs are read first, because the results overwrite them in place.
        const float x = p[0], y = p[1], z = p[2], w = b.WChannel()[i];
        p[0] = x * m.M11() + y * m.M21() + z * m.M31() + w * m.M41();
        p[1] = x * m.M12() + y * m.M22() + z * m.M32() + w * m.M42();
        p[2] = x * m.M13() + y * m.M23() + z * m.M33() + w * m.M43();
        b.WChannel().SetAt(i, x * m.M14() + y * m.M24() + z * m.M34() + w * m.M44());
    }
}

// Points of the symbol-line path: homogeneous, in double precision.
struct HPoint
{
    double x = 0, y = 0, z = 0, w = 1;
};

// The point reached from a towards b where the projected W is kNearW:
// a - (a - b) * t, t = (Wa - kNearW) / (Wa - Wb).
constexpr double kNearW = 1e-5;
constexpr double kInverseNearW = 99999.99999999999;

HPoint NearCut(const HPoint& a, const HPoint& b)
{
    // Expects a in front (W not negative) and b behind (W negative), which keeps the divisor above
    // zero; callers swap the points when a line comes into view. W 1 and -1 give t = 0.99999 / 2 =
    // 0.499995.
    const double t = (a.w - kNearW) / (a.w - b.w);
    return {a.x - (a.x - b.x) * t, a.y - (a.y - b.y) * t, a.z - (a.z - b.z) * t, kNearW};
}

// Contours of model points to pixels: projected by m, cut at the near
// plane only, divided by W and mapped to the viewport (x and y left in
// device units when the viewport has no size). Attribute triples follow the
// segments they belong to.
class SymbolLineProjection
{
public:
    SymbolLineProjection(const Objects::ADevMatrix& m, float width, float height, Symbols::LineBuffer& out)
        : mM(m), mWidth(width), mHeight(height), mOut(out)
    {
    }

    void Project(const Symbols::LineBuffer& in)
    {
        const bool perSegment = in.HasSegmentTriples(), perContour = in.HasContourTriples();
        const std::vector<Symbols::LineBuffer::Triple>& segments = in.SegmentTriples();
        auto takeSegment = [&](int number)
        {
            // A number outside the list keeps the triple taken last.
            if (number >= 0 && number < int(segments.size()))
                mCurrent = segments[size_t(number)];
        };
        // Index of the current contour's first segment in the list for the whole buffer. Contours
        // of 3, 1 and 4 points start at 0, 2 and 3, since a contour too short to draw still uses
        // up one index.
        int segment = 0;
        for (int c = 0; c < in.ContourCount(); ++c)
        {
            const Symbols::LineBuffer::Contour& contour = in.ContourAt(c);
            if (contour.count < 2)
            {
                ++segment;
                continue;
            }
            // Segment triples win over contour triples. The former are passed with each LineTo,
            // the latter with each MoveTo, so every piece a contour is cut into carries its triple
            // again.
            if (perSegment)
                takeSegment(segment);
            else if (perContour && c < int(in.ContourTriples().size()))
                mCurrent = in.ContourTriples()[size_t(c)];
            mLineTriples = perSegment;
            mMoveTriples = perContour && !perSegment;

            HPoint previous = Apply(in.PointAt(contour.first));
            const HPoint p1 = Apply(in.PointAt(contour.first + 1));
            // A W of exactly zero counts as in front; Map then divides by 1 instead.
            const bool behind0 = previous.w < 0.0, behind1 = p1.w < 0.0;
            // The first segment decides how the contour opens: at the cut when it comes into view,
            // at its first point otherwise. With both points behind nothing is written, and the
            // loop below issues the MoveTo once a later segment comes into view.
            if (behind0 && !behind1)
            {
                MoveTo(Map(NearCut(p1, previous), true));
                LineTo(Map(p1, false), false);
            }
            else if (!behind0 && behind1)
            {
                MoveTo(Map(previous, false));
                LineTo(Map(NearCut(previous, p1), true), false);
            }
            else if (!behind0)
            {
                // The only MoveTo that passes the triple with per-segment triples too.
                const bool moveTriples = mMoveTriples;
                // Switched for this one call and restored, because later pieces of the contour
                // follow the general rule.
                mMoveTriples = perContour;
                MoveTo(Map(previous, false));
                mMoveTriples = moveTriples;
                LineTo(Map(p1, false), true);
            }
            previous = p1;
            for (int k = 2; k < contour.count; ++k)
            {
                // The segment ending at point k is number k - 1 of its contour. It is looked up
                // before the visibility test, so a hidden segment does not leave its neighbour
                // with the wrong triple.
                if (perSegment)
                    takeSegment(segment + k - 1);
                const HPoint p = Apply(in.PointAt(contour.first + k));
                const bool wasBehind = previous.w < 0.0, isBehind = p.w < 0.0;
                // Both ends visible continue the piece, leaving ends it at the cut, and entering
                // opens a new one. Both behind writes nothing. Segments that touch a cut are
                // written even if both ends fall on the same pixel position.
                if (!wasBehind && !isBehind)
                    LineTo(Map(p, false), true);
                else if (!wasBehind)
                    LineTo(Map(NearCut(previous, p), true), false);
                else if (!isBehind)
                {
                    MoveTo(Map(NearCut(p, previous), true));
                    LineTo(Map(p, false), false);
                }
                previous = p;
            }
            segment += contour.count - 1;
        }
    }

private:
    HPoint Apply(const Symbols::LineBuffer::Point& p) const
    {
        // Row vector times matrix with an implied W of 1, so row 3 is added as it is. The matrix
        // elements are widened before multiplying to keep the sums in double precision.
        auto column = [&](int c)
        { return p.x * double(mM(0, c)) + p.y * double(mM(1, c)) + p.z * double(mM(2, c)) + double(mM(3, c)); };
        return {column(0), column(1), column(2), column(3)};
    }
    // Divided by W (a near cut by multiplying with 1 / kNearW), then to pixels.
    HPoint Map(const HPoint& p, bool nearCut) const
    {
        const double scale = nearCut ? kInverseNearW : 1.0 / (p.w == 0.0 ? 1.0 : p.w);
        HPoint out{p.x * scale, p.y * scale, p.z * scale, 1.0};
        if (mWidth > 1e-6f && mHeight > 1e-6f)
        {
            // Device range -1 to 1 becomes 0 to the viewport size, with y turned over: (0.5, 0.5)
            // in 800 x 600 gives x = 1.5 * 400 = 600 and y = 0.5 * 300 = 150.
            out.x = (out.x + 1.0) * double(mWidth) * 0.5;
            out.y = (1.0 - out.y) * double(mHeight) * 0.5;
        }
        return out;
    }
    void MoveTo(const HPoint& p)
    {
        if (mMoveTriples)
            mOut.MoveTo(p.x, p.y, p.z, mCurrent.a, mCurrent.b, mCurrent.c);
        else
            mOut.MoveTo(p.x, p.y, p.z);
        mLast = p;
    }
    // `unlessSamePixel`: nothing when the point's x and y are the last written.
    void LineTo(const HPoint& p, bool unlessSamePixel)
    {
        // The comparison is exact and ignores depth, so a segment seen end-on, whose points differ
        // only in z, is dropped.
        if (unlessSamePixel && p.x == mLast.x && p.y == mLast.y)
            return;
        if (mLineTriples)
            mOut.LineTo(p.x, p.y, p.z, mCurrent.a, mCurrent.b, mCurrent.c);
        else
            mOut.LineTo(p.x, p.y, p.z);
        mLast = p;
    }

    // Matrix and output are held by reference and have to outlive this object; ProjectSymbolLines
    // uses it as a temporary within one call.
    const Objects::ADevMatrix& mM;
    float mWidth, mHeight;
    Symbols::LineBuffer& mOut;
    Symbols::LineBuffer::Triple mCurrent;
    HPoint mLast;
    bool mLineTriples = false;
    bool mMoveTriples = false;
};
} // namespace

ModelToScreenLineFragment::ModelToScreenLineFragment()
{
    NameAs(u"ModelToScreenLineFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    // A pointer input under the name that ForceRegenerate looks up.
    Objects::AutoPtr<Devices::InParameter> engine =
        new Devices::InParameter(this, SymbolEngineName(), Devices::AParameter::ePointer);
    Inputs().Add(engine.Get());
}

Objects::UString* ModelToScreenLineFragment::SymbolEngineName()
{
    static Objects::UString* const id = Objects::Intern(u"SymbolEngine");
    return id;
}

bool ModelToScreenLineFragment::ForceRegenerate()
{
    Devices::AParameter* p = EffectiveInput(SymbolEngineName());
    // The pointer is cast without a check, so whatever is bound to this input has to be stored as
    // an IBaseInterface pointer. A missing parameter, a null pointer or an object without the
    // engine interface gives false.
    auto* bound = p ? static_cast<Objects::IBaseInterface*>(p->AsPointer()) : nullptr;
    auto* engine = bound ? static_cast<IStyleEngine*>(bound->GetInterface(IStyleEngine::InterfaceID())) : nullptr;
    return engine && engine->RegeneratesStylization();
}

void ModelToScreenLineFragment::ProjectToScreen(const Objects::ADevMatrix& model, bool perspective, float width,
                                                float height, const EditableLineBuffer& source,
                                                EditableLineBuffer& target)
{
    // A scratch copy takes the projection: the source may be read by others.
    EditableLineBuffer projected(source);
    Transform(projected, model);
    // Clipping has to come before the division: a point with negative W would otherwise be
    // mirrored into view. It also fills the target, which the loop below then edits in place.
    ClipLineBuffer(perspective, projected, target);
    ChannelDesc* position = target.VertexChannelOfUsage(Devices::eUsagePosition);
    if (position && position->Field().type == Devices::eFieldFloat3)
    {
        float* p = reinterpret_cast<float*>(position->Stream());
        for (int i = 0; i < target.VertexCount(); ++i, p += 3)
        {
            const float w = target.WChannel()[i];
            const float d = w == 0.0f ? 1.0f : w;
            // The viewport mapping is applied before the division, so the offset is scaled by W.
            // With x = 1, W = 2 and width 800 this is 400 + 800 = 1200, and divided by 2 it gives
            // pixel 600.
            const float x = p[0] * width * 0.5f + w * width * 0.5f;
            const float y = p[1] * -height * 0.5f + w * height * 0.5f;
            p[0] = x / d;
            p[1] = y / d;
            p[2] = p[2] / d;
            // The division has used up W; leaving the old value would make a later reader apply it
            // twice.
            target.WChannel().SetAt(i, 1.0f);
        }
    }
    target.PositionInScreenSpace(true);
}

void ModelToScreenLineFragment::ProjectSymbolLines(const Objects::ADevMatrix& model, float width, float height,
                                                   const Symbols::LineBuffer& source, Symbols::LineBuffer& target)
{
    SymbolLineProjection(model, width, height, target).Project(source);
}

bool ModelToScreenLineFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                                 CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(
                             entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    static Objects::UString* const wrapperID = Objects::Intern(u"Vyx.Graphics.LineBufferWrapper");
    // The draw context is tested here because ProcessSymbolLines dereferences it at once. A
    // wrapper that returns no lines falls through and is passed on below, as it is not a stylized
    // item.
    if (!item && entry && context.drawContext && entry->GetInterface(wrapperID))
        if (auto* symbol = static_cast<ISymbolLines*>(entry->GetInterface(ISymbolLines::InterfaceID())))
            if (Symbols::LineBuffer* lines = symbol->SymbolLineBuffer())
                return ProcessSymbolLines(context, entry, *symbol, *lines, output);
    float width = 0.0f, height = 0.0f;
    if (!item || !context.drawContext || !ScreenSizeOf(*context.drawContext, width, height))
    {
        output.AddAttribute(entry);
        return true;
    }
    const EditableLineBuffer& source = item->GetEditableLineBuffer();
    if (!source.GetVertexFormat().Contains(Devices::eUsagePosition) || source.VertexCount() == 0)
    {
        output.AddAttribute(entry);
        return true;
    }
    // The same test as in the ClipLineBuffer overload that takes a context, repeated because
    // ProjectToScreen gets only the flag.
    bool perspective = true;
    if (Objects::SharedMatrix* projection = context.drawContext->ProjMatrix())
        perspective = !(projection->M14() == 0.0f && projection->M24() == 0.0f && projection->M34() == 0.0f);

    Devices::RenderItem copy;
    // The new item takes its settings from a copy with the geometry cleared; its own lines follow
    // through SetLines.
    copy.Copy(*item);
    copy.RenderGeometry(nullptr);
    Objects::AutoPtr<StylizedLineItem<float>> result(
        new StylizedLineItem<float>(copy, nullptr, context.drawContext->VirtualDevice()));
    // Built with the source's format, since the clipper hands over whole vertices in the source's
    // byte layout.
    Objects::AutoPtr<EditableLineBuffer> lines(new EditableLineBuffer(&source.GetVertexFormat()));
    ProjectToScreen(ModelToClipMatrix(context, *item), perspective, width, height, source, *lines);
    result->SetLines(lines.Get());
    output.AddAttribute(result.Get());
    // ScreenToModelLineFragment sets this back to false after the opposite move.
    context.isScreenSpace = true;
    return true;
}
} // namespace Vyx::Graphics

namespace Vyx::Graphics
{
bool ModelToScreenLineFragment::ProcessSymbolLines(StyleGraphContext& context, Objects::ARefCounted* entry,
                                                   ISymbolLines& symbol, const Symbols::LineBuffer& lines,
                                                   CacheContainer& output)
{
    Devices::ADrawContext& dc = *context.drawContext;
    // The wrapper's matrix places its lines in the state's locale.
    Objects::ADevMatrix world = symbol.SymbolMatrix() ? symbol.SymbolMatrix()->Matrix() : Objects::ADevMatrix();
    Objects::ALocale* locale = context.traversalState ? context.traversalState->WorldLocale() : nullptr;
    // The view-projection used below starts from the view locale, so a matrix given in another
    // locale is converted first.
    if (locale != dc.ViewLocale())
        world = Objects::ALocaleStrategy::CalculateTransform(world, locale, dc.ViewLocale());
    Objects::AutoPtr<Objects::SharedMatrix> matrix(
        new (std::nothrow) Objects::SharedMatrix(Objects::ADevMatrix::Multiply(world, dc.ViewLocaleProjMatrix())));
    // Not marked as a buffer of two-dimensional points: the renderers would
    // drop the depth of those, and the widened lines would lie on the near
    // plane instead of at their depth.
    auto* projected = new (std::nothrow) Symbols::LineBuffer(lines.PointCount(), 0, false);
    // Short of memory the element goes on as it was.
    if (!matrix || !projected)
    {
        // The matrix is released by its holder, but the buffer is still a raw pointer here;
        // deleting null is harmless when it was the one that failed.
        delete projected;
        output.AddAttribute(entry);
        return true;
    }
    // No size test is needed as for stylized items: with an empty viewport the points simply stay
    // in device units.
    const vec2<int> viewport = dc.ViewportSize();
    ProjectSymbolLines(matrix->Matrix(), float(viewport.x), float(viewport.y), lines, *projected);
    // From here the buffer belongs to the wrapper, and WithLines deletes it on failure, so the
    // branch below must not. The wrapper's new matrix is the full model to clip product.
    Objects::AutoPtr<Objects::ARefCounted> wrapper(symbol.WithLines(projected, matrix.Get()));
    if (!wrapper)
    {
        output.AddAttribute(entry);
        return true;
    }
    output.AddAttribute(wrapper.Get());
    context.isScreenSpace = true;
    return true;
}
} // namespace Vyx::Graphics
