/*
 * Copies a paragraph's style and answers interface queries for it. Copy construction, assignment
 * and clone all end in CopyFrom; its callers differ only in the message it reports when the tab
 * stops cannot grow. Interface lookup goes by one interned name.
 */
#include "text/model/ParagraphStyle.h"

#include <new>

#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Text
{

ParagraphStyle::ParagraphStyle(const ParagraphStyle& other) : Objects::IBaseInterface()
{
    CopyFrom(other, u"Error in ParagraphStyle::ParagraphStyle: out of memory.");
}

ParagraphStyle& ParagraphStyle::operator=(const ParagraphStyle& other)
{
    if (&other != this)
        CopyFrom(other, u"Error in ParagraphStyle::operator =: out of memory.");
    return *this;
}

bool ParagraphStyle::CopyFrom(const ParagraphStyle& other, const char16_t* message)
{
    Alignment = other.Alignment;
    LeftIndent = other.LeftIndent;
    RightIndent = other.RightIndent;
    FirstLineIndent = other.FirstLineIndent;
    LineSpacingFactor = other.LineSpacingFactor;
    SpaceBefore = other.SpaceBefore;
    SpaceAfter = other.SpaceAfter;
    // Clearing first makes the copy replace the old stops instead of appending to them. It would
    // also empty the source if both were the same object, which is why operator= compares
    // addresses before calling.
    Tabstops.Clear();
    for (int i = 0; i < other.Tabstops.Count(); ++i)
        if (!Tabstops.Add(other.Tabstops[i]))
        {
            Objects::ObjModel::Error(message);
            return false;
        }
    LineSpacingStyle = other.LineSpacingStyle;
    return true;
}

ParagraphStyle* ParagraphStyle::clone() const
{
    return new (std::nothrow) ParagraphStyle(*this);
}

Objects::UString* ParagraphStyle::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ParagraphStyle");
    return id;
}

Objects::UString* ParagraphStyle::ClassName()
{
    return InterfaceID();
}

void* ParagraphStyle::GetInterface(Objects::UString* id)
{
    // Identifiers are compared by address, so a caller must pass the interned name and not an
    // equal string; other ids go to the base.
    if (id && id == InterfaceID())
        return this;
    return Objects::IBaseInterface::GetInterface(id);
}

} // namespace Vyx::Text
