/*
 * A parameter keeps its value in one of several stores: a byte buffer for inline types, a counted
 * object with a list for further array elements, a text, a list of names or a bare pointer. The
 * numeric setters copy raw bits into the buffer when it is large enough and otherwise leave value
 * and flags alone. The object setters meet in AsCountedObject, which swaps the single held
 * reference, and the typed getters ask that object for an interface. A setter that stores
 * something ends in MarkSet, which is how users of the flags learn of the change.
 */
#include "platform/devices/Parameter.h"

#include <cstring>

#include "platform/devices/StructWrapper.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

// The result sizes the buffer in the constructor. A type that falls to the default gets an empty
// buffer, which turns the numeric setters into no-ops for object, text and pointer kinds.
int AParameter::ElementSize(int type)
{
    switch (type)
    {
    case eBool:
    case eBool2:
        return 1;
    case eInt:
    case eUint:
    case eIntCode:
    case eFloat:
        return 4;
    case eInt64:
    case eFloat2:
    case eInt2:
    case eDouble:
        return 8;
    case eFloat3:
    case eFloat3b:
    case eInt3:
        return 12;
    case eFloat4:
    case eColor:
    case eInt4:
    case eBox2:
    case eDouble2:
        return 16;
    case eDouble3:
        return 24;
    case eDouble4:
        return 32;
    case eBox3:
        return 48;
    case eMatrix:
    case eMatrix2:
        return 64;
    default:
        return 0;
    }
}

AParameter::AParameter(Vyx::Objects::UString* name, int type, int arraySize, int subType)
    : mName(name), mType(type), mArraySize(arraySize < 0 ? 0 : arraySize), mSubType(subType)
{
    // A size of 0 means a single value, which still needs room for one element: eFloat3 takes 12
    // bytes with size 0 and 48 with size 4.
    const size_t n =
        static_cast<size_t>(ElementSize(type)) * static_cast<size_t>(mArraySize > 0 ? mArraySize : 1);
    try
    {
        mValue.assign(n, 0);
    }
    catch (...)
    {
        // The parameter then has no storage: its value setters do nothing.
        mValue.clear();
        Sys::Error("Out of memory: the parameter has no room for its value.", "AParameter");
    }
    // A new matrix holds the identity.
    if ((type == eMatrix || type == eMatrix2) && !mValue.empty())
    {
        float* m = reinterpret_cast<float*>(mValue.data());
        // The diagonal of a 4x4 matrix lies five floats apart, so the second matrix of an array
        // gets ones at 16, 21, 26 and 31. The other elements are already zero from the assign
        // above.
        for (int i = 0; i < (mArraySize > 0 ? mArraySize : 1); ++i)
            for (int d = 0; d < 4; ++d)
                m[i * 16 + d * 5] = 1.0f;
    }
}

// The base is constructed afresh, not copied, because the reference count belongs to each object
// and not to its value.
AParameter::AParameter(const AParameter& other)
    : Vyx::Objects::ARefCounted(), mName(other.mName), mSemantic(other.mSemantic), mType(other.mType),
      mArraySize(other.mArraySize), mSubType(other.mSubType), mFlags(other.mFlags), mPointer(other.mPointer),
      mActivationContext(other.mActivationContext)
{
    try
    {
        mValue = other.mValue;
        mString = other.mString;
        mStrings = other.mStrings;
        mObjects = other.mObjects;
    }
    catch (...)
    {
        // The copy holds nothing and says so: Clone and the sets that copy it
        // give it back and fail. The original is untouched.
        mValue.clear();
        mString.clear();
        mStrings.clear();
        mObjects.clear();
        mFlags = 0;
        mCopyFailed = true;
        Sys::Error("Out of memory: a parameter could not be copied.", "AParameter");
        return;
    }
    // References are taken only once the vectors have been copied. A copy that failed above
    // returns with a null mObject and an empty list, so its destructor releases nothing it never
    // held.
    mObject = other.mObject;
    if (mObject)
        mObject->AddRef();
    for (Vyx::Objects::ARefCounted* o : mObjects)
        if (o)
            o->AddRef();
}

