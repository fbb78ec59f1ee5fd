/*
 * Checks what the identity and clone macros give a class: an interned id that is also its class
 * name, a GetInterface that answers for the class and its listed interfaces before asking a named
 * base, and a Clone that makes a new object or a copy. The two tested classes share the same chain
 * of bases but name different ones to ask. Ids are compared as pointers, which works because
 * Intern returns one pointer per text.
 */
#include <gtest/gtest.h>

#include "platform/objects/model/ClassIdentity.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"

using namespace Vyx;
using namespace Vyx::Objects;

namespace
{
// A base that answers an id of its own, and a class between it and the
// tested ones that answers another: a class may ask past the class between.
struct Answering : ARefCounted
{
    static UString* AnsweredID() { return Intern(u"Tests.Answered"); }
    void* GetInterface(UString* id) override
    {
        // The void pointer holds the address of this part of the object, so a caller must cast it
        // back to this same type.
        return id == AnsweredID() ? static_cast<void*>(this) : ARefCounted::GetInterface(id);
    }
};

struct Between : Answering
{
    void* GetInterface(UString* id) override
    {
        return id == Intern(u"Tests.Between") ? static_cast<void*>(this) : Answering::GetInterface(id);
    }
};

// An interface that is not the first base, so its part has an address of
// its own.
struct IExtra
{
    virtual ~IExtra() = default;
    static UString* InterfaceID() { return Intern(u"Tests.IExtra"); }
    int extra = 7;
};

class Plain : public Between, public IClone
{
public:
    // Names the direct base, so a request passes through Between and from there to Answering.
    VYX_CLASS_IDENTITY(Plain, u"Tests.Plain", Between)
    VYX_CLONE_NEW(Plain)
    int setting = 0;
};

class Skipping : public Between, public IExtra, public IClone
{
public:
    // Names Answering although Between is the direct base, so the override in Between is passed
    // over. IExtra is a further interface answered by the class itself.
    VYX_CLASS_IDENTITY(Skipping, u"Tests.Skipping", Answering, IExtra)
    VYX_CLONE_COPY(Skipping)
    int setting = 0;
};
} // namespace

TEST(ClassIdentity, TheIdIsInternedOnceAndIsTheClassName)
{
    EXPECT_EQ(Plain::InterfaceID(), Intern(u"Tests.Plain"));
    EXPECT_EQ(Plain::InterfaceID(), Plain::InterfaceID());
    EXPECT_NE(Plain::InterfaceID(), Skipping::InterfaceID());
    Plain plain;
    EXPECT_EQ(plain.ClassName(), Plain::InterfaceID());
}

TEST(ClassIdentity, GetInterfaceAnswersTheClassItsFurtherInterfacesAndThenAsksTheNamedBase)
{
    Plain plain;
    Skipping skipping;
    struct Case
    {
        IBaseInterface* object;
        UString* id;
        void* expected;
    } cases[] = {
        {&plain, Plain::InterfaceID(), &plain},
        {&plain, Intern(u"Tests.Between"), static_cast<Between*>(&plain)},
        {&plain, Answering::AnsweredID(), static_cast<Answering*>(&plain)},
        {&plain, Skipping::InterfaceID(), nullptr},
        {&plain, IExtra::InterfaceID(), nullptr},
        {&skipping, Skipping::InterfaceID(), &skipping},
        {&skipping, IExtra::InterfaceID(), static_cast<IExtra*>(&skipping)},
        {&skipping, Answering::AnsweredID(), static_cast<Answering*>(&skipping)},
        // Asked names Answering: the class between is not asked.
        {&skipping, Intern(u"Tests.Between"), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.object->GetInterface(c.id), c.expected) << OS::Utf16ToUtf8(c.id->Text());
    // Makes sure the IExtra part really lies at another address; otherwise a GetInterface that
    // returned the plain object pointer would pass unnoticed.
    ASSERT_NE(static_cast<void*>(static_cast<IExtra*>(&skipping)), static_cast<void*>(&skipping));
    EXPECT_EQ(static_cast<IExtra*>(skipping.GetInterface(IExtra::InterfaceID()))->extra, 7);
}

TEST(ClassIdentity, ClonesAreNewOrCopies)
{
    Plain plain;
    plain.setting = 3;
    Skipping skipping;
    skipping.setting = 4;
    IClone* fresh = plain.Clone();
    IClone* copy = skipping.Clone();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(copy, nullptr);
    // This clone is a new object, so the 3 set above is not carried over; the other clone is a
    // copy and keeps its 4.
    EXPECT_EQ(dynamic_cast<Plain*>(fresh)->setting, 0);
    EXPECT_EQ(dynamic_cast<Skipping*>(copy)->setting, 4);
    delete fresh;
    delete copy;
}
