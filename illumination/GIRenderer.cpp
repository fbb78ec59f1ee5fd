/*
 * Sets up the global-illumination renderer and keeps its lights in step with the scene. The
 * constructor creates the light scheme, the draw context and the tile state. Initialize then loads
 * the fragments, gives them their fixed inputs and works out the recommended settings from which
 * SetParameters fills in its own. BuildGraphicScheme rebuilds the scheme from the current scene
 * and parameters, so it has to run again after either changes.
 */
#include "illumination/GIRenderer.h"

#include <new>
#include <string>

#include "illumination/FragmentInputs.h"
#include "platform/devices/system/DevCacheManager.h"
#include "illumination/GIShadowMapPass.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/occlusion/OcclusionStatus.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "renderers/scene/VyxScene.h"
#include "script/library/FragmentLibraryAccess.h"

namespace Vyx
{
namespace Graphics
{
namespace In = FragmentInputs;

// Initialize loads entry i into mFragments[i], so the order must stay in step with the indices by
// which the slots are read.
const char16_t* const GIRenderer::kFragmentNames[kFragmentCount] = {
    u"VE_PhysicalSkyGraph",
    u"VE_VoxelConeTracing_Voxelization_Pass",
    u"VE_WeightedAverageFragment",
    u"shadowerPCF4",
    u"shadowerCSM4",
    u"shadowerExpVar4WrapDepth",
    u"VE_PreDepth_Fragment",
    u"VE_PhotographicToneMapping",
    u"VE_PhotographicInverse",
    u"VE_AutomaticPhotographicToneMapping",
    u"VE_Bloom",
    u"VE_SubpixelMorphologicalAntialiasing",
};

namespace
{
// These two are held in members of their own, outside the table, and are loaded and checked
// separately.
const char16_t* const kSoftMapFragment = u"VE_SoftShadows_Map";
const char16_t* const kSharpMapFragment = u"VE_SharpShadowMap";

// The library that made the manager must also delete it. A null manager is accepted, as on the
// first Initialize.
void DeleteManager(FragmentManager* manager)
{
    const FragmentLibraryAccess* library = FragmentLibrary();
    if (manager && library && library->deleteManager)
        library->deleteManager(manager);
}
} // namespace

GIRenderer::GIRenderer(Devices::AVirtualDevice* device) : ASceneRenderer(device)
{
    mGraphicScheme = new Devices::GraphicScheme();
    mDrawContext = new Devices::ADrawContext(device);
    // The renderer's passes draw, on several threads, whatever the context
    // draws outside a traversal (screen quads, the fragments' own geometry)
    // at the finest levels of detail, untessellated and of the scene as added.
    Devices::ADrawContext& dc = *mDrawContext;
    dc.IsDrawing(true);
    dc.IsMultiThreaded(true);
    dc.Tessellation(0);
    dc.SceneFilter(Objects::eSceneFilterOriginal);
    dc.GeometryLOD(static_cast<float>(kFinestLOD));
    dc.TextureLOD(static_cast<float>(kFinestLOD));
    dc.ShaderLOD(static_cast<float>(kFinestLOD));
    mTileState = new TileState();
}

// The fragments, the fragment manager and the shadow slots are not taken over from the other
// renderer; Initialize loads the fragments. The tile state is created anew because each destructor
// deletes its own, and a shared one would be deleted twice.
GIRenderer::GIRenderer(const GIRenderer& other)
    : ASceneRenderer(other), NetObjectCountImpl<GIRenderer>(other), mRenderMode(other.mRenderMode),
      mScene(other.mScene), mGraphicScheme(other.mGraphicScheme), mParameters(other.mParameters),
      mDrawContext(other.mDrawContext)
{
    mTileState = new TileState();
}

GIRenderer::~GIRenderer()
{
    DropShadowSlot(mVoxelShadow);
    DropShadowSlot(mCascadeShadow);
    DropShadowSlot(mSoftShadow);
    if (mTileState)
    {
        Devices::TargetCache* cache = nullptr;
        if (Devices::AVirtualDevice* device = VirtualDevice())
            cache = &device->Caches().Targets();
        // The exposure target goes back to the device's cache while the tile state that refers to
        // it still exists. Without a device there is no cache to return it to.
        if (mTileState->exposureTarget && cache)
            cache->Release(mTileState->exposureTarget.Get());
        delete mTileState;
    }
    DeleteManager(mFragmentManager);
}

Objects::UString* GIRenderer::InterfaceID()
{
    // Interned once on first use, so GetInterface can compare identifiers by pointer.
    static Objects::UString* const id = Objects::Intern(u"GIRenderer");
    return id;
}

void* GIRenderer::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : ASceneRenderer::GetInterface(id);
}

Objects::UString* GIRenderer::ClassName()
{
    return InterfaceID();
}

Objects::IClone* GIRenderer::Clone()
{
    // Gives null when there is no memory for the object itself.
    return new (std::nothrow) GIRenderer(*this);
}

void GIRenderer::SetParameters(const GIParameters& parameters)
{
    // Resolved against the recommended quality, which Initialize derives from the device memory;
    // parameters set before that are resolved against the value held until then.
    mParameters = GIParameters::Resolve(parameters, mRecommended.quality);
}

// A name known to the class factory is settled there: if its object is not a fragment the result
// is null, and the library is not asked.
Devices::AFragment* GIRenderer::GetFragment(Objects::UString* name)
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    if (factory->Contains(name))
    {
        Objects::IClone* clone = factory->Create(name);
        auto* fragment = dynamic_cast<Devices::AFragment*>(clone);
        const Objects::ClassFactoryEntry* entry = factory->Find(name);
        // An object of the wrong type is deleted, unless the factory handed out its own prototype,
        // which has to stay alive for later requests.
        if (!fragment && clone && (!entry || entry->prototype != clone))
            delete clone;
        return fragment;
    }
    const FragmentLibraryAccess* library = FragmentLibrary();
    if (!mFragmentManager || !library || !library->loadFragment)
        return nullptr;
    return library->loadFragment(mFragmentManager, name);
}

