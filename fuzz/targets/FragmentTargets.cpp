// Script fragments, fragment graphs and shade fragments from their XML text.
// What a reader accepts, its writer must write so that it reads back the same.

#include <string>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/StringBuilder.h"
#include "script/fragments/ScriptFragment.h"

namespace Vyx::Fuzz
{
namespace
{
std::string XmlOf(const Devices::AFragment& f)
{
    Objects::StringBuilderA out;
    f.ToXML(out);
    return std::string(out.Text(), static_cast<size_t>(out.Length()));
}

template <class T> bool ReadAndWriteBack(const char* kind, const uint8_t* data, size_t size)
{
    Objects::StringBuilderA text;
    if (size > 0 && !text.Append(reinterpret_cast<const char*>(data), static_cast<int>(size)))
        return false;
    Objects::AutoPtr<T> read(new T());
    if (!read->FromXML(text))
        return false;
    const std::string written = XmlOf(*read);
    Objects::StringBuilderA again;
    again.Append(written.c_str(), static_cast<int>(written.size()));
    Objects::AutoPtr<T> back(new T());
    if (!back->FromXML(again))
        Fault(std::string(kind) + ": the text written for what was read is refused:\n" + written);
    if (XmlOf(*back) != written)
        Fault(std::string(kind) + ": the text written for what was read reads back differently:\n" + written +
              "\n---\n" + XmlOf(*back));
    return true;
}
} // namespace

bool ReadScriptFragment(const uint8_t* data, size_t size, std::string&)
{
    return ReadAndWriteBack<Graphics::ScriptFragment>("script fragment", data, size);
}

bool ReadFragmentGraph(const uint8_t* data, size_t size, std::string&)
{
    return ReadAndWriteBack<Devices::FragmentGraph>("fragment graph", data, size);
}

bool ReadShadeFragment(const uint8_t* data, size_t size, std::string&)
{
    return ReadAndWriteBack<Devices::ShadeFragment>("shade fragment", data, size);
}
} // namespace Vyx::Fuzz
