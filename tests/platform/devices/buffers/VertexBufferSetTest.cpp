/*
 * Adds position buffers to a set under channel names, looks them up by name and index, and checks
 * that reusing a name replaces the buffer in its slot.
 */
#include "platform/devices/buffers/VertexBufferSet.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/objects/strings/UString.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(VertexBufferSetTest, ChannelsAreNamedReplacedAndHeld)
{
    Vyx::Objects::AutoPtr<VertexBufferSet> set =
        Vyx::Objects::MakeShared<VertexBufferSet>(nullptr, FormatCache::Acquire(eVFPosition));
    const float xyz[3] = {1, 2, 3};
    AVertexBuffer* a = BufferCache::CreatePositionBuffer(1, xyz);
    AVertexBuffer* b = BufferCache::CreatePositionBuffer(1, xyz);
    a->Name(Vyx::Objects::Intern(u"Extra"));
    EXPECT_EQ(set->Add(b, VertexBufferSet::StandardChannel()), 0);
    // Without a channel argument the buffer's own name, set above, serves as the channel.
    EXPECT_EQ(set->Add(a), 1);
    EXPECT_EQ(set->IndexOf(Vyx::Objects::Intern(u"Primitive.VB.Channel.Std")), 0);
    EXPECT_EQ(set->IndexOf(Vyx::Objects::Intern(u"Extra")), 1);
    EXPECT_EQ(set->IndexOf(Vyx::Objects::Intern(u"Missing")), -1);
    // This reference keeps b alive once the set drops it, so that its count can still be read; it
    // is given back below.
    b->AddRef();
    EXPECT_EQ(set->Add(a, VertexBufferSet::StandardChannel()), 0) << "a name is held once";
    EXPECT_EQ(b->RefCount(), 1);
    EXPECT_EQ(set->SafeBuffer(0), a);
    EXPECT_EQ(set->SafeBuffer(5), nullptr);
    EXPECT_EQ(set->StreamCount(), 2);
    b->ReleaseRef();
    set = nullptr;
}

} // namespace DeviceTests
