#pragma once

#include <string>

#include "platform/devices/effects/Effect.h"

namespace Vyx::Devices
{
class AFragment;
class AVirtualDevice;

// An effect made of shader fragments: up to fifteen fragments, one per
// shading role, each held by one reference. The effect's parameters are the
// inputs of its fragments and of the fragments that feed them through
// connections (one per name, the first fragment's value, in the order of
// the roles), so that its instances carry the fragments' input
// values. Its instances are AFragmentEffectInstance. Initialize translates
// the fragments of all its roles into the effect's GLSL (FragmentCompiler): an effect whose
// fragments translate draws them as one program; one whose fragments do
// not holds no program (drawing with it draws nothing) and tells why.
class VYX_DEVICES_API AFragmentEffect : public ARenderEffect
{
public:
    // The shading roles, in the order Initialize takes them.
    enum EShader : int
    {
        ePixel = 0,
        eNormal,
        eNormal2,
        eVertex,
        eGeom,
        eGloss,
        eGloss2,
        eRotationAngle,
        eRotationAngle2,
        eReflectance,
        eReflectance2,
        eRoughness,
        eRoughness2,
        eAnisotropy,
        eAnisotropy2,
        kShaderCount
    };

    AFragmentEffect(Vyx::Objects::UString* name, AVirtualDevice* device);
    ~AFragmentEffect() override;
    AFragmentEffect(const AFragmentEffect&) = delete;
    AFragmentEffect& operator=(const AFragmentEffect&) = delete;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    AVirtualDevice* VirtualDevice() const { return mDevice; }

    // Takes the fragments of the fifteen roles (null: none) and makes the
    // effect's parameters of their inputs. False when the effect holds its
    // fragments already, or when out of memory (then it holds none).
    bool Initialize(AFragment* pixel, AFragment* normal, AFragment* normal2, AFragment* vertex,
                    AFragment* geom, AFragment* gloss, AFragment* gloss2, AFragment* rotationAngle,
                    AFragment* rotationAngle2, AFragment* reflectance, AFragment* reflectance2,
                    AFragment* roughness, AFragment* roughness2, AFragment* anisotropy,
                    AFragment* anisotropy2);
    bool IsInitialized() const { return mInitialized; }
    // Whether the fragments became the effect's program text, and else why
    // not (naming the fragment the compiler could not translate).
    bool IsCompiled() const { return mCompiled; }
    const std::string& CompileError() const { return mCompileError; }

    AFragment* Shader(EShader role) const;
    AFragment* PixelShader() const { return Shader(ePixel); }
    AFragment* VertexShader() const { return Shader(eVertex); }
    AFragment* GeomShader() const { return Shader(eGeom); }
    AFragment* NormalShader() const { return Shader(eNormal); }
    AFragment* NormalShader2() const { return Shader(eNormal2); }
    AFragment* GlossShader() const { return Shader(eGloss); }
    AFragment* GlossShader2() const { return Shader(eGloss2); }
    AFragment* RotationAngleShader() const { return Shader(eRotationAngle); }
    AFragment* RotationAngleShader2() const { return Shader(eRotationAngle2); }
    AFragment* ReflectanceShader() const { return Shader(eReflectance); }
    AFragment* ReflectanceShader2() const { return Shader(eReflectance2); }
    AFragment* RoughnessShader() const { return Shader(eRoughness); }
    AFragment* RoughnessShader2() const { return Shader(eRoughness2); }
    AFragment* AnisotropyShader() const { return Shader(eAnisotropy); }
    AFragment* AnisotropyShader2() const { return Shader(eAnisotropy2); }

private:
    void ReleaseShaders();

    AVirtualDevice* mDevice;
    AFragment* mShaders[kShaderCount] = {};
    bool mInitialized = false;
    bool mCompiled = false;
    std::string mCompileError;
};

} // namespace Vyx::Devices
