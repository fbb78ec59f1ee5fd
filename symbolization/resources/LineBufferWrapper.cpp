/*
 * Binds one polyline buffer to the parts it is drawn with and hands the set out under two
 * interface ids. WithLines builds a further wrapper from other lines and another matrix, keeping
 * the stroke, effect and item. The buffer has one owner at a time, while the other parts are
 * reference-counted and shared between wrappers.
 */
#include "symbolization/resources/LineBufferWrapper.h"

#include <new>

#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics
{
LineBufferWrapper::LineBufferWrapper(Symbols::LineBuffer* buffer, LineStroke* stroke, Devices::EffectInstance* effect,
                                     Objects::SharedMatrix* matrix, Devices::RenderItem* item)
    : mId(static_cast<unsigned>(NetObjectCount())), mBuffer(buffer), mStroke(stroke), mEffect(effect),
      mMatrix(matrix), mItem(item)
{
}

LineBufferWrapper::LineBufferWrapper(const LineBufferWrapper& other)
    : Objects::ARefCounted(), Objects::NetObjectCountImpl<LineBufferWrapper>(other),
      mId(static_cast<unsigned>(NetObjectCount())),
      mBuffer(other.mBuffer ? new Symbols::LineBuffer(*other.mBuffer) : nullptr), mStroke(other.mStroke),
      mEffect(other.mEffect), mMatrix(other.mMatrix), mItem(other.mItem), mExtraDots(other.mExtraDots)
{
}

LineBufferWrapper& LineBufferWrapper::operator=(const LineBufferWrapper& other)
{
    if (this == &other)
        return *this;
    // The copy is made before reset frees the old buffer. mId is left alone, so the target keeps
    // its own.
    mBuffer.reset(other.mBuffer ? new Symbols::LineBuffer(*other.mBuffer) : nullptr);
    mStroke = other.mStroke;
    mEffect = other.mEffect;
    mMatrix = other.mMatrix;
    mItem = other.mItem;
    mExtraDots = other.mExtraDots;
    return *this;
}

LineBufferWrapper::~LineBufferWrapper() = default;

Objects::UString* LineBufferWrapper::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.LineBufferWrapper");
    return id;
}

void* LineBufferWrapper::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    // The cast matters: as a further base, ISymbolLines can lie at another address than the
    // object, and a void pointer cannot be adjusted afterwards.
    if (id == ISymbolLines::InterfaceID())
        return static_cast<ISymbolLines*>(this);
    return ARefCounted::GetInterface(id);
}

Objects::UString* LineBufferWrapper::ClassName()
{
    return InterfaceID();
}

Objects::ARefCounted* LineBufferWrapper::WithLines(Symbols::LineBuffer* lines, Objects::SharedMatrix* matrix) const
{
    auto* made = new (std::nothrow) LineBufferWrapper(lines, mStroke.Get(), mEffect.Get(), matrix, mItem.Get());
    // When nothrow new gives null the constructor has not run and nobody owns the lines, so they
    // are deleted here.
    if (!made)
        delete lines;
    return made;
}

void LineBufferWrapper::SetLineBuffer(Symbols::LineBuffer* buffer)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the buffer and leave the
    // member dangling.
    if (buffer == mBuffer.get())
        return;
    mBuffer.reset(buffer);
}
} // namespace Vyx::Graphics
