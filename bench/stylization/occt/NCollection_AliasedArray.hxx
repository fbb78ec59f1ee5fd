// A small stand-in for the Open CASCADE 7.6 header that Debian's
// libocct-foundation-dev does not ship (libocct-visualization-dev does): the
// benchmark's include path finds it only when the real one is missing. It
// keeps the real class's data layout (pointer, stride, size, ownership flag),
// since Poly_Triangulation objects are built by the library and the header's
// size of them must agree, and gives the members the Poly node arrays use.
#pragma once

#include <Standard.hxx>
#include <Standard_DefineAlloc.hxx>
#include <Standard_OutOfMemory.hxx>
#include <Standard_TypeDef.hxx>

#include <cstring>
#include <utility>

// Keeps mySize elements of myStride bytes each as raw bytes; the element type appears only where
// an element is read or aliased. myDeletable tells an owned block from a caller's. Contents are
// copied by memcpy with no constructor or destructor run, so the elements must be trivially
// copyable.
template <int MyAlignSize = 16> class NCollection_AliasedArray
{
public:
    DEFINE_STANDARD_ALLOC

    explicit NCollection_AliasedArray(Standard_Integer theStride)
        : myData(nullptr), myStride(theStride), mySize(0), myDeletable(Standard_False)
    {
    }
    // Two Standard_Integer arguments pick this constructor over the alias template, since a
    // non-template wins an equal match. Nothing is written into the new block: the caller fills
    // the elements before reading them.
    NCollection_AliasedArray(Standard_Integer theStride, Standard_Integer theLength)
        : myData(nullptr), myStride(theStride), mySize(theLength), myDeletable(Standard_True)
    {
        if (theLength > 0)
            myData = Allocate(SizeBytes());
    }
    // The copy owns its block even when theOther is an alias, so it may outlive the storage the
    // alias points to.
    NCollection_AliasedArray(const NCollection_AliasedArray& theOther)
        : myData(nullptr), myStride(theOther.myStride), mySize(theOther.mySize), myDeletable(Standard_True)
    {
        if (mySize > 0)
        {
            myData = Allocate(SizeBytes());
            std::memcpy(myData, theOther.myData, SizeBytes());
        }
    }
    NCollection_AliasedArray(NCollection_AliasedArray&& theOther) noexcept
        : myData(theOther.myData), myStride(theOther.myStride), mySize(theOther.mySize),
          myDeletable(theOther.myDeletable)
    {
        // Without this reset both objects would hold the same block and both destructors would
        // free it.
        theOther.myData = nullptr;
        theOther.mySize = 0;
        theOther.myDeletable = Standard_False;
    }
    // An alias of caller-owned storage.
    template <typename Type_t>
    NCollection_AliasedArray(const Type_t& theBegin, Standard_Integer theLength)
        : myData((Standard_Byte*)&theBegin), myStride(Standard_Integer(sizeof(Type_t))), mySize(theLength),
          myDeletable(Standard_False)
    {
    }
    ~NCollection_AliasedArray() { Release(); }

    Standard_Integer Stride() const { return myStride; }
    Standard_Integer Size() const { return mySize; }
    Standard_Integer Length() const { return mySize; }
    Standard_Boolean IsEmpty() const { return mySize == 0; }
    Standard_Integer Lower() const { return 0; }
    // Gives -1 for an empty array, so a loop from Lower() up to Upper() runs zero times.
    Standard_Integer Upper() const { return mySize - 1; }
    Standard_Boolean IsDeletable() const { return myDeletable; }
    // Both factors are widened before the product: stride 24 by 100,000,000 elements is
    // 2,400,000,000 bytes, past a 32-bit signed integer.
    Standard_Size SizeBytes() const { return size_t(myStride) * size_t(mySize); }

    NCollection_AliasedArray& Move(NCollection_AliasedArray& theOther)
    {
        // Moving an array into itself would release the very block it is about to take.
        if (&theOther != this)
        {
            Release();
            myData = theOther.myData;
            myStride = theOther.myStride;
            mySize = theOther.mySize;
            myDeletable = theOther.myDeletable;
            theOther.myData = nullptr;
            theOther.mySize = 0;
            theOther.myDeletable = Standard_False;
        }
        return *this;
    }
    NCollection_AliasedArray& operator=(NCollection_AliasedArray&& theOther) { return Move(theOther); }
    NCollection_AliasedArray& operator=(const NCollection_AliasedArray& theOther)
    {
        if (&theOther != this)
        {
            // The copy comes first, so a failed allocation throws while this array still has its
            // old contents. Move then leaves `copy` with nothing to free.
            NCollection_AliasedArray copy(theOther);
            Move(copy);
        }
        return *this;
    }

    void Resize(Standard_Integer theLength, Standard_Boolean theToCopyData)
    {
        // Allocated before Release, so the old bytes are still there to copy and a throw changes
        // nothing. With stride 12, going from 10 elements to 4 copies 48 bytes; going from 4 to 10
        // also copies 48 and leaves the last 72 unwritten. An alias becomes an owner here, its
        // caller's storage untouched.
        Standard_Byte* data = theLength > 0 ? Allocate(size_t(myStride) * size_t(theLength)) : nullptr;
        if (theToCopyData && data && myData)
            std::memcpy(data, myData, size_t(myStride) * size_t(theLength < mySize ? theLength : mySize));
        Release();
        myData = data;
        mySize = theLength;
        myDeletable = Standard_True;
    }

    template <typename Type_t> const Type_t& Value(Standard_Integer theIndex) const
    {
        // Steps by the stride, not by sizeof(Type_t): with stride 12, index 3 starts at byte 36.
        // The caller keeps the index within Lower() and Upper() and names a type that fits the
        // stored bytes.
        return *reinterpret_cast<const Type_t*>(myData + size_t(myStride) * size_t(theIndex));
    }
    template <typename Type_t> Type_t& ChangeValue(Standard_Integer theIndex)
    {
        return *reinterpret_cast<Type_t*>(myData + size_t(myStride) * size_t(theIndex));
    }

protected:
    static Standard_Byte* Allocate(size_t bytes)
    {
        auto* data = (Standard_Byte*)Standard::AllocateAligned(bytes, MyAlignSize);
        if (!data)
            throw Standard_OutOfMemory("NCollection_AliasedArray, allocation failed");
        return data;
    }
    // Leaves mySize and myStride as they are, so Move and Resize set the size themselves right
    // after calling it.
    void Release()
    {
        if (myDeletable && myData)
            Standard::FreeAligned(myData);
        myData = nullptr;
        myDeletable = Standard_False;
    }

    Standard_Byte* myData;
    Standard_Integer myStride;
    Standard_Integer mySize;
    Standard_Boolean myDeletable;
};