AParameter::~AParameter()
{
    if (mObject)
        mObject->ReleaseRef();
    for (Vyx::Objects::ARefCounted* o : mObjects)
        if (o)
            o->ReleaseRef();
}

void AParameter::ReleaseObjects()
{
    if (mObject)
        mObject->ReleaseRef();
    mObject = nullptr;
    for (Vyx::Objects::ARefCounted*& o : mObjects)
    {
        if (o)
            o->ReleaseRef();
        // The slot is emptied but not removed, so the other elements keep their indices and the
        // destructor does not release this one again.
        o = nullptr;
    }
}

namespace
{
// GetInterface returns a void pointer, so the cast holds only if the object answers T's id with a
// T pointer. View adds no reference: the result is good for as long as the parameter holds the
// object.
template <class T> T* View(Vyx::Objects::ARefCounted* object)
{
    return object ? static_cast<T*>(object->GetInterface(T::InterfaceID())) : nullptr;
}
} // namespace

IRenderCamera* AParameter::AsCamera() const
{
    return View<IRenderCamera>(mObject);
}

void AParameter::AsCamera(IRenderCamera* camera)
{
    AsCountedObject(camera);
}

IRenderCamera* AParameter::AsCameraArray(int index) const
{
    if (index == 0)
        return AsCamera();
    // Element 0 lives in mObject, so index 2 is found at mObjects[1]. The list grows on demand,
    // and an element beyond its end was never set and reads as null.
    if (index < 1 || static_cast<size_t>(index) > mObjects.size())
        return nullptr;
    return View<IRenderCamera>(mObjects[static_cast<size_t>(index) - 1]);
}

void AParameter::AsCameraArray(int index, IRenderCamera* camera)
{
    if (index == 0)
    {
        AsCamera(camera);
        return;
    }
    // An array of 4 takes indices 1 to 3 here; a parameter without an array has size 1 and takes
    // none of them.
    const int size = mArraySize > 0 ? mArraySize : 1;
    if (index < 1 || index >= size)
        return;
    try
    {
        // Growth stops at the index being written: setting element 3 first makes three slots, the
        // first two null.
        if (mObjects.size() < static_cast<size_t>(index))
            mObjects.resize(static_cast<size_t>(index), nullptr);
    }
    catch (...)
    {
        Sys::Error("Out of memory: the camera is not set.", "AParameter");
        return;
    }
    // The new reference comes before the old one is released, so setting the camera that is
    // already there cannot destroy it on the way.
    if (camera)
        camera->AddRef();
    Vyx::Objects::ARefCounted*& slot = mObjects[static_cast<size_t>(index) - 1];
    Vyx::Objects::ARefCounted* old = slot;
    slot = camera;
    if (old)
        old->ReleaseRef();
    MarkSet();
}

ATarget* AParameter::AsTarget() const
{
    return View<ATarget>(mObject);
}

void AParameter::AsTarget(ATarget* target)
{
    AsCountedObject(target);
}

EffectInstance* AParameter::AsEffectInstance() const
{
    return View<EffectInstance>(mObject);
}

void AParameter::AsEffectInstance(EffectInstance* instance)
{
    AsCountedObject(instance);
}

TextureInstance* AParameter::AsTexture() const
{
    return View<TextureInstance>(mObject);
}

void AParameter::AsTexture(TextureInstance* texture)
{
    AsCountedObject(texture);
}

ASamplerState* AParameter::AsSampler() const
{
    return View<ASamplerState>(mObject);
}

void AParameter::AsSampler(ASamplerState* sampler)
{
    AsCountedObject(sampler);
}

SimpleMesh* AParameter::AsSimpleMesh() const
{
    return View<SimpleMesh>(mObject);
}

