#pragma once

#include <cstddef>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class ARenderTexture;
class ASamplerState;
class ATextureFunction;
class ATarget;

// What an effect samples: a texture or a target's pixels, with a sampler state.
// Both are held by one reference.
class VYX_DEVICES_API TextureInstance : public Vyx::Objects::ARefCounted
{
public:
    explicit TextureInstance(ARenderTexture* texture = nullptr, ASamplerState* sampler = nullptr);
    explicit TextureInstance(ATarget* target, ASamplerState* sampler = nullptr);
    ~TextureInstance() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    ARenderTexture* TheTexture() const { return mTexture; }
    void TheTexture(ARenderTexture* texture);
    // Samples a target's pixels instead (the texture is let go of).
    void TheTexture(ATarget* target)
    {
        TheTexture(static_cast<ARenderTexture*>(nullptr));
        Target(target);
    }
    // Samples nothing.
    void TheTexture(std::nullptr_t)
    {
        TheTexture(static_cast<ARenderTexture*>(nullptr));
        Target(nullptr);
    }
    ATarget* Target() const { return mTarget; }
    void Target(ATarget* target);
    ASamplerState* SamplerState() const { return mSampler; }
    void SamplerState(ASamplerState* sampler);
    // A matrix applied to the texture coordinates when in use (row vectors:
    // (u, v, 0, 1) times the matrix).
    const Vyx::Objects::ADevMatrix& Matrix() const { return mMatrix; }
    void Matrix(const Vyx::Objects::ADevMatrix& m) { mMatrix = m; }
    bool UseMatrix() const { return mUseMatrix; }
    void UseMatrix(bool on) { mUseMatrix = on; }
    // The slice of an array texture sampled, and the shader stage that samples.
    int ArrayIndex() const { return mArrayIndex; }
    void ArrayIndex(int index) { mArrayIndex = index; }
    int ShaderType() const { return mShaderType; }
    void ShaderType(int type) { mShaderType = type; }
    // The function a procedural texture is built from (BuildProceduralTexture),
    // held by one reference; null for textures that come from elsewhere.
    ATextureFunction* TextureFunction() const { return mFunction; }
    void TextureFunction(ATextureFunction* function);

private:
    ARenderTexture* mTexture = nullptr;
    ATarget* mTarget = nullptr;
    ASamplerState* mSampler = nullptr;
    ATextureFunction* mFunction = nullptr;
    Vyx::Objects::ADevMatrix mMatrix;
    bool mUseMatrix = false;
    int mArrayIndex = 0;
    int mShaderType = 0;
};

} // namespace Vyx::Devices
