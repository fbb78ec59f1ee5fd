#pragma once

#include "foundation/Export.h"
#include "platform/data/Container.h"
#include "platform/data/DataStore.h"
#include "platform/data/SchemaLocator.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Serialization
{
namespace Data = quorvan::platform;
using Data::core::memory::SharedPtr;
using IContainer = Data::data::structure::IContainer;
using IPrimitive = Data::data::metadata::IPrimitive;
using ITable = Data::data::metadata::ITable;
using ISchema = Data::data::metadata::ISchema;
using IDataStore = Data::core::storage::datastore::IDataStore;
using WideString = std::u16string;

// The result of every serializer operation.
enum ESerializerState : int
{
    eSerializerSuccess = 0,
    // The file helpers: a file could not be opened.
    eSerializerFileNotOpened = 1,
    // Already written or loaded through this data driver.
    eSerializerAlreadyDone = 2,
    eSerializerFailure = 4,
};

enum ESerializerOperation : int
{
    eSerializerLoad = 0,
    eSerializerSave = 1,
};

enum EDataStoreState : int
{
    eDataStoreCreated = 0,
    eDataStorePresent = 1,
    eDataStoreNotRequested = 2,
};

class IDataDriver;
class Serializer;
class SerializationContext;
} // namespace Serialization
} // namespace Vyx