void AParameter::AsSimpleMesh(SimpleMesh* mesh)
{
    AsCountedObject(mesh);
}

GraphicScheme* AParameter::AsLighting() const
{
    return View<GraphicScheme>(mObject);
}

void AParameter::AsLighting(GraphicScheme* scheme)
{
    AsCountedObject(scheme);
}

Vyx::Objects::IWorld* AParameter::AsWorld() const
{
    return View<Vyx::Objects::IWorld>(mObject);
}

void AParameter::AsWorld(Vyx::Objects::IWorld* world)
{
    AsCountedObject(world);
}

Vyx::Objects::UString* AParameter::InterfaceID()
{
    // The id is interned once and kept, which lets GetInterface compare ids by pointer.
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AParameter");
    return id;
}

void* AParameter::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AParameter::ClassName()
{
    return InterfaceID();
}

bool AParameter::AsBool() const
{
    return !mValue.empty() && mValue[0] != 0;
}

void AParameter::AsBool(bool value)
{
    if (mValue.empty())
        return;
    // The one-byte types take a single byte. Wider types take a whole int, so that AsInt reads
    // back exactly 0 or 1 and no bytes of the former value remain in it.
    if (ElementSize(mType) == 1)
        mValue[0] = value ? 1 : 0;
    else
    {
        const int v = value ? 1 : 0;
        std::memcpy(mValue.data(), &v, mValue.size() < 4 ? mValue.size() : 4);
    }
    MarkSet();
}

int AParameter::AsInt() const
{
    int v = 0;
    // A one-byte bool is widened to 0 or 1, since copying four bytes would read past its buffer.
    if (mValue.size() >= 4)
        std::memcpy(&v, mValue.data(), 4);
    else if (!mValue.empty())
        v = mValue[0];
    return v;
}

void AParameter::AsInt(int value)
{
    // Going the other way, a bool is normalised: AsInt(7) on an eBool stores 1.
    if (mValue.size() >= 4)
        std::memcpy(mValue.data(), &value, 4);
    else if (!mValue.empty())
        mValue[0] = value != 0;
    else
        return;
    MarkSet();
}

unsigned AParameter::AsUint() const
{
    // Only the bits matter: 4294967295 is stored as the bits of -1 and comes back unchanged.
    return static_cast<unsigned>(AsInt());
}

void AParameter::AsUint(unsigned value)
{
    AsInt(static_cast<int>(value));
}

// No conversion takes place: an eInt holding 1 does not read as 1.0f but as the float with the
// same bits. The caller has to pick the accessor that suits Type().
float AParameter::AsFloat() const
{
    float v = 0.0f;
    if (mValue.size() >= 4)
        std::memcpy(&v, mValue.data(), 4);
    return v;
}

void AParameter::AsFloat(float value)
{
    if (mValue.size() < 4)
        return;
    std::memcpy(mValue.data(), &value, 4);
    MarkSet();
}

vec2<float> AParameter::AsFloat2() const
{
    vec2<float> v{0.0f, 0.0f};
    // Wider storage passes the test too, so an eFloat4 yields its first two components; narrower
    // storage yields zeros.
    if (mValue.size() >= sizeof(v))
        std::memcpy(&v, mValue.data(), sizeof(v));
    return v;
}

void AParameter::AsFloat2(float x, float y)
{
    const float v[2] = {x, y};
    if (mValue.size() < sizeof(v))
        return;
    std::memcpy(mValue.data(), v, sizeof(v));
    MarkSet();
}

vec3<float> AParameter::AsFloat3() const
{
    vec3<float> v{0.0f, 0.0f, 0.0f};
    if (mValue.size() >= sizeof(v))
        std::memcpy(&v, mValue.data(), sizeof(v));
    return v;
}

void AParameter::AsFloat3(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    // An eFloat2 without an array has 8 bytes and 12 are needed, so this call would change nothing
    // and leave the parameter unmarked.
    if (mValue.size() < sizeof(v))
        return;
    std::memcpy(mValue.data(), v, sizeof(v));
    MarkSet();
}

