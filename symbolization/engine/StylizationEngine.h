#pragma once

#include <cstdint>
#include <vector>

#include "core/style/IStyleEngine.h"
#include "foundation/Export.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/IClone.h"

namespace JexaModel
{
class SymbolDefinition;
}

namespace Vyx::Symbols
{
class LineBuffer;
class StylizationParameter;
struct SE_Symbolization;
} // namespace Vyx::Symbols

namespace Vyx::Objects
{
class ADevMatrix;
class ALocale;
class SharedMatrix;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class ADrawContext;
class AVirtualDevice;
class EffectInstance;
class IndexBufferBuilder;
class IRenderGeom;
class IRenderItem;
class LineMappings;
class RenderItem;
class SimpleMesh;
class VertexBufferBuilder;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class LineBufferWrapper;
class SymbolRenderer;
class SymbolResource;

enum ERendererType : int
{
    eRendererNone = 0,
    eRendererGeometry = 1,
    eRendererShader = 2,
    eRendererHybrid = 3,
    eRendererReserved = 4,
    eRendererExternal = 5,
};

// Which source indices a kept segment of a tessellated polyline stands for.
struct SegmentIndexDesc
{
    int first = 0, second = 0, third = 0;
};
using SegmentIndexDescList = std::vector<SegmentIndexDesc>;

// The one object through which the library reaches symbolization: the
// symbol renderers (one per type, the active one), symbol loading into
// symbol resources, styles applied to line buffers, stylized line buffers
// turned into render items, the thick-line tessellators and the mesh
// counters. One per process: the prototype "StylizationEngine" of the class
// factory, also in Sys::StyleEngine(). Clone answers null, so that no name
// (in a stored file, say) can make an object whose maker would then free
// the process-wide engine.
class VYX_GRAPHICS_API StylizationEngine : public Objects::IClone, public Objects::ARefCounted, public IStyleEngine
{
public:
    StylizationEngine();
    StylizationEngine(const StylizationEngine& other);
    StylizationEngine& operator=(const StylizationEngine& other);
    ~StylizationEngine() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override { return nullptr; }
    // The engine of Sys::StyleEngine(), or null.
    static StylizationEngine* FromSystem();

    virtual SymbolRenderer* ActivateRenderer(ERendererType type);
    // Makes a renderer from outside active (a reference is held while it is
    // active); the type becomes 5.
    virtual void Renderer(SymbolRenderer* renderer);
    virtual SymbolRenderer* Renderer();
    virtual void RendererType(ERendererType type) { mType = type; }
    virtual ERendererType RendererType() const { return mType; }

    // New symbol resources (the caller's), or null. A definition handed to
    // LoadSymbol is always consumed.
    virtual SymbolResource* LoadSymbol(JexaModel::SymbolDefinition* definition);
    virtual SymbolResource* LoadXML(const char* path);
    virtual SymbolResource* LoadXML(const wchar_t* path);
    virtual SymbolResource* LoadXMLStream(const char* text, unsigned int length);
    virtual SymbolResource* LoadXMLStream(const wchar_t* text, unsigned int length);

    // Widens one stylized line buffer into a render item (a new reference in
    // `item`, left alone when nothing is built). With mapping integers in the
    // buffer and a stylized line item in the wrapper, the item's other vertex
    // channels are carried onto the widened vertices; `screenToModel` (may be
    // null) maps widened positions to the item's space for that.
    virtual void Render(Devices::ADrawContext& context, LineBufferWrapper* wrapper, Objects::SharedMatrix* world,
                        Devices::RenderItem*& item, bool screenSpace, const Objects::ADevMatrix* screenToModel);
    // Applies the styles of the symbolization(s) to the buffer.
    virtual bool Render(Symbols::LineBuffer* buffer, Symbols::StylizationParameter* parameter,
                        Symbols::SE_Symbolization* symbolization);
    virtual bool Render(Symbols::LineBuffer* buffer, Symbols::StylizationParameter* parameter,
                        std::vector<Symbols::SE_Symbolization*>* symbolizations);

