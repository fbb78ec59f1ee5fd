/*
 * Makes shade fragments copyable and storable: FromXML hands the text to ReadFragmentXML, ToXML
 * completes what AFragment writes, and Clone copies the parameters with the rest.
 */
#include "platform/devices/fragments/ShadeFragment.h"

#include "platform/devices/fragments/FragmentXMLReader.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ShadeFragment::ShadeFragment(CreationType creation) : AProcFragment(creation) {}

Vyx::Objects::UString* ShadeFragment::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.ShadeFragment");
    return id;
}

void* ShadeFragment::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AProcFragment::GetInterface(id);
}

Vyx::Objects::UString* ShadeFragment::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* ShadeFragment::Clone()
{
    ShadeFragment* copy = new ShadeFragment(*this);
    // A copy that could not take every parameter (out of memory) is given back.
    if (copy && (copy->Inputs().CopyFailed() || copy->Outputs().CopyFailed()))
    {
        copy->Delete();
        return nullptr;
    }
    return copy;
}

void ShadeFragment::ToXML(Vyx::Objects::StringBuilderA& out) const
{
    // The base leaves the fragment element open, so the closing tag has to come after it.
    AFragment::ToXML(out);
    out.Append("</fragment>\r\n");
}

bool ShadeFragment::FromXML(Vyx::Objects::StringBuilderA& text)
{
    // The reader builds strings and parameters that may throw when memory runs out; the catch
    // turns this into a false answer, so no exception reaches the caller.
    try
    {
        // Ports are read, and with no handler given, unknown child elements are ignored.
        return ReadFragmentXML(*this, text, "shade fragment", true, nullptr);
    }
    catch (...)
    {
        Sys::Warning("Out of memory while reading a shade fragment's XML text.");
        return false;
    }
}

} // namespace Vyx::Devices
