#pragma once

#include <atomic>

#include "platform/objects/math/Vector.h"
#include "symbolization/renderers/SymbolRenderer.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Graphics
{
struct WideningPiece;

// The renderer that widens the lines a line style gathered into filled
// triangles: a quad per segment, a fan per cap, join and isolated dot, in
// the stylization library's y-up screen space (clockwise, swapped when the
// reverse flag is set). In antialias mode it writes texture streams 6 and 7
// for the solid effect, in line-length mode channel 10 (the contour length).
// It also answers the screen-primitive callbacks of the line styles: their
// polylines go into the parameter's output buffer of the stroke, to be
// widened later by ApplyLineWidth.
class VYX_GRAPHICS_API GeometryRenderer : public SymbolRenderer
{
public:
    // Vertex channels of the antialias and line-length modes: texture sets 6
    // (across, along, signed length) and 7 (offset over the half-width), and
    // one float of the contour length.
    static constexpr int kStream6 = 6;
    static constexpr int kStream7 = 7;
    static constexpr int kLineLengthUsage = 9;
    static constexpr int kLineLengthIndex = 10;
    // Vertex capacity of the counting builders: pieces only count there.
    static constexpr int kCountingCapacity = 2147483647;

    GeometryRenderer();
    GeometryRenderer(const GeometryRenderer& other);
    ~GeometryRenderer() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    SymbolRenderer* CloneRenderer() const override;

    // Stylization library side.
    void DrawScreenPolyline(Symbols::LineBuffer* lines, Symbols::StylizationParameter* parameter,
                            const Symbols::SE_Matrix* transform, const Symbols::SE_LineStroke& stroke,
                            bool append) override;
    void DrawScreenPolylineWithBounds(Symbols::LineBuffer* lines, Symbols::StylizationParameter* parameter,
                                      const Symbols::SE_Matrix* transform, const Symbols::SE_LineStroke& stroke,
                                      double startX, double endX) override;
    // Polygons and rasters of a line style draw nothing: they say so on
    // standard output.
    void DrawScreenPolygon(Symbols::LineBuffer* lines, Symbols::StylizationParameter* parameter,
                           const Symbols::SE_Matrix* transform, unsigned int fill);
    void DrawScreenRaster(unsigned char* data, int length, int format, int width, int height, double x, double y,
                          double w, double h, double angle, Symbols::StylizationParameter* parameter);
    // Makes a text node of a placed text (its style, its markup and the
    // matrix that puts its own frame on the screen) and hands it to the
    // parameter.
    void DrawScreenText(Symbols::SE_RenderText& text, const Symbols::SE_Matrix* transform, double x, double y,
                        double z, bool transformPoint, Symbols::StylizationParameter* parameter) override;
    // Bounds of the texts from the laid-out extent of a text node in their
    // height and face (an empty box for a text that cannot be laid out), and
    // their vertical centring.
    void RealizeStyleBounds(Symbols::SE_RenderLineStyle* style) override;
    bool YPointsUp() override { return true; }
    double GetScreenUnitsPerMillimeterDevice() override { return GetDpi() / 25.4; }
    double GetScreenUnitsPerMillimeterWorld() override { return GetDpi() / 25.4 / GetMapScale(); }
    // The symbolization fragments hand the engine's renderer the pixel size
    // of the view from traversal threads: an atomic, written only when it
    // changes.
    double GetScreenUnitsPerPixel() override { return mScreenUnitsPerPixel.load(std::memory_order_relaxed); }
    void SetScreenUnitsPerPixel(double units) override
    {
        if (mScreenUnitsPerPixel.load(std::memory_order_relaxed) != units)
            mScreenUnitsPerPixel.store(units, std::memory_order_relaxed);
    }
    void WorldToScreenPoint(double inX, double inY, double& outX, double& outY) { outX = inX, outY = inY; }
    void ScreenToWorldPoint(double inX, double inY, double& outX, double& outY) { outX = inX, outY = inY; }
    double GetWorldToScreenRotation() { return 0.0; }
    bool RequiresClipping() { return false; }
    bool RequiresLabelClipping() { return false; }

    double GetMapScale() override { return 1.0; }
    double GetDrawingScale() override { return 0.0; }
    double GetMetersPerUnit() override { return 0.0254 / GetDpi(); }
    // (min x, min y, min z, max x, max y, max z).
    const double* GetBounds() const { return mBounds; }

    Devices::AVertexFormat* AcquireVertexFormat(Devices::ADrawContext& context) override;
    void ApplyLineWidth(Devices::ADrawContext& context, Symbols::LineBuffer* lines,
                        const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                        Devices::IndexBufferBuilder& indices, bool antialias, bool lineLength,
                        Devices::LineMappings* mappings, bool roundWeight) override;
    // The same with the reverse flag given instead of read from a device.
    void ApplyLineWidth(bool reverse, Symbols::LineBuffer* lines, const Symbols::SE_LineStroke& stroke,
                        Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices,
                        bool antialias, bool lineLength, Devices::LineMappings* mappings, bool roundWeight);
    Devices::EffectInstance* AcquireEffectInst(Devices::AVirtualDevice& device,
                                                const Symbols::SE_LineStroke& stroke) override;

    double MiterAngle() const { return mMiterAngle; }
    void MiterAngle(double radians) { mMiterAngle = radians; }

    // The pieces. Points, offsets and directions are screen units; an offset
    // is the unit direction of its segment times the half-width (pointing
    // back at an end cap).
    virtual void EmitCap(const vec3<float>& point, const vec3<float>& offset, float halfWidth, float factor,
                         const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                         Devices::IndexBufferBuilder& indices, bool isStart, bool antialias, bool lineLength,
                         float contourLength);
    virtual void EmitSegment(const vec3<float>& start, const vec3<float>& end, const vec3<float>& offset,
                             const vec3<float>& direction, float factor, bool hasPrevious, bool hasNext,
                             const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                             Devices::IndexBufferBuilder& indices, bool antialias, bool nearAxis, bool hairline,
                             bool lineLength, float contourLength);
    virtual void EmitJoin(const vec3<float>& point, float halfWidth, float factor, const vec3<float>& previousOffset,
                          const vec3<float>& nextOffset, const Symbols::SE_LineStroke& stroke,
                          Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices,
                          bool antialias, bool lineLength, float contourLength);
    virtual void EmitDot(const vec3<float>& point, const vec3<float>& offset, float halfWidth,
                         const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                         Devices::IndexBufferBuilder& indices);

    // Style flags of a render text.
    static constexpr int kTextBold = 0x1;
    static constexpr int kTextItalic = 0x2;
    static constexpr int kTextUnderline = 0x4;
    static constexpr int kTextOverline = 0x8;
    // The text style of a render text: height, face, weight 700 when bold
    // (else 400), italic, underline, overline, obliquing and colour.
    static Text::TextStyle TextStyleOf(const Symbols::SE_RenderText& text);

    // sqrt(2 hw / screen units per pixel), rounded, within 2 .. 36.
    int ArcSegmentCount(float halfWidth) const;
    // The cap drawn at an end: none draws nothing; every value but triangle
    // and square draws round.
    static int CapInUse(const Symbols::SE_LineStroke& stroke, bool isStart);

protected:
    // Adds `count` positions and the fan of triangles around the first, clockwise
    // (y up) unless `counterClockwise`; the reverse flag swaps again. Answers the
    // index of the first vertex.
    int AddFan(Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices, const float* xyz,
               int count, bool counterClockwise);
    void AddTriangle(Devices::IndexBufferBuilder& indices, int a, int b, int c, bool counterClockwise);
    static bool Counting(const Devices::VertexBufferBuilder& vertices);
    // Antialias and line-length channels of one vertex.
    static void Stream6(Devices::VertexBufferBuilder& vertices, int vertex, float a, float b, float c);
    static void Stream7(Devices::VertexBufferBuilder& vertices, int vertex, float a, float b, float c);
    static void LineLength(Devices::VertexBufferBuilder& vertices, int first, int count, float length);

    // Writes a built piece: positions (at the anchor in anchored mode), the
    // fan, and the channels of the modes.
    void WritePiece(WideningPiece& piece, bool counterClockwise, bool antialias, bool lineLength,
                    float contourLength, Devices::VertexBufferBuilder& vertices,
                    Devices::IndexBufferBuilder& indices);
    void Widen(Symbols::LineBuffer* lines, const Symbols::SE_LineStroke& stroke,
               Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices, bool antialias,
               bool lineLength, Devices::LineMappings* mappings, bool roundWeight);

    // The widening's state for the emitters: the stroke weight in use, and
    // whether vertices stay at their piece's anchor (the hybrid renderer's
    // caps, segments and joins).
    float mWeight = 0.0f;
    bool mAnchored = false;

private:
    double mBounds[6] = {0, 0, 0, 1000, 1000, 0};
    double mMiterAngle = 0.17453292519943295;
    std::atomic<double> mScreenUnitsPerPixel{1.0};
};
} // namespace Vyx::Graphics
