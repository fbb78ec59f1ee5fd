#include <gtest/gtest.h>

#include <functional>

#include "platform/devices/drawing/ItemChangeStamp.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
namespace
{
void DrawPass(Vyx::Devices::ADrawContext&, const Vyx::Devices::EffectInstance&) {}
void DrawMethod(Vyx::Devices::ADrawContext&) {}
} // namespace

// Every property reads back as set, also those an item keeps apart, and
// goes with the item's copies; a reset item reads the defaults again.
TEST(RenderItem, PropertiesReadBackAndAreCopied)
{
    using Vyx::Devices::RenderItem;
    Vyx::Objects::AutoPtr<Vyx::Objects::XPlaneSet<double>> planes(new Vyx::Objects::XPlaneSet<double>());
    Vyx::Objects::AutoPtr<RenderItem> merged(new RenderItem());
    Vyx::Objects::AutoPtr<RenderItem> item(new RenderItem());
    item->ClippingPlanes(planes);
    item->IgnoreDCClippingPlanes(true);
    item->IgnoreParentTransform(true);
    item->RenderHidden(true);
    item->Unselectable(true);
    item->SubMaterialID(7);
    item->SubRenderIndex(-3);
    item->ObjectID(-41);
    item->StyleID(9);
    item->SortKey(uint64_t(1) << 40);
    item->DrawPassCB(&DrawPass);
    item->DrawMethodCB(&DrawMethod);
    item->ConsolidatedGeom(merged);
    EXPECT_EQ(planes->RefCount(), 2);

    Vyx::Objects::AutoPtr<RenderItem> copy(new RenderItem(*item));
    Vyx::Objects::AutoPtr<RenderItem> clone(static_cast<RenderItem*>(item->Clone()));
    for (RenderItem* r : {item.Get(), copy.Get(), clone.Get()})
    {
        EXPECT_EQ(r->ClippingPlanes(), planes.Get());
        EXPECT_TRUE(r->IgnoreDCClippingPlanes());
        EXPECT_TRUE(r->IgnoreParentTransform());
        EXPECT_TRUE(r->RenderHidden());
        EXPECT_TRUE(r->Unselectable());
        EXPECT_EQ(r->SubMaterialID(), 7);
        EXPECT_EQ(r->SubRenderIndex(), -3);
        EXPECT_EQ(r->ObjectID(), -41);
        EXPECT_EQ(r->StyleID(), 9);
        EXPECT_EQ(r->SortKey(), uint64_t(1) << 40);
        EXPECT_EQ(r->DrawPassCB(), &DrawPass);
        EXPECT_EQ(r->DrawMethodCB(), &DrawMethod);
    }
    // The merged item is the item's own link, not copied.
    EXPECT_EQ(item->ConsolidatedGeom(), merged.Get());
    EXPECT_EQ(copy->ConsolidatedGeom(), nullptr);

    item->Reset();
    item->SubMaterialID(0);
    EXPECT_EQ(item->ClippingPlanes(), nullptr);
    EXPECT_FALSE(item->IgnoreDCClippingPlanes() || item->IgnoreParentTransform() || item->RenderHidden() ||
                 item->Unselectable());
    EXPECT_EQ(item->SubMaterialID(), 0);
    EXPECT_EQ(item->SubRenderIndex(), 0);
    EXPECT_EQ(item->ObjectID(), 0);
    EXPECT_EQ(item->SortKey(), 0u);
    EXPECT_EQ(item->DrawPassCB(), nullptr);
    EXPECT_EQ(planes->RefCount(), 3);
}

// Passes keep answers under the item change stamp: a setter moves it on when
// it changes what such an answer read, and only then, so that items set to
// what they hold (as some nodes do on every visit) keep the answers. An item
// given other geometry or another effect checks its channels again.
TEST(RenderItem, OnlyChangesOfWhatAPassKeptMoveTheChangeStampOn)
{
    using Vyx::Devices::EffectInstance;
    using Vyx::Devices::ItemChangeStamp;
    using Vyx::Devices::RenderItem;
    Vyx::Objects::AutoPtr<EffectInstance> effect(new EffectInstance(nullptr));
    Vyx::Objects::AutoPtr<EffectInstance> other(new EffectInstance(nullptr));
    Vyx::Objects::AutoPtr<Vyx::Devices::IRenderGeom> mesh(
        MakeMesh(Vyx::Objects::EPRIMITIVE_POINTLIST, {0, 0, 0}));
    Vyx::Objects::AutoPtr<Vyx::Devices::IRenderGeom> otherMesh(
        MakeMesh(Vyx::Objects::EPRIMITIVE_POINTLIST, {1, 0, 0}));
    Vyx::Objects::AutoPtr<RenderItem> item(new RenderItem(effect.Get(), mesh.Get()));

    struct Case
    {
        const char* change;
        std::function<void()> apply;
        bool moves;
        bool checksChannels; // whether the item then needs its channels checked
    };
    const Case cases[] = {
        {"the same effect", [&] { item->EffectInst(effect.Get()); }, false, false},
        {"another effect", [&] { item->EffectInst(other.Get()); }, true, true},
        {"the same geometry", [&] { item->RenderGeometry(mesh.Get()); }, false, false},
        {"other geometry", [&] { item->RenderGeometry(otherMesh.Get()); }, true, true},
        {"the channel mark as it is", [&] { item->NeedsMissingChannels(false); }, false, false},
        {"the channel mark set", [&] { item->NeedsMissingChannels(true); }, true, true},
        {"the effect's visibility as it is", [&] { item->EffectInst()->IsInvisible(false); }, false, false},
        {"the effect hidden", [&] { item->EffectInst()->IsInvisible(true); }, true, false},
        {"a new item and a copy", [&] { Vyx::Objects::AutoPtr<RenderItem>(new RenderItem(*item)); }, false,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        item->ValidateMissingChannels();
        const uint32_t before = ItemChangeStamp::Current();
        c.apply();
        EXPECT_EQ(ItemChangeStamp::Current() != before, c.moves);
        EXPECT_NE(ItemChangeStamp::Current(), ItemChangeStamp::kNone);
        EXPECT_EQ(item->NeedsMissingChannels(), c.checksChannels);
    }
}
} // namespace DeviceTests