// Gives the same answer with or without the report; the flag only adds one error message for each
// absent fragment.
bool GIRenderer::MissingFragments(bool report) const
{
    bool missing = false;
    for (int i = 0; i < kFragmentCount; ++i)
        if (!mFragments[i])
        {
            missing = true;
            if (report)
            {
                std::u16string message = u"GIRenderer: the fragment \"";
                message += kFragmentNames[i];
                message += u"\" is neither registered nor in the fragment library.";
                Devices::Sys::Error(message.c_str());
            }
        }
    if (!mSoftMapFragment || !mSharpMapFragment)
    {
        missing = true;
        if (report)
            for (const char16_t* name : {kSoftMapFragment, kSharpMapFragment})
                if ((name == kSoftMapFragment ? mSoftMapFragment : mSharpMapFragment).Get() == nullptr)
                {
                    std::u16string message = u"GIRenderer: the fragment \"";
                    message += name;
                    message += u"\" is neither registered nor in the fragment library.";
                    Devices::Sys::Error(message.c_str());
                }
    }
    return missing;
}

bool GIRenderer::Initialize()
{
    // Fragments come from the class factory first, then from the library
    // the file handler's configured paths locate.
    const FragmentLibraryAccess* library = FragmentLibrary();
    // Initialize may run again, so the manager of the previous run goes before a new one is made.
    // Without a library the manager is null and only the class factory can supply fragments.
    DeleteManager(mFragmentManager);
    mFragmentManager = library && library->newManager ? library->newManager() : nullptr;

    for (int i = 0; i < kFragmentCount; ++i)
        mFragments[i] = GetFragment(Objects::Intern(kFragmentNames[i]));
    mSoftMapFragment = GetFragment(Objects::Intern(kSoftMapFragment));
    mSharpMapFragment = GetFragment(Objects::Intern(kSharpMapFragment));
    // Shadowers are rebuilt on the new fragments.
    DropShadowSlot(mVoxelShadow);
    DropShadowSlot(mCascadeShadow);
    DropShadowSlot(mSoftShadow);
    // A missing fragment does not stop the setup. Each block below tests its own fragment, so
    // those present are still configured, and the result is reported at the end.
    const bool missing = MissingFragments(true);

    if (Devices::AFragment* voxels = Fragment(eGIVoxelization))
    {
        if (Devices::AParameter* p = In::Find(voxels, u"drawAgents"))
            p->IsNotSharableParam(true);
        In::Bool(voxels, u"multiThreaded", true);
    }
    // The main and the pre-depth fragment receive the same status object, so both work on one set
    // of occlusion results.
    mOcclusionStatus = new OcclusionStatus();
    if (Devices::AFragment* main = Fragment(eGIMain))
    {
        In::Bool(main, u"EnableVoxelConeTracing", true);
        In::Bool(main, u"multiThreaded", true);
        In::Float(main, u"expectedConeTraceTime", 40.0f);
        In::Object(main, u"occlusionStatus", mOcclusionStatus.Get());
        In::String(main, u"drawAgents",
                   u"DrawFilterAgent,RasterOcclusionCullAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,"
                   u"SwapAgent,TextureAgent,TransparencyAgent,DrawAgent");
    }
    if (Devices::AFragment* pre = Fragment(eGIPreDepth))
    {
        // Compared with the main pass, this list adds RasterOcclusionAgent and leaves out
        // ImposterAgent and TextureAgent.
        In::String(pre, u"drawAgents",
                   u"DrawFilterAgent,RasterOcclusionCullAgent,RealizeBoxAgent,FrustumAgent,RasterOcclusionAgent,"
                   u"LODAgent,SwapAgent,TransparencyAgent,DrawAgent");
        In::Object(pre, u"occlusionStatus", mOcclusionStatus.Get());
        In::Bool(pre, u"multiThreaded", true);
        In::Bool(pre, u"noClipping", true);
    }
    // Has to follow the loading above, so that the values reach the new fragments.
    UpdateToneMappingParams();
    UpdateBloomParams();
    if (Devices::AFragment* sky = Fragment(eGISkyGraph))
    {
        In::Bool(sky, u"physicalSkyOn", true);
        // Straight up, as the sky is told below that y is not the up axis.
        In::Float3(sky, u"physicalSkySunDirection", 0.0f, 0.0f, 1.0f);
        In::Float(sky, u"physicalSkyMultiplier", 0.3f);
        In::Float(sky, u"physicalSkySaturation", 1.0f);
        // The colour 35, 50, 70 on a scale of 255.
        In::Float4(sky, u"physicalSkyNightColor", 0.13725491f, 0.19607843f, 0.27450982f, 1.0f);
        In::Float4(sky, u"physicalSkyGroundColor", 0.0f, 0.0f, 0.0f, 1.0f);
        In::Float4(sky, u"physicalSkyRGBUnitConversion", 0.000667f, 0.000667f, 0.000667f, 1.0f);
        In::Float(sky, u"physicalSkyHaze", 0.0f);
        In::Float(sky, u"physicalSkyHorizonHeight", 0.0f);
        In::Float(sky, u"physicalSkyHorizonBlur", 0.01f);
        In::Float(sky, u"physicalSkySunDiskIntensity", 1.0f);
        In::Float(sky, u"physicalSkySunDiskScale", 5.0f);
        In::Float(sky, u"physicalSkySunGlowIntensity", 0.1f);
        In::Bool(sky, u"physicalSkyYIsUp", false);
        // Gives the sky a valid world that holds nothing to draw.
        Objects::AutoPtr<ARenderList> empty = new ARenderList();
        In::World(sky, u"world", empty.Get());
    }
    mGraphicScheme->ManyLightEnable(true);
    // Must come before SetParameters for the quality of this device to take effect there.
    mRecommended.FromDeviceMemory();
    return !missing;
}

