/*
 * Keeps a text column's layout elements in step with the lines placed in it. The element list is
 * made on first need by EnsureElements, which the copy constructor, GetLayoutElement and
 * SetLayoutElement call before they touch it. AttachLine links a line to the column, counts it and
 * stores its element through SetLayoutElement at the index the new count gives.
 */
#include "text/model/TextColumn.h"

#include <new>

#include "platform/objects/model/ObjModel.h"
#include "text/model/TextLine.h"

namespace Vyx::Text
{

TextColumn::TextColumn(const TextColumn& other)
    : ATextBlock(), mInlineExtentFixed(other.mInlineExtentFixed),
      mProgressionExtentFixed(other.mProgressionExtentFixed), mFollowsTextDefault(other.mFollowsTextDefault),
      mFirstLine(other.mFirstLine),
      mLineCount(other.mLineCount), mContentBox(other.mContentBox)
{
    // The base part is default-constructed, so the style has to be brought over here.
    if (other.mStyle)
        mStyle = other.mStyle->clone();
    if (other.mElements)
    {
        if (!EnsureElements())
        {
            Objects::ObjModel::Error(u"Error in TextColumn::TextColumn: out of memory.");
            return;
        }
        for (int i = 0; i < other.mElements->Count(); ++i)
        {
            LayoutElement* copy = other.mElements->Get(i)->clone();
            if (!copy || !mElements->Add(copy))
            {
                // The list did not take the copy, so it is still owned here; when clone itself
                // failed, deleting null does nothing. Elements copied so far stay.
                delete copy;
                Objects::ObjModel::Error(u"Error in TextColumn::TextColumn: out of memory.");
                return;
            }
        }
    }
}

TextColumn::~TextColumn() = default;

ATextBlock* TextColumn::clone() const
{
    return new (std::nothrow) TextColumn(*this);
}

void TextColumn::Reset()
{
    mFirstLine = -1;
    mLineCount = 0;
    mContentBox.Clear();
}

bool TextColumn::EnsureElements()
{
    if (!mElements)
        mElements = new (std::nothrow) _AutoPtrArrayList<LayoutElement>();
    return !mElements.IsNull();
}

LayoutElement* TextColumn::GetLayoutElement(int index)
{
    if (index < 0)
        return nullptr;
    if (!EnsureElements())
    {
        Objects::ObjModel::Error(u"Error in TextColumn::GetLayoutElement: out of memory.");
        return nullptr;
    }
    // Grows until the index itself exists: with 1 element and index 3, three are appended and the
    // last one is returned.
    while (mElements->Count() <= index)
    {
        LayoutElement* e = new (std::nothrow) LayoutElement();
        if (!e || !mElements->Add(e))
        {
            delete e;
            Objects::ObjModel::Error(u"Error in TextColumn::GetLayoutElement: out of memory.");
            return nullptr;
        }
    }
    return mElements->Get(index);
}

Vyx_Text_Status TextColumn::SetLayoutElement(int index, Objects::AutoPtr<LayoutElement> element)
{
    if (index < 0)
        return kTextFailure;
    if (!EnsureElements())
    {
        Objects::ObjModel::Error(u"Error in TextColumn::SetLayoutElement: out of memory.");
        return kTextOutOfMemory;
    }
    if (index < mElements->Count())
    {
        mElements->Set(index, element);
        return kTextSuccess;
    }
    // Pads only up to the index, because the Add below supplies the slot itself: with 1 element
    // and index 3, two are appended and `element` becomes the fourth.
    while (mElements->Count() < index)
    {
        LayoutElement* e = new (std::nothrow) LayoutElement();
        if (!e || !mElements->Add(e))
        {
            delete e;
            Objects::ObjModel::Error(u"Error in TextColumn::SetLayoutElement: out of memory.");
            return kTextOutOfMemory;
        }
    }
    if (!mElements->Add(element))
    {
        Objects::ObjModel::Error(u"Error in TextColumn::SetLayoutElement: out of memory.");
        return kTextOutOfMemory;
    }
    return kTextSuccess;
}

Vyx_Text_Status TextColumn::AttachLine(TextLine* line, int32_t lineIndex, Objects::AutoPtr<LayoutElement> element)
{
    if (!line)
        return kTextFailure;
    line->ParentBlock(this);
    // The first line attached sets the start; later ones only raise the count.
    if (mFirstLine < 0)
        mFirstLine = lineIndex;
    ++mLineCount;
    // Reset keeps the old elements, so the first line attached after it goes to index 0 and
    // replaces the element there instead of appending.
    return SetLayoutElement(mLineCount - 1, element);
}

} // namespace Vyx::Text
