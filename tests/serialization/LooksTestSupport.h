#pragma once

#include <initializer_list>
#include <string>

#include "platform/data/Package.h"
#include "platform/storage/MemoryStorage.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "tests/serialization/SerializationTestSupport.h"

namespace SerializationTests
{
using namespace Vyx::Serialization;

// Saves objects through one package driver into an in-memory package, lets
// a test change the stored parts, and loads the objects back through a new
// driver, the way a host's second session would.
class PackageFixture : public PersistenceFixture
{
protected:
    void TearDown() override
    {
        streamLoad = nullptr;
        host = nullptr;
        load = nullptr;
        package = nullptr;
        PersistenceFixture::TearDown();
    }

    // Each object is written by the serializer of its class; false when one
    // is refused.
    bool Save(std::initializer_list<Objects::IBaseInterface*> objects)
    {
        package = new DataPackage(u"", ePackageCreate);
        manager = std::make_unique<PersistentObjectManager>(device.Get());
        AutoPtr<DataDriver> save(new DataDriver(eSerializerSave, package.Get(), manager.get(),
                                                manager->DrawContext(), nullptr, u"DefaultScene"));
        bool ok = true;
        for (Objects::IBaseInterface* object : objects)
        {
            Serializer* s = save->GetSerializerCache()->GetSerializer(object->ClassName());
            ok = ok && s && s->Serialize(object, save->GetSerializationContext()) != eSerializerFailure;
        }
        return save->Commit() && ok;
    }

    // Replaces the first occurrence of a text in a stored part.
    void EditPart(const std::u16string& part, const std::string& from, const std::string& to)
    {
        auto scene = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        auto p = scene ? scene->findPart(part) : nullptr;
        ASSERT_TRUE(p) << OS::Utf16ToUtf8(part);
        std::vector<uint8_t>& bytes = *p->bytes();
        std::string s(bytes.begin(), bytes.end());
        const size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
        bytes.assign(s.begin(), s.end());
    }

    // Loads the index-th top-level object of the store of `className`'s
    // serializer; the result and the loaded object are kept.
    Objects::IBaseInterface* Load(Objects::UString* className, size_t index = 0)
    {
        load = new DataDriver(eSerializerLoad, package.Get(), manager.get(), manager->DrawContext(), nullptr,
                              u"DefaultScene");
        Serializer* s = load->GetSerializerCache()->GetSerializer(className);
        SerializationContext& ctx = load->GetSerializationContext();
        SharedPtr<IContainer> top = ctx.mTopContainer;
        SharedPtr<IContainer> record = top && index < top->childCount() ? top->child(index) : nullptr;
        result = s && record ? s->DeSerialize(record, ctx) : eSerializerFailure;
        return result == eSerializerFailure ? nullptr : ctx.mObject;
    }

    // The host-stream forms: the objects written bare on the stream "world"
    // of an in-memory host storage, and the first of them read back.
    bool SaveToStream(std::initializer_list<Objects::IBaseInterface*> objects)
    {
        host = std::make_unique<Qs::MemoryStorage>();
        manager = std::make_unique<PersistentObjectManager>(device.Get());
        AutoPtr<QuilletDataDriver> save(new QuilletDataDriver(eSerializerSave, host.get(), manager.get(),
                                                              manager->DrawContext(), nullptr, u"DefaultScene"));
        bool ok = true;
        for (Objects::IBaseInterface* object : objects)
        {
            Serializer* s = save->GetSerializerCache()->GetSerializer(object->ClassName());
            ok = ok && s && s->Serialize(object, save->GetSerializationContext()) != eSerializerFailure;
        }
        return save->Commit() && ok;
    }
    Objects::IBaseInterface* LoadFromStream()
    {
        streamLoad = new QuilletDataDriver(eSerializerLoad, host.get(), manager.get(), manager->DrawContext(),
                                           nullptr, u"DefaultScene");
        SerializationContext& ctx = streamLoad->GetSerializationContext();
        ctx.mReadStream = streamLoad->GetReadStream(Objects::Intern(u"world"));
        WideString className;
        result = eSerializerFailure;
        if (GeneralSerializer::ReadInterfaceID(nullptr, className, ctx) == eSerializerSuccess)
            if (Serializer* s = streamLoad->GetSerializerCache()->GetSerializer(Objects::Intern(className)))
            {
                SharedPtr<IContainer> none;
                result = s->DeSerialize(none, ctx);
            }
        return result == eSerializerFailure ? nullptr : ctx.mObject;
    }
    // The bytes of the stream "world" after SaveToStream.
    std::vector<uint8_t>* StreamBytes()
    {
        auto* scene = host ? host->Child(u"Vyx")->Child(u"DefaultScene") : nullptr;
        return scene ? scene->StreamBytes(u"world").get() : nullptr;
    }

    template <class T> static T* As(Objects::IBaseInterface* object)
    {
        return object ? static_cast<T*>(object->GetInterface(T::InterfaceID())) : nullptr;
    }

    AutoPtr<DataPackage> package;
    std::unique_ptr<PersistentObjectManager> manager;
    AutoPtr<DataDriver> load;
    std::unique_ptr<Qs::MemoryStorage> host;
    AutoPtr<QuilletDataDriver> streamLoad;
    ESerializerState result = eSerializerFailure;
};

} // namespace SerializationTests