// Starts from an empty scheme each time, so repeated calls do not pile up lights. Without a scene
// the scheme stays empty and there is no sun.
void GIRenderer::BuildGraphicScheme()
{
    Devices::GraphicScheme& scheme = *mGraphicScheme;
    scheme.RemoveAllInstances();
    scheme.RemoveAllLights();
    mSunLight = nullptr;
    if (!mScene)
        return;
    SunSkyObject* sunSky = mScene->SunSky();
    // The sky object is brought up to date before its properties are read. They are held in a
    // local value, so the changes below do not reach the scene.
    sunSky->Update();
    Devices::BasicLightProperties sun = sunSky->SunProperties();
    if (!sunSky->Enable())
    {
        // With the sun and sky switched off, the lights of the host's global scheme stand in.
        // Without a host or such a scheme, only the scene's own lights remain.
        if (Devices::ADrawContext* host = mParameters.hostDrawContext)
            if (Devices::GraphicScheme* global = host->GlobalGraphicScheme())
                for (int i = 0; i < global->LightCount(); ++i)
                    scheme.AddLight(global->Light(i));
    }
    else
    {
        if (!mParameters.enableVoxelConeTracing)
        {
            // Without the traced bounce the ambient light stands in for it:
            // a grey of the sun's ambient brightness.
            const vec3<float> a = sun.AmbientColor();
            // The weights add up to 1, so an ambient of 0.2 in each channel gives (0.2 * 0.95 +
            // 0.05) * 10 = 2.4. A black ambient still gives 0.5.
            const float grey = ((0.299f * a.x + 0.587f * a.y + 0.114f * a.z) * 0.95f + 0.05f) * 10.0f;
            sun.AmbientColor({grey, grey, grey});
        }
        mSunLight = new Devices::LightInstance(Devices::BasicLightProperties::kSunLight, mParameters.enableShadows);
        // Copies the adjusted properties, so the light carries the grey ambient when the traced
        // bounce is off.
        mSunLight->LightProperties() = sun;
        if (mParameters.enableShadows)
            mSunLight->Shadower(new Devices::ShadowMapShadower());
        scheme.AddLight(mSunLight.Get());
        Objects::AutoPtr<Devices::AFragmentInstance> ambient = scheme.CreateAmbientShader();
        if (ambient)
        {
            // Uses the same adjusted ambient colour as the sun light, so the two agree.
            const vec3<float> a = sun.AmbientColor();
            In::Float3(ambient->ShaderFragment(), u"ambientIn", a.x, a.y, a.z);
            scheme.AddInstance(ambient.Get());
        }
    }
    // The scene's own lights are added whether or not the sun is on. Those switched off or without
    // data are passed over.
    for (int i = 0; i < mScene->LightCount(); ++i)
    {
        LightObject* light = mScene->Light(i);
        if (!light || !light->On() || !light->LightData())
            continue;
        Devices::AFragmentInstance* data = light->LightData();
        // Data that answers to the LightInstance interface is added as a light; any other fragment
        // joins as a plain instance.
        if (auto* instance = static_cast<Devices::LightInstance*>(
                data->GetInterface(Devices::LightInstance::InterfaceID())))
            scheme.AddLight(instance);
        else
            scheme.AddInstance(data);
    }
    // Comes last, so that the key covers all the lights and instances added above.
    if (Devices::AVirtualDevice* device = mDrawContext ? mDrawContext->VirtualDevice() : nullptr)
        scheme.UpdateCompositeKey(device->FrameNumber());
}
} // namespace Graphics
} // namespace Vyx
