#pragma once

#include <map>

#include "serialization/resources/FileResourceSerializer.h"

namespace Vyx
{
namespace Graphics
{
class LineStyleCache;
}
namespace Serialization
{

// Line styles: the style's symbol-definition file goes into the scene's
// "LinePattern" asset (once per file, named by the line-style id, the file's
// name made safe), the record holds "LineStyleID", "Scale" and
// "IsScreenSpace". Loading writes the file into the "LinePattern" folder of
// the process's line-style cache's symbol folder and takes the style from
// that cache, so stored names are resolved only inside it.
class VYX_GRAPHICS_API LineStyleSerializer : public FileResourceSerializer
{
public:
    LineStyleSerializer() : FileResourceSerializer(u"LinePattern") {}
    LineStyleSerializer(const LineStyleSerializer& other) = default;

    void EndPass(SerializationContext& ctx) override;
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    // The base's: the object comes from NewResourceInstance.
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override
    {
        return Serializer::DeSerialize(container, ctx);
    }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    // The style of the stored file and settings from the process's cache;
    // null (reported) when the file is not in the package or cannot be
    // written out.
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new LineStyleSerializer(); }

    // The symbol-definition name of a style name (the part before "ScaleX")
    // and its stored id.
    static WideString FileName(const WideString& styleName);
    static WideString StyleID(const WideString& fileName);
    // The process's line-style cache (the class factory's "LineStyleCache"
    // prototype); null before the library is started.
    static Graphics::LineStyleCache* ProcessCache();

private:
    // The file stored under each id in this pass: two files whose names
    // make one id are refused, not mixed up.
    std::map<WideString, WideString> mStored;
};

} // namespace Serialization
} // namespace Vyx
