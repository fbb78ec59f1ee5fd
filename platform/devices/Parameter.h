#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/os/OS.h"

namespace Vyx::Objects
{
class UString;
class IWorld;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class AStructWrapper;
class IRenderCamera;
class ATarget;
class EffectInstance;
class TextureInstance;
class ASamplerState;
class SimpleMesh;
class GraphicScheme;

// A named, typed value: effect, fragment, stage and agent inputs. A writer that
// stores a value sets the flag bits 0x10000040 (set and changed); the typed
// setters do so themselves.
class VYX_DEVICES_API AParameter : public Vyx::Objects::ARefCounted
{
public:
    enum EType : int
    {
        eUntyped = 0,
        eNoValue = 1,
        eBool = 2,
        eInt = 3,
        eInt64 = 4,
        eFloat = 5,
        eFloat2 = 6,
        eFloat3 = 7,
        eFloat4 = 8,
        eMatrix = 9,
        eMatrix2 = 10,
        eFloat3b = 11,
        eColor = 12,
        eTexture1D = 13,
        eTexture = 14,
        eTextureVolume = 15,
        eTextureCube = 16,
        eSampler = 17,
        ePointer = 18,
        eCountedObject = 19,
        eString = 20,
        eIntCode = 21,
        eBool2 = 22,
        eString2 = 23,
        eBox2 = 24,
        eCamera = 25,
        eLighting = 26,
        eWorld = 27,
        eNotStored = 28,
        eStateSetter = 29,
        eEffectInstance = 30,
        eEffectInstanceList = 31,
        eTarget = 32,
        eStringArray = 33,
        eRenderer = 34,
        eSimpleMesh = 35,
        eBox3 = 40,
        eInt2 = 41,
        eInt3 = 42,
        eInt4 = 43,
        eBuffer = 44,
        eDouble = 45,
        eDouble2 = 46,
        eDouble3 = 47,
        eDouble4 = 48,
        eUint = 49,
        eBuffer2 = 50,
        eBuffer3 = 51,
        eBuffer4 = 52,
    };

    // Flag bits.
    static constexpr uint32_t kFlagChanged = 0x40;
    static constexpr uint32_t kFlagSet = 0x10000000;
    static constexpr uint32_t kFlagSetAndChanged = 0x10000040;
    static constexpr uint32_t kFlagPrivate = 0x20000000;
    // A fragment input that is not shared with the other fragments of a
    // graph: the graph exposes it under a name of its own.
    static constexpr uint32_t kFlagNotSharable = 0x2;

    AParameter(Vyx::Objects::UString* name, int type, int arraySize = 0, int subType = 0);
    AParameter(const AParameter& other);
    AParameter& operator=(const AParameter&) = delete;
    ~AParameter() override;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();

    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }
    Vyx::Objects::UString* Semantic() const { return mSemantic; }
    void Semantic(Vyx::Objects::UString* semantic) { mSemantic = semantic; }
    int Type() const { return mType; }
    int ArraySize() const { return mArraySize; }
    int SubType() const { return mSubType; }
    uint32_t Flags() const { return mFlags; }
    void Flags(uint32_t flags) { mFlags = flags; }
    bool IsDirty() const { return (mFlags & kFlagChanged) != 0; }
    void IsDirty(bool dirty) { mFlags = dirty ? (mFlags | kFlagChanged) : (mFlags & ~kFlagChanged); }
    bool IsSet() const { return (mFlags & kFlagSet) != 0; }
    // A public parameter is one a host may see and copy (the default); a
    // private one is kept by its owner.
    bool IsPublic() const { return (mFlags & kFlagPrivate) == 0; }
    void IsPublic(bool on) { mFlags = on ? (mFlags & ~kFlagPrivate) : (mFlags | kFlagPrivate); }
    bool IsNotSharableParam() const { return (mFlags & kFlagNotSharable) != 0; }
    void IsNotSharableParam(bool on)
    {
        mFlags = on ? (mFlags | kFlagNotSharable) : (mFlags & ~kFlagNotSharable);
    }
    // Drops the objects the parameter holds (its value is then null), leaving
    // its flags as they are.
    void ReleaseObjects();

    // Bytes of one element of a type with inline storage (0 for object kinds).
    static int ElementSize(int type);
    // Direct storage of inline values (null for object kinds): ElementSize × max(1, ArraySize) bytes.
    void* Value() { return mValue.empty() ? nullptr : mValue.data(); }
    const void* Value() const { return mValue.empty() ? nullptr : mValue.data(); }
    size_t ValueSize() const { return mValue.size(); }
    // Marks a direct write: ORs 0x10000040 into the flags.
    void MarkSet() { mFlags |= kFlagSetAndChanged; }

