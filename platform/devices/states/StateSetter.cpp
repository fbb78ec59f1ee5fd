#include "platform/devices/states/StateSetter.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"

#include <string>

namespace Vyx::Devices
{

StateSetter::~StateSetter()
{
    // A setter that dies with its states applied leaves the device as it found it.
    if (mCommitted)
        RestorePreviousState();
}

void StateSetter::Initialization(AVirtualDevice* device)
{
    if (mCommitted && device != mDevice)
        RestorePreviousState();
    mDevice = device;
}

void StateSetter::Initialization(ADrawContext& context)
{
    Initialization(context.VirtualDevice());
}

void StateSetter::Begin()
{
    if (mRecorded || !mDevice)
    {
        mRecorded = true;
        return;
    }
    mBlend = mDevice->BlendState();
    mDepth = mDevice->DepthStencilState();
    mRaster = mDevice->RasterizerState();
    mRecorded = true;
}

bool StateSetter::CommitIfValid(bool)
{
    if (!mRecorded)
        return false;
    CommitNewStates();
    return true;
}

void StateSetter::CommitNewStates()
{
    if (!mDevice || !mRecorded)
        return;
    if (!mCommitted)
    {
        mSavedBlend = mDevice->BlendState();
        mSavedDepth = mDevice->DepthStencilState();
        mSavedRaster = mDevice->RasterizerState();
    }
    if (mTouchBlend)
        mDevice->SetBlendState(mBlend);
    if (mTouchDepth)
        mDevice->SetDepthStencilState(mDepth);
    if (mTouchRaster)
        mDevice->SetRasterizerState(mRaster);
    mCommitted = true;
}

void StateSetter::RestorePreviousState()
{
    if (!mDevice || !mCommitted)
        return;
    if (mTouchBlend)
        mDevice->SetBlendState(mSavedBlend);
    if (mTouchDepth)
        mDevice->SetDepthStencilState(mSavedDepth);
    if (mTouchRaster)
        mDevice->SetRasterizerState(mSavedRaster);
    mCommitted = false;
}

void StateSetter::SourceBlend(int target, int blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].source = blend;
    mTouchBlend = true;
}

void StateSetter::DestinationBlend(int target, int blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].destination = blend;
    mTouchBlend = true;
}

void StateSetter::AlphaSourceBlend(int target, int blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].alphaSource = blend;
    mTouchBlend = true;
}

void StateSetter::AlphaDestinationBlend(int target, int blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].alphaDestination = blend;
    mTouchBlend = true;
}

void StateSetter::BlendOperation(int target, int operation)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].operation = operation;
    mTouchBlend = true;
}

void StateSetter::SetBlendEnable(int target, bool enable)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].enable = enable;
    mTouchBlend = true;
}

void StateSetter::ColorWriteEnable(int target, int mask)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].writeMask = mask;
    mTouchBlend = true;
}

void StateSetter::DepthEnable(bool enable)
{
    Begin();
    mDepth.depthEnable = enable;
    mTouchDepth = true;
}

void StateSetter::DepthWriteEnable(bool enable)
{
    Begin();
    mDepth.depthWrite = enable;
    mTouchDepth = true;
}

void StateSetter::DepthFunction(int compare)
{
    Begin();
    mDepth.depthFunction = compare;
    mTouchDepth = true;
}

void StateSetter::StencilEnable(bool enable)
{
    Begin();
    mDepth.stencilEnable = enable;
    mTouchDepth = true;
}

void StateSetter::StencilFrontFaceOp(const _SStencilOperation& op)
{
    Begin();
    mDepth.front = op;
    mTouchDepth = true;
}

void StateSetter::StencilBackFaceOp(const _SStencilOperation& op)
{
    Begin();
    mDepth.back = op;
    mTouchDepth = true;
}

void StateSetter::ReferenceStencil(int reference)
{
    Begin();
    mDepth.reference = reference;
    mTouchDepth = true;
}

void StateSetter::CullMode(int cull)
{
    Begin();
    mRaster.cullMode = cull;
    mTouchRaster = true;
}

void StateSetter::FillMode(int fill)
{
    Begin();
    mRaster.fillMode = fill;
    mTouchRaster = true;
}

