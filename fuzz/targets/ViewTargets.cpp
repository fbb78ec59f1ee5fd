// View records: a view (camera, lighting scheme with its lights, environment
// instance and shadow-map shadower, rendering fragment with its input values)
// loaded by ViewManager::LoadView from a scene package file, or, when the
// input's first byte is odd, from the rest of the input as the view stream of
// a host storage. What loads is walked, saved again to a fresh package and
// loaded back: the second view must be the first.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/os/OS.h"
#include "fuzz/targets/HostStorages.h"
#include "platform/storage/MemoryStorage.h"
#include "script/fragments/ScriptFragment.h"
#include "serialization/drivers/DataPackage.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/views/ViewManager.h"

namespace Vyx::Fuzz
{
namespace
{
namespace fs = std::filesystem;
using namespace Vyx::Serialization;
using Devices::EnvironmentInstance;
using Devices::GraphicScheme;
using Devices::LightInstance;
using Devices::ShadowMapShadower;
using Graphics::ScriptFragment;

const char16_t kScene[] = u"DefaultScene";

Devices::AVirtualDevice* Device()
{
    static Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    return device.Get();
}

Objects::UString* FragmentName()
{
    static Objects::UString* const name = Objects::Intern(u"FuzzViewFragment");
    return name;
}

Objects::UString* ShaderName()
{
    static Objects::UString* const name = Objects::Intern(u"FuzzViewShadowShader");
    return name;
}

Objects::AutoPtr<ScriptFragment> MakeFragment(float exposure)
{
    Objects::AutoPtr<ScriptFragment> f(new ScriptFragment());
    f->Name(FragmentName());
    Objects::AutoPtr<Devices::InParameter> input(
        new Devices::InParameter(f.Get(), Objects::Intern(u"Exposure"), Devices::AParameter::eFloat));
    f->Inputs().Add(input.Get());
    f->AddCommand(u"Clear", u"Final");
    input->AsFloat(exposure);
    input->MarkSet();
    return f;
}

// The rendering fragment the seed views name, registered once for the
// process: a loaded view gets a clone of it with the stored input values.
void RegisterViewFragment()
{
    static const bool registered = []
    {
        static Objects::AutoPtr<ScriptFragment> prototype = MakeFragment(1.0f);
        if (!Objects::ObjModel::Factory()->Contains(FragmentName()) &&
            !Objects::ObjModel::Factory()->AddObject(FragmentName(), prototype.Get()))
            Fault("view_record: the view fragment cannot be registered");
        return true;
    }();
    (void)registered;
}

// A camera; a sun, a spot and a point light, two of them sharing a
// shadow-map shadower (a shade fragment of one input and one output, and
// with `withMap` a 2 x 2 depth map); an environment instance; the registered
// fragment with an input value.
void FillSeedView(Graphics::ViewManager& view, bool withMap)
{
    view.Camera(Objects::AutoPtr<Devices::ARenderCamera>(new Devices::ARenderCamera(
                    Objects::AutoPtr<Objects::SharedMatrix>(
                        new Objects::SharedMatrix(Objects::ADevMatrix::Translation({1, 2, 3}))),
                    Objects::AutoPtr<Objects::SharedMatrix>(
                        new Objects::SharedMatrix(Objects::ADevMatrix::Scaling(2, 3, 4)))))
                    .Get());
    view.Camera()->TargetDistance(7.5f);

    Objects::AutoPtr<Devices::ShadeFragment> shader(new Devices::ShadeFragment());
    shader->Name(ShaderName());
    shader->AddKeyword(Objects::Intern(u"shadow"));
    Objects::AutoPtr<Devices::InParameter> bias(
        new Devices::InParameter(shader.Get(), Objects::Intern(u"bias"), Devices::AParameter::eFloat));
    bias->AsFloat(0.125f);
    shader->Inputs().Add(bias.Get());
    Objects::AutoPtr<Devices::OutParameter> lit(
        new Devices::OutParameter(shader.Get(), Objects::Intern(u"lit"), Devices::AParameter::eFloat));
    shader->Outputs().Add(lit.Get());
    Objects::AutoPtr<ShadowMapShadower> shadower(new ShadowMapShadower());
    shadower->CreateShadowShader(shader.Get());
    shadower->ShadowMapTransform() = Objects::ADevMatrix::Translation({1, 2, 3});
    shadower->TargetParamName(Objects::Intern(u"ShadowTarget"));
    if (withMap)
    {
        const float depth[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        Objects::AutoPtr<Devices::ASimpleTexture> map(
            new Devices::ASimpleTexture(2, 2, Objects::EFORMAT_R32_FLOAT, depth));
        shadower->ShadowMap(Objects::AutoPtr<Devices::TextureInstance>(new Devices::TextureInstance(map.Get())).Get());
    }

    Objects::AutoPtr<GraphicScheme> lighting(new GraphicScheme());
    lighting->RemoveAllInstances();
    Objects::AutoPtr<LightInstance> sun(new LightInstance(Devices::BasicLightProperties::kSunLight));
    sun->LightProperties().Direction({0, 0, -1});
    sun->LightProperties().Color({1.0f, 0.9f, 0.8f});
    sun->Shadower(shadower.Get());
    Objects::AutoPtr<LightInstance> spot(new LightInstance(Devices::BasicLightProperties::kSpotLight));
    Devices::BasicLightProperties& p = spot->LightProperties();
    p.Position({1, 2, 3});
    p.Direction({0, -1, 0});
    p.SpotlightCone({0.25f, 0.75f});
    p.Attenuation({1.0f, 0.5f, 0.125f});
    p.Range(12.5f);
    spot->Shadower(shadower.Get());
    spot->TargetParamName(Objects::Intern(u"Light0"));
    spot->IsPhysicalLight(true);
    Objects::AutoPtr<LightInstance> point(new LightInstance(Devices::BasicLightProperties::kPointLight));
    point->LightProperties().Position({-1, -2, -3});
    point->Enabled(false);
    Objects::AutoPtr<EnvironmentInstance> environment(new EnvironmentInstance());
    environment->LightWorld(Objects::ADevMatrix::Scaling(2, 3, 4));
    lighting->AddLight(sun.Get());
    lighting->AddInstance(environment.Get());
    lighting->AddLight(spot.Get());
    lighting->AddLight(point.Get());
    view.Lighting(lighting.Get());

    view.Fragment(MakeFragment(2.5f).Get());
}

// The seed view saved once per process: the package file's bytes, and a
// host storage whose view stream the host form replaces.
struct ViewSeed
{
    std::vector<uint8_t> packageBytes;
    std::unique_ptr<Qs::MemoryStorage> host;
    std::vector<uint8_t> streamBytes;
};

ViewSeed& Seed()
{
    static ViewSeed seed = []
    {
        ViewSeed s;
        RegisterViewFragment();
        Graphics::ViewManager view(Device());
        FillSeedView(view, true);
        Objects::AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
        if (!view.SaveView(package.Get(), kScene))
            Fault("view_record: the seed view does not save to a package");
        const std::string path = InputFile("seed-view.vyx", nullptr, 0);
        if (path.empty() || !package->Save(OS::Utf8ToUtf16(path).c_str()))
            Fault("view_record: the seed package cannot be written");
        std::ifstream in(path, std::ios::binary);
        s.packageBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::error_code ignored;
        fs::remove(path, ignored);

        // A texture made in memory goes onto a host storage as an image
        // stream named after a file of this process, which another process's
        // storage has not: the host seed's shadower has no map.
        Graphics::ViewManager streamed(Device());
        FillSeedView(streamed, false);
        s.host = std::make_unique<Qs::MemoryStorage>();
        Objects::AutoPtr<QuilletDataDriver> driver(
            new QuilletDataDriver(eSerializerSave, s.host.get(), nullptr, nullptr, nullptr, kScene));
        if (!streamed.SaveView(driver.Get()))
            Fault("view_record: the seed view does not save to a host storage");
        std::vector<uint8_t>* bytes = WorldStream(*s.host);
        if (!bytes)
            Fault("view_record: the seed host storage has no view stream");
        s.streamBytes = *bytes;
        return s;
    }();
    return seed;
}

// What a loaded view holds, as far as a save and a load keep it.
struct Summary
{
    bool camera = false;
    float view[16] = {}, projection[16] = {};
    float distance = 0.0f;
    bool lighting = false;
    int lights = 0;
    // Per instance: 0 another instance, 1 an environment instance, 2 a light.
    std::vector<int> kinds, types;
    std::vector<bool> enabled, shadowed;
    bool fragment = false;
    Objects::UString* fragmentName = nullptr;
};

bool SameBits(const float* a, const float* b, size_t n)
{
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

bool operator==(const Summary& a, const Summary& b)
{
    return a.camera == b.camera && SameBits(a.view, b.view, 16) && SameBits(a.projection, b.projection, 16) &&
           SameBits(&a.distance, &b.distance, 1) && a.lighting == b.lighting && a.lights == b.lights &&
           a.kinds == b.kinds && a.types == b.types && a.enabled == b.enabled && a.shadowed == b.shadowed &&
           a.fragment == b.fragment && a.fragmentName == b.fragmentName;
}

// Walks what the view holds (every light, instance and shadower with its
// map and shader) and sums it up.
Summary Walk(const Graphics::ViewManager& view)
{
    Summary s;
    if (Devices::ARenderCamera* camera = view.Camera())
    {
        s.camera = true;
        if (!camera->ViewMatrix() || !camera->ProjectionMatrix())
            Fault("view_record: a loaded camera lacks a matrix");
        std::memcpy(s.view, camera->ViewMatrix()->Matrix().Data(), sizeof s.view);
        std::memcpy(s.projection, camera->ProjectionMatrix()->Matrix().Data(), sizeof s.projection);
        s.distance = camera->TargetDistance();
    }
    if (GraphicScheme* lighting = view.Lighting())
    {
        s.lighting = true;
        s.lights = lighting->LightCount();
        for (int i = 0; i < lighting->LightCount(); ++i)
            if (!lighting->Light(i))
                Fault("view_record: a loaded scheme holds a null light");
        for (int i = 0; i < lighting->InstanceCount(); ++i)
        {
            Devices::AFragmentInstance* instance = lighting->Instance(i);
            if (!instance)
                Fault("view_record: a loaded scheme holds a null instance");
            auto* light = static_cast<LightInstance*>(instance->GetInterface(LightInstance::InterfaceID()));
            auto* environment =
                static_cast<EnvironmentInstance*>(instance->GetInterface(EnvironmentInstance::InterfaceID()));
            s.kinds.push_back(light ? 2 : environment ? 1 : 0);
            s.types.push_back(light ? int(light->Type()) : 0);
            s.enabled.push_back(environment && environment->Enabled());
            Devices::AShadower* shadower = light ? light->Shadower() : nullptr;
            s.shadowed.push_back(shadower != nullptr);
            if (shadower)
            {
                if (Devices::ShadeFragment* shader = shadower->CreateShadowShader())
                    (void)shader->InternalName();
                auto* map = static_cast<ShadowMapShadower*>(shadower->GetInterface(ShadowMapShadower::InterfaceID()));
                if (map && map->ShadowMap())
                    (void)map->ShadowMap()->TheTexture();
            }
        }
    }
    if (Devices::AFragment* fragment = view.Fragment())
    {
        s.fragment = true;
        s.fragmentName = fragment->InternalName();
    }
    return s;
}

// A view that loaded saves to a fresh package and loads back the same.
void CheckRoundTrip(Graphics::ViewManager& view)
{
    const Summary first = Walk(view);
    Objects::AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
    if (!view.SaveView(package.Get(), kScene))
        Fault("view_record: a loaded view does not save");
    Graphics::ViewManager again(Device());
    if (!again.LoadView(package.Get(), kScene))
        Fault("view_record: a saved view does not load");
    if (!(Walk(again) == first))
        Fault("view_record: a view saved and loaded again is not the view that was read");
}
} // namespace

bool ReadViewRecord(const uint8_t* data, size_t size, std::string& reason)
{
    if (size == 0)
    {
        reason = "empty input";
        return false;
    }
    ViewSeed& seed = Seed();
    // A shadow shader loaded before is registered under its name and would
    // be cloned instead of read.
    Objects::ObjModel::Factory()->RemoveObject(ShaderName());
    Graphics::ViewManager view(Device());
    bool loaded = false;
    // The first byte chooses the form: odd, the rest is the host storage's
    // view stream; otherwise the whole input is a package file (a zip file
    // starts with an even byte).
    if ((data[0] & 1) != 0)
    {
        auto host = std::make_unique<Qs::MemoryStorage>();
        CopyStorage(*seed.host, *host);
        std::vector<uint8_t>* bytes = WorldStream(*host);
        if (!bytes)
            Fault("view_record: the seed host storage has no view stream");
        bytes->assign(data + 1, data + size);
        Objects::AutoPtr<QuilletDataDriver> driver(
            new QuilletDataDriver(eSerializerLoad, host.get(), nullptr, nullptr, nullptr, kScene));
        loaded = view.LoadView(driver.Get());
    }
    else
    {
        const std::string path = InputFile("view.vyx", data, size);
        if (path.empty())
            Fault("view_record: the input file cannot be written");
        Objects::AutoPtr<DataPackage> package(new DataPackage(OS::Utf8ToUtf16(path).c_str(), ePackageOpen));
        loaded = package->Package() && view.LoadView(package.Get(), kScene);
    }
    if (!loaded)
    {
        reason = "the view does not load";
        return false;
    }
    CheckRoundTrip(view);
    return true;
}

bool WriteSeedViews(const std::string& corpus)
{
    const fs::path folder = fs::path(corpus) / "view_record";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    ViewSeed& seed = Seed();
    std::ofstream package(folder / "seed_view_package.vyx", std::ios::binary);
    package.write(reinterpret_cast<const char*>(seed.packageBytes.data()), std::streamsize(seed.packageBytes.size()));
    std::ofstream stream(folder / "seed_view_host_stream", std::ios::binary);
    const char selector = 1;
    stream.write(&selector, 1);
    stream.write(reinterpret_cast<const char*>(seed.streamBytes.data()), std::streamsize(seed.streamBytes.size()));
    return bool(package) && bool(stream);
}
} // namespace Vyx::Fuzz