vec4<float> AParameter::AsFloat4() const
{
    vec4<float> v{0.0f, 0.0f, 0.0f, 0.0f};
    if (mValue.size() >= sizeof(v))
        std::memcpy(&v, mValue.data(), sizeof(v));
    return v;
}

void AParameter::AsFloat4(float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    // The size decides, not the type: on an eMatrix this overwrites the first row.
    if (mValue.size() < sizeof(v))
        return;
    std::memcpy(mValue.data(), v, sizeof(v));
    MarkSet();
}

vec3<int> AParameter::AsInt3() const
{
    vec3<int> v{0, 0, 0};
    // Copying starts at x and takes exactly three ints, whatever padding the vector type may have.
    if (mValue.size() >= sizeof(int) * 3)
        std::memcpy(&v.x, mValue.data(), sizeof(int) * 3);
    return v;
}

void AParameter::AsInt3(int x, int y, int z)
{
    const int v[3] = {x, y, z};
    if (mValue.size() < sizeof(v))
        return;
    std::memcpy(mValue.data(), v, sizeof(v));
    MarkSet();
}

vec4<int> AParameter::AsInt4() const
{
    vec4<int> v{0, 0, 0, 0};
    if (mValue.size() >= sizeof(v))
        std::memcpy(&v, mValue.data(), sizeof(v));
    return v;
}

void AParameter::AsInt4(int x, int y, int z, int w)
{
    const int v[4] = {x, y, z, w};
    if (mValue.size() < sizeof(v))
        return;
    std::memcpy(mValue.data(), v, sizeof(v));
    MarkSet();
}

double AParameter::AsDouble() const
{
    double v = 0.0;
    // An eFloat has only four bytes and reads as 0.0 here; it is not widened to a double.
    if (mValue.size() >= 8)
        std::memcpy(&v, mValue.data(), 8);
    return v;
}

void AParameter::AsDouble(double value)
{
    if (mValue.size() < 8)
        return;
    std::memcpy(mValue.data(), &value, 8);
    MarkSet();
}

const float* AParameter::AsMatrix() const
{
    // The type is tested as well as the size, because an eFloat4 array of 4 also has 64 bytes. The
    // pointer leads into the parameter's own buffer and must not be kept past a CopyValue into it
    // or its destruction.
    if ((mType != eMatrix && mType != eMatrix2) || mValue.size() < 64)
        return nullptr;
    return reinterpret_cast<const float*>(mValue.data());
}

void AParameter::AsMatrix(const float* rows16)
{
    if (!rows16 || (mType != eMatrix && mType != eMatrix2) || mValue.size() < 64)
        return;
    // In an array of matrices only the first is replaced.
    std::memcpy(mValue.data(), rows16, 64);
    MarkSet();
}

bool AParameter::AsFloatArray(const float* values, int count)
{
    // The count may be smaller than the storage, in which case the tail keeps its old values.
    // Twelve floats need 48 bytes: they fit an eFloat3 array of 4 but not one of 3, which has 36.
    const size_t bytes = sizeof(float) * static_cast<size_t>(count < 0 ? 0 : count);
    if (!values || bytes > mValue.size())
        return false;
    std::memcpy(mValue.data(), values, bytes);
    MarkSet();
    return true;
}

const float* AParameter::AsFloatArray() const
{
    return mValue.size() >= 4 ? reinterpret_cast<const float*>(mValue.data()) : nullptr;
}

const wchar* AParameter::AsString() const
{
    return mString.c_str();
}

void AParameter::AsString(const wchar* text)
{
    try
    {
        // Null stands for the empty text and still counts as setting the value.
        mString = text ? text : u"";
    }
    catch (...)
    {
        // The parameter keeps its previous text.
        Sys::Error("Out of memory: the text is not set.", "AParameter");
        return;
    }
    MarkSet();
}