void StateSetter::AlphaBlendOperation(int target, int operation)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].alphaOperation = operation;
    mTouchBlend = true;
}

void StateSetter::BlendFactor(const float rgba[4])
{
    Begin();
    if (rgba)
        for (int i = 0; i < 4; ++i)
            mBlend.factor[i] = rgba[i];
    mTouchBlend = true;
}

void StateSetter::AlphaToCoverageEnable(bool enable)
{
    Begin();
    mBlend.alphaToCoverage = enable;
    mTouchBlend = true;
}

void StateSetter::IndependentBlendEnable(bool enable)
{
    Begin();
    mBlend.independentBlend = enable;
    mTouchBlend = true;
}

void StateSetter::MultiSampleMask(unsigned mask)
{
    Begin();
    mBlend.sampleMask = mask;
    mTouchBlend = true;
}

void StateSetter::StencilReadMask(unsigned mask)
{
    Begin();
    mDepth.readMask = mask & 0xFFu;
    mTouchDepth = true;
}

void StateSetter::StencilWriteMask(unsigned mask)
{
    Begin();
    mDepth.writeMask = mask & 0xFFu;
    mTouchDepth = true;
}

void StateSetter::DepthBias(float bias)
{
    Begin();
    mRaster.depthBias = bias;
    mTouchRaster = true;
}

void StateSetter::DepthBiasClamp(float clamp)
{
    Begin();
    mRaster.depthBiasClamp = clamp;
    mTouchRaster = true;
}

void StateSetter::SlopeScaledDepthBias(float bias)
{
    Begin();
    mRaster.slopeScaledDepthBias = bias;
    mTouchRaster = true;
}

void StateSetter::DepthClipEnable(bool enable)
{
    Begin();
    mRaster.depthClipEnable = enable;
    mTouchRaster = true;
}

void StateSetter::ScissorEnable(bool enable)
{
    Begin();
    mRaster.scissorEnable = enable;
    mTouchRaster = true;
}

void StateSetter::MultisampleEnable(bool enable)
{
    Begin();
    mRaster.multisampleEnable = enable;
    mTouchRaster = true;
}

void StateSetter::AntialiasedLineEnable(bool enable)
{
    Begin();
    mRaster.antialiasedLineEnable = enable;
    mTouchRaster = true;
}

void StateSetter::PointSize(float size)
{
    Begin();
    mRaster.pointSize = size;
    mTouchRaster = true;
}

void StateSetter::SetBlendState(const ABlendState& s)
{
    Begin();
    mBlend = s;
    mTouchBlend = true;
}

void StateSetter::SetDepthStencilState(const ADepthStencilState& s, bool)
{
    Begin();
    mDepth = s;
    mTouchDepth = true;
}