    bool RegenerateStylization() const { return mRegenerate; }
    bool RegeneratesStylization() const override { return mRegenerate; }
    bool TessellateStroke(Devices::ADrawContext& context, Devices::VertexBufferBuilder& vertices,
                          Devices::IndexBufferBuilder& indices, Devices::LineMappings& mappings,
                          const std::vector<vec3<float>>& points, Objects::SharedMatrix* world,
                          Objects::ALocale* locale, float width, bool screenSpace, const float* textureMatrix,
                          bool endCaps, const Objects::SegmentIndexDescList& descriptors) override;
    Objects::ARefCounted* ActiveStyleRenderer() override;
    void RegenerateStylization(bool regenerate) { mRegenerate = regenerate; }
    double MinStyleRepeatLength() const { return mMinRepeat; }
    void MinStyleRepeatLength(double length) { mMinRepeat = length; }
    int SymbolLimit() const { return mSymbolLimit; }
    void SymbolLimit(int limit) { mSymbolLimit = limit; }

    // The number of line meshes built since the last reset, and their
    // vertices (atomic, counted from any thread).
    static uint32_t MeshCounter();
    static uint32_t VertexCounter();
    static void ResetCounters();

    // Thick-line tessellation in pixels of the draw context.
    template <class T>
    static Devices::IRenderGeom* Tessellate(Devices::AVirtualDevice& device, Objects::ListOfPoints3D<T>& points);
    template <class T>
    static Devices::IRenderItem* TessellateSausage(Devices::ADrawContext& context, Objects::ListOfPoints3D<T>* points,
                                                   Objects::SharedMatrix* world, Objects::ALocale* locale,
                                                   Devices::EffectInstance* effect, float width, bool screenSpace,
                                                   const SegmentIndexDescList* descriptors);
    template <class T>
    static bool TessellateSausage(Devices::ADrawContext& context, Devices::VertexBufferBuilder& vertices,
                                  Devices::IndexBufferBuilder& indices, Devices::LineMappings* mappings,
                                  Objects::ListOfPoints3D<T>* points, Objects::SharedMatrix* world,
                                  Objects::ALocale* locale, float width, bool screenSpace,
                                  const float* textureMatrix, bool roundCaps, const SegmentIndexDescList* descriptors);
    template <class T>
    static Devices::IRenderItem* TessellateRibbon(Devices::ADrawContext& context, Objects::ListOfPoints3D<T>* points,
                                                  Objects::SharedMatrix* world, Objects::ALocale* locale,
                                                  Devices::EffectInstance* effect, float width, float nibAngle,
                                                  bool screenSpace, const SegmentIndexDescList* descriptors);

    // The mesh forms: its positions (in drawing order) as a model-space polyline.
    static Devices::IRenderItem* TessellateSausage(Devices::ADrawContext& context, Devices::SimpleMesh* mesh,
                                                   Objects::SharedMatrix* world, Objects::ALocale* locale,
                                                   Devices::EffectInstance* effect, float width,
                                                   const SegmentIndexDescList* descriptors);
    static Devices::IRenderItem* TessellateRibbon(Devices::ADrawContext& context, Devices::SimpleMesh* mesh,
                                                  Objects::SharedMatrix* world, Objects::ALocale* locale,
                                                  Devices::EffectInstance* effect, float width, float nibAngle,
                                                  const SegmentIndexDescList* descriptors);
    static void SimpleMeshToPointList(Objects::ListOfPoints3D<float>& points, Devices::SimpleMesh* mesh);

    // Pixel coordinates (origin top left, y down) to device coordinates in
    // front of the matrix.
    static void AddScreenToNDCTransform(Devices::ADrawContext& context, Objects::SharedMatrix* matrix);
    static bool CheckFlipOrientation(Devices::ADrawContext& context);

protected:
    void ApplyStyles(Symbols::SE_Symbolization* symbolization, void* applyContext);
    static void AdjustLineWeight(LineBufferWrapper& wrapper, double& weight);

private:
    void ReleaseCache();

    SymbolRenderer* mRenderers[5] = {nullptr, nullptr, nullptr, nullptr, nullptr}; // one reference each
    ERendererType mType = eRendererGeometry;
    Objects::AutoPtr<SymbolRenderer> mActive;
    bool mRegenerate = true;
    double mMinRepeat = 0.0;
    int mSymbolLimit = 50000;
};
} // namespace Vyx::Graphics