// Holding the new object before releasing the old one makes it harmless to pass the object already
// held. The release comes after mObject has changed, so a destructor it triggers no longer finds
// the old object here.
void AParameter::AsCountedObject(Vyx::Objects::ARefCounted* object)
{
    if (object)
        object->AddRef();
    Vyx::Objects::ARefCounted* old = mObject;
    mObject = object;
    if (old)
        old->ReleaseRef();
    MarkSet();
}

void AParameter::AsPointer(void* pointer)
{
    mPointer = pointer;
    MarkSet();
}

AStructWrapper* AParameter::AsStruct() const
{
    return mObject ? static_cast<AStructWrapper*>(mObject->GetInterface(AStructWrapper::InterfaceID()))
                   : nullptr;
}

void AParameter::AsStruct(AStructWrapper* wrapper)
{
    AsCountedObject(wrapper);
}

// Only the pointers are copied; no reference is taken on the names.
void AParameter::AsUStringArray(const std::vector<Vyx::Objects::UString*>& names)
{
    try
    {
        mStrings = names;
    }
    catch (...)
    {
        // The parameter keeps its previous names.
        Sys::Error("Out of memory: the names are not set.", "AParameter");
        return;
    }
    MarkSet();
}

// Semantic, sub-type and activation context stay this parameter's own, and its flags change only
// by the mark at the end. Copying onto itself succeeds without marking anything.
bool AParameter::CopyValue(const AParameter& other)
{
    if (other.mType != mType || &other == this)
        return &other == this;
    // Everything is copied aside first, so that a copy that fails leaves the
    // value as it was.
    std::vector<uint8_t> value;
    std::u16string text;
    std::vector<Vyx::Objects::UString*> strings;
    std::vector<Vyx::Objects::ARefCounted*> objects;
    try
    {
        value = other.mValue;
        text = other.mString;
        strings = other.mStrings;
        objects = other.mObjects;
    }
    catch (...)
    {
        // Out of memory: the value stays as it was and the caller hears false.
        return false;
    }
    // Nothing from the swaps on allocates in this function. The former buffers move into the
    // locals and are freed on return.
    mValue.swap(value);
    mString.swap(text);
    mStrings.swap(strings);
    mPointer = other.mPointer;
    Vyx::Objects::HoldIn(mObject, other.mObject);
    // The incoming objects are held before the outgoing ones are released, so an object present in
    // both lists survives. After the swap, the local list is the old one.
    for (Vyx::Objects::ARefCounted* o : objects)
        if (o)
            o->AddRef();
    objects.swap(mObjects);
    for (Vyx::Objects::ARefCounted* o : objects)
        if (o)
            o->ReleaseRef();
    MarkSet();
    return true;
}

AParameter* AParameter::Clone() const
{
    AParameter* copy = new AParameter(*this);
    if (copy && copy->mCopyFailed)
    {
        // No reference has been taken on the copy, so it is disposed of with Delete and not with
        // ReleaseRef.
        copy->Delete();
        return nullptr;
    }
    return copy;
}

// RealType uses the type code as the index, so each entry must stand at the position of its EType
// value: eIntCode is 21 and maps to itself from the second place of the sixth row.
const int AParameter::msRealType[34] = {
    eUntyped,     eNoValue,     eBool,           eInt,
    eInt64,       eFloat,       eFloat2,         eFloat3,
    eFloat4,      eMatrix,      eMatrix,         eFloat3,
    eFloat4,      eTexture1D,   eTexture,        eTextureVolume,
    eTextureCube, eSampler,     ePointer,        eCountedObject,
    eString,      eIntCode,     eBool,           eString,
    eBox2,        eCamera,      eLighting,       eWorld,
    eNotStored,   eStateSetter, eEffectInstance, eEffectInstanceList,
    eTarget,      eStringArray,
};

} // namespace Vyx::Devices