void StateSetter::SetRasterizeState(const ARasterizerState& s)
{
    Begin();
    mRaster = s;
    mTouchRaster = true;
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{

ExtendedStateSetter::~ExtendedStateSetter()
{
    if (mAlphaCommitted)
        RestorePreviousState();
}

void ExtendedStateSetter::CommitNewStates()
{
    StateSetter::CommitNewStates();
    if (!mDevice)
        return;
    if (!mAlphaCommitted)
    {
        mSavedAlphaTest = mDevice->AlphaTestEnabled();
        mSavedAlphaFunction = mDevice->AlphaTestFunction();
        mSavedAlphaReference = mDevice->AlphaTestReference();
    }
    mDevice->AlphaTest(mAlphaTest, mAlphaFunction, mAlphaReference);
    mAlphaCommitted = true;
}

void ExtendedStateSetter::RestorePreviousState()
{
    StateSetter::RestorePreviousState();
    if (mDevice && mAlphaCommitted)
        mDevice->AlphaTest(mSavedAlphaTest, mSavedAlphaFunction, mSavedAlphaReference);
    mAlphaCommitted = false;
}

namespace
{
// Index (1-based) of text in a list of names, compared without regard to ASCII case; 0 when absent.
int Lookup(const wchar* text, std::initializer_list<const char*> names, const int* values = nullptr)
{
    if (!text)
        return 0;
    int i = 0;
    for (const char* name : names)
    {
        const wchar* t = text;
        const char* n = name;
        while (*t && *n)
        {
            wchar a = *t, b = static_cast<wchar>(*n);
            if (a >= 'A' && a <= 'Z')
                a = static_cast<wchar>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = static_cast<wchar>(b - 'A' + 'a');
            if (a != b)
                break;
            ++t;
            ++n;
        }
        if (!*t && !*n)
            return values ? values[i] : i + 1;
        ++i;
    }
    return 0;
}
} // namespace

int StateChangeConverter::StringToStateChangeOp(const wchar* text)
{
    return Lookup(text, {"FillMode",
                         "CullMode",
                         "ColorInterpolationEnable",
                         "DepthBias",
                         "DepthBiasBits",
                         "DepthBiasClamp",
                         "SlopeScaledDepthBias",
                         "DepthClipEnable",
                         "ScissorEnable",
                         "MultisampleEnable",
                         "AntialiasedLineEnable",
                         "PointSize",
                         "BlendFactor",
                         "AlphaToCoverageEnable",
                         "IndependentBlendEnable",
                         "SetBlendEnable",
                         "SetWriteMask",
                         "SourceBlend",
                         "DestinationBlend",
                         "BlendOperation",
                         "AlphaSourceBlend",
                         "AlphaDestinationBlend",
                         "AlphaBlendOperation",
                         "MultiSampleMask",
                         "DepthEnable",
                         "DepthWriteEnable",
                         "DepthFunction",
                         "StencilEnable",
                         "StencilReadMask",
                         "StencilWriteMask",
                         "ReferenceStencil"});
}

int StateChangeConverter::StringToFillMode(const wchar* text)
{
    static const int values[] = {eFillWireframe, eFillSolid};
    return Lookup(text, {"Wireframe", "Solid"}, values);
}

int StateChangeConverter::StringToCullMode(const wchar* text)
{
    return Lookup(text, {"None", "Front", "Back"});
}

int StateChangeConverter::StringToColorWriteEnable(const wchar* text)
{
    if (!text)
        return 0;
    static const int values[] = {1, 2, 4, 8, 15, 0};
    int mask = 0;
    std::u16string part;
    for (const wchar* p = text;; ++p)
    {
        if (*p == u'|' || *p == u'+' || *p == 0)
        {
            while (!part.empty() && part.back() == u' ')
                part.pop_back();
            size_t start = 0;
            while (start < part.size() && part[start] == u' ')
                ++start;
            const int v =
                Lookup(part.c_str() + start, {"Red", "Green", "Blue", "Alpha", "All", "None"}, values);
            mask |= v;
            part.clear();
            if (*p == 0)
                break;
        }
        else
            part.push_back(*p);
    }
    return mask;
}

int StateChangeConverter::StringToBlend(const wchar* text)
{
    static const int values[] = {
        eBlendZero,        eBlendOne,         eBlendSrcColor,     eBlendInvSrcColor, eBlendSrcAlpha,
        eBlendInvSrcAlpha, eBlendDestAlpha,   eBlendInvDestAlpha, eBlendDestColor,   eBlendInvDestColor,
        eBlendSrcAlphaSat, eBlendFactor,      eBlendInvFactor,    eBlendSrc1Color,   eBlendInvSrc1Color,
        eBlendSrc1Alpha,   eBlendInvSrc1Alpha};
    return Lookup(text,
                  {"Zero", "One", "SrcColor", "InvSrcColor", "SrcAlpha", "InvSrcAlpha", "DestAlpha",
                   "InvDestAlpha", "DestColor", "InvDestColor", "SrcAlphaSat", "BlendFactor",
                   "InvBlendFactor", "Src1Color", "InvSrc1Color", "Src1Alpha", "InvSrc1Alpha"},
                  values);
}

int StateChangeConverter::StringToBlendOperation(const wchar* text)
{
    return Lookup(text, {"Add", "Subtract", "RevSubtract", "Min", "Max"});
}

int StateChangeConverter::StringToCompare(const wchar* text)
{
    return Lookup(text,
                  {"Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always"});
}

int StateChangeConverter::StringToStencilOperation(const wchar* text)
{
    return Lookup(text, {"Keep", "Zero", "Replace", "IncrSat", "DecrSat", "Invert", "Incr", "Decr"});
}

} // namespace Vyx::Devices
