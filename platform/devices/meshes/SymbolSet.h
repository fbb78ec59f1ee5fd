#pragma once

#include <vector>

#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
class ARenderTexture;
class AVirtualDevice;

// One symbol of a set: the index of its image in the set's catalog, where it
// stands and its colour.
class VYX_DEVICES_API ASymbol
{
public:
    ASymbol() = default;
    ASymbol(int atlasIndex, const vec3<float>& position, const vec4<float>& color)
        : mID(atlasIndex), mPosition(position), mColor(color)
    {
    }

    int ID() const { return mID; }
    const vec3<float>& Position() const { return mPosition; }
    const vec4<float>& Color() const { return mColor; }
    void Color(const vec4<float>& color) { mColor = color; }

private:
    int mID = 0;
    vec3<float> mPosition{0.0f, 0.0f, 0.0f};
    vec4<float> mColor{1.0f, 1.0f, 1.0f, 1.0f};
};

// Point symbols drawn from one catalog texture: a point list with one vertex
// per symbol (its position and colour, vertex format 0x101), made from the
// symbols by Update.
class VYX_DEVICES_API ASymbolSet : public SimpleMesh
{
public:
    explicit ASymbolSet(AVirtualDevice* device = nullptr);
    ~ASymbolSet() override;
    ASymbolSet(const ASymbolSet&) = delete;
    ASymbolSet& operator=(const ASymbolSet&) = delete;

    // "ASymbolSet".
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    AVirtualDevice* VirtualDevice() const { return mDevice; }
    int Count() const { return static_cast<int>(mSymbols.size()); }
    // The symbol at an index (0 <= index < Count()).
    const ASymbol& operator[](int index) const { return mSymbols[static_cast<size_t>(index)]; }
    ASymbol& operator[](int index) { return mSymbols[static_cast<size_t>(index)]; }
    // Appends a symbol; false when out of memory.
    bool Add(const ASymbol& symbol);

    // The texture the symbols' images come from (held by one reference).
    ARenderTexture* Catalog() const { return mCatalog; }
    void Catalog(ARenderTexture* catalog);

    // Makes the point list of the symbols as they are now; false when its
    // vertex buffer cannot be made.
    bool Update();

private:
    AVirtualDevice* mDevice;
    std::vector<ASymbol> mSymbols;
    ARenderTexture* mCatalog = nullptr;
};

} // namespace Vyx::Devices
