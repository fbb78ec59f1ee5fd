#pragma once

#include <cstdint>

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
// The lists that the foundation offers for common element types. They are
// classes (not aliases) so that they can be declared ahead.

class ListOfInts : public _ArrayList<int>
{
public:
    using _ArrayList<int>::_ArrayList;
};

class ListOfUInts : public _ArrayList<unsigned int>
{
public:
    using _ArrayList<unsigned int>::_ArrayList;
};

class ListOfFloats : public _ArrayList<float>
{
public:
    using _ArrayList<float>::_ArrayList;
};

class ListOfVoidPointers : public _ArrayList<void*>
{
public:
    using _ArrayList<void*>::_ArrayList;
};

// Interned names; Contains compares by pointer.
class ListOfPUStrings : public _ArrayList<UString*>
{
public:
    using _ArrayList<UString*>::_ArrayList;
};

// Keywords of fragments: interned names in order.
class KeywordList : public _ArrayList<UString*>
{
public:
    using _ArrayList<UString*>::_ArrayList;
};

// Owned string values.
class ListOfStrings : public _ArrayList<KString>
{
public:
    using _ArrayList<KString>::_ArrayList;
};

class KStringList : public _ArrayList<KString>
{
public:
    using _ArrayList<KString>::_ArrayList;
};

// Pointers to strings that the list does not own.
class ListOfPStrings : public _ArrayList<KString*>
{
public:
    using _ArrayList<KString*>::_ArrayList;
};

// The source of one line segment: its first and second source vertex and
// the source segment.
struct SegmentIndexDesc
{
    uint32_t mFirstVertex = 0;
    uint32_t mSecondVertex = 0;
    uint32_t mSourceSegment = 0;
};

class SegmentIndexDescList : public _ArrayList<SegmentIndexDesc>
{
public:
    using _ArrayList<SegmentIndexDesc>::_ArrayList;
};
} // namespace Vyx::Objects