    bool AsBool() const;
    void AsBool(bool value);
    int AsInt() const;
    void AsInt(int value);
    unsigned AsUint() const;
    void AsUint(unsigned value);
    float AsFloat() const;
    void AsFloat(float value);
    vec2<float> AsFloat2() const;
    void AsFloat2(float x, float y);
    vec3<float> AsFloat3() const;
    void AsFloat3(float x, float y, float z);
    vec4<float> AsFloat4() const;
    void AsFloat4(float x, float y, float z, float w);
    vec3<int> AsInt3() const;
    void AsInt3(int x, int y, int z);
    vec4<int> AsInt4() const;
    void AsInt4(int x, int y, int z, int w);
    double AsDouble() const;
    void AsDouble(double value);
    // 16 floats, row after row; null for other types.
    const float* AsMatrix() const;
    void AsMatrix(const float* rows16);
    // Elements of arrays (index < max(1, ArraySize)).
    bool AsFloatArray(const float* values, int count);
    const float* AsFloatArray() const;

    const wchar* AsString() const;
    void AsString(const wchar* text);
    // Counted objects (and the other object kinds) are held by one reference.
    Vyx::Objects::ARefCounted* AsCountedObject() const { return mObject; }
    void AsCountedObject(Vyx::Objects::ARefCounted* object);
    void* AsPointer() const { return mPointer; }
    void AsPointer(void* pointer);
    AStructWrapper* AsStruct() const;
    void AsStruct(AStructWrapper* wrapper);
    // Typed views of the held object: null when it is not of that kind. The setters
    // hold the object like AsCountedObject.
    IRenderCamera* AsCamera() const;
    void AsCamera(IRenderCamera* camera);
    // Cameras of an array parameter (index below max(1, ArraySize)); element 0 is the
    // single value of a parameter without an array.
    IRenderCamera* AsCameraArray(int index) const;
    void AsCameraArray(int index, IRenderCamera* camera);
    ATarget* AsTarget() const;
    void AsTarget(ATarget* target);
    EffectInstance* AsEffectInstance() const;
    void AsEffectInstance(EffectInstance* instance);
    TextureInstance* AsTexture() const;
    void AsTexture(TextureInstance* texture);
    ASamplerState* AsSampler() const;
    void AsSampler(ASamplerState* sampler);
    SimpleMesh* AsSimpleMesh() const;
    void AsSimpleMesh(SimpleMesh* mesh);
    GraphicScheme* AsLighting() const;
    void AsLighting(GraphicScheme* scheme);
    Vyx::Objects::IWorld* AsWorld() const;
    void AsWorld(Vyx::Objects::IWorld* world);

    const std::vector<Vyx::Objects::UString*>& AsUStringArray() const { return mStrings; }
    void AsUStringArray(const std::vector<Vyx::Objects::UString*>& names);

    // Copies the value (not the name) of a parameter of the same type; false
    // otherwise or when out of memory, the value then as it was.
    bool CopyValue(const AParameter& other);
    // A copy of the same class (fragment parameters stay fragment parameters),
    // or null when out of memory.
    virtual AParameter* Clone() const;
    // True when this parameter was made as a copy that could not be completed
    // for want of memory: it then holds no value.
    bool CopyFailed() const { return mCopyFailed; }

    // An opaque pointer the parameter's user keeps with it (a script keeps a
    // renderer's configuration text there); not owned, copied with the parameter.
    void* ActivationContext() const { return mActivationContext; }
    void ActivationContext(void* context) { mActivationContext = context; }

    // The buffer kinds (44, 50, 51, 52).
    static bool IsBufferType(int type)
    {
        return type == eBuffer || type == eBuffer2 || type == eBuffer3 || type == eBuffer4;
    }
    bool IsBufferType() const { return IsBufferType(mType); }
    // The texture kinds: 1D, 2D, volume and cube.
    static bool IsTextureType(int type)
    {
        return type == eTexture1D || type == eTexture || type == eTextureVolume || type == eTextureCube;
    }
    // The kind a type code stands for when values are exchanged (11 and 12 are
    // float3 and float4, 22 bool, 23 string, 10 a matrix); codes of 34 and above
    // stand for themselves.
    static const int msRealType[34];
    static int RealType(int type) { return type >= 0 && type < 34 ? msRealType[type] : type; }

private:
    Vyx::Objects::UString* mName;
    Vyx::Objects::UString* mSemantic = nullptr;
    int mType;
    int mArraySize;
    int mSubType;
    uint32_t mFlags = 0;
    std::vector<uint8_t> mValue;
    Vyx::Objects::ARefCounted* mObject = nullptr;
    std::vector<Vyx::Objects::ARefCounted*> mObjects; // elements 1.. of object arrays
    void* mPointer = nullptr;
    void* mActivationContext = nullptr;
    std::u16string mString;
    std::vector<Vyx::Objects::UString*> mStrings;
    bool mCopyFailed = false;
};

} // namespace Vyx::Devices
