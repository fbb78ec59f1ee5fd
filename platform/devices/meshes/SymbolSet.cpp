/*
 * Keeps a list of symbols in memory and turns it into a point-list vertex buffer on request. Add
 * and edits through the index operator change only the list, so the vertex buffer and the box
 * follow at the next Update. The catalog texture is held apart from this, and Update does not read
 * it.
 */
#include "platform/devices/meshes/SymbolSet.h"

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ASymbolSet::ASymbolSet(AVirtualDevice* device)
    : SimpleMesh(Vyx::Objects::EPRIMITIVE_POINTLIST, nullptr), mDevice(device)
{
}

ASymbolSet::~ASymbolSet()
{
    Catalog(nullptr);
}

Vyx::Objects::UString* ASymbolSet::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"ASymbolSet");
    return id;
}

void* ASymbolSet::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return SimpleMesh::GetInterface(id);
}

Vyx::Objects::UString* ASymbolSet::ClassName()
{
    return InterfaceID();
}

bool ASymbolSet::Add(const ASymbol& symbol)
{
    try
    {
        mSymbols.push_back(symbol);
    }
    catch (...)
    {
        // Out of memory: the symbol is not added and the caller hears false.
        return false;
    }
    return true;
}

void ASymbolSet::Catalog(ARenderTexture* catalog)
{
    // The new reference is taken before the old one is released, so setting the current catalog
    // again cannot destroy it in between.
    if (catalog)
        catalog->AddRef();
    ARenderTexture* old = mCatalog;
    mCatalog = catalog;
    if (old)
        old->ReleaseRef();
}

bool ASymbolSet::Update()
{
    // An empty set drops its old points and counts as success.
    if (mSymbols.empty())
    {
        VertexBuffer(nullptr);
        ComputeBox();
        return true;
    }
    AVertexFormat* format = FormatCache::Acquire(eVFPosition | eVFColorFloat4);
    if (!format)
        return false;
    const int stride = format->Stride();
    const int position = format->OffsetOfSemantic(eUsagePosition);
    const int color = format->OffsetOfSemantic(eUsageColor);
    if (stride <= 0 || position < 0 || color < 0)
        return false;
    std::vector<float> words;
    try
    {
        words.assign(mSymbols.size() * size_t(stride), 0.0f);
    }
    catch (...)
    {
        return false; // out of memory: the points stay as they were
    }
    for (size_t i = 0; i < mSymbols.size(); ++i)
    {
        // Stride and offsets count floats: with a stride of 7 and colour at offset 3, symbol 2
        // starts at float 14 and its colour fills 17 to 20.
        float* v = words.data() + i * size_t(stride);
        const vec3<float>& p = mSymbols[i].Position();
        const vec4<float>& c = mSymbols[i].Color();
        v[position + 0] = p.x;
        v[position + 1] = p.y;
        v[position + 2] = p.z;
        v[color + 0] = c.x;
        v[color + 1] = c.y;
        v[color + 2] = c.z;
        v[color + 3] = c.w;
    }
    Vyx::Objects::AutoPtr<AVertexBuffer> points(
        BufferCache::CreateVertexBuffer(format, Count(), words.data(), 0, 3, 2, mDevice));
    if (!points)
        return false;
    // Replaced only once the new buffer exists, so each failure above leaves the previous points
    // and box in place.
    VertexBuffer(points.Get());
    ComputeBox();
    return true;
}

} // namespace Vyx::Devices
