#pragma once

#include <cstdint>

#include "platform/os/OS.h"
#include "text/richtext/Matrix.h"
#include "text/richtext/Particle.h"
#include "text/richtext/Status.h"

// The interfaces through which rich-text readers and writers meet: a parser
// reads one format and sends text runs to the sink of an environment;
// generators, registered by name in the universe, make the parsers and sinks
// of their format. Strings are (pointer, length) pairs, not owned.

namespace Vyx::RichText::Plexa
{
class IGenerator;
class IParser;
class ISink;

class IStructure
{
public:
    virtual ~IStructure() = default;
    virtual IStructure* Parent() const = 0;
    virtual int32_t Depth() const = 0;
};

// The style particles in force.
class IStyleDescription
{
public:
    virtual ~IStyleDescription() = default;
    virtual Particle* First() const = 0;
    virtual Particle* Find(uint32_t kind) const = 0;
    // A particle of the same kind takes the value (5); else a clone is
    // appended (0).
    virtual Status Merge(const Particle& particle) = 0;
    virtual Status MergeAll(const IStyleDescription& other) = 0;
    // 0, or 4 when there is none.
    virtual Status Remove(uint32_t kind) = 0;
};

// A run's style: the description in force and the particles this run
// changed.
class IStyleChange
{
public:
    virtual ~IStyleChange() = default;
    virtual IStyleDescription& Description() = 0;
    virtual Particle* FirstChange() const = 0;
};

class ITransform
{
public:
    virtual ~ITransform() = default;
    virtual Particle* First() const = 0;
    // The composed matrix and the kinds present in it.
    virtual const Matrix& Composed() = 0;
    virtual uint32_t KindMask() = 0;
};

class ITransformChange
{
public:
    virtual ~ITransformChange() = default;
    virtual ITransform& InForce() = 0;
    virtual Particle* FirstChange() const = 0;
};

class ILocation
{
public:
    virtual ~ILocation() = default;
    virtual uint32_t Kind() const = 0;
    virtual Particle* First() const = 0;
};

class ITextRun
{
public:
    virtual ~ITextRun() = default;
    virtual IStructure* Structure() = 0;
    virtual IStyleChange* StyleChange() = 0;
    virtual ITransformChange* Transform() = 0;
    virtual ILocation* Location() = 0;
    // The run's characters; when CopyText is true they do not live in the
    // markup and the sink must copy what it keeps.
    virtual const wchar* Text() const = 0;
    virtual int32_t TextLength() const = 0;
    virtual bool CopyText() const = 0;
};

class IAbandonment
{
public:
    virtual ~IAbandonment() = default;
    virtual Status Code() const = 0;
    virtual const IParser* Parser() const = 0;
};

class IReferenceResolver
{
public:
    virtual ~IReferenceResolver() = default;
    // Resolves a field of a format into text (valid until the next call);
    // 4 when the field stays unresolved.
    virtual Status Resolve(const wchar* format, int32_t formatLength, const wchar* field, int32_t fieldLength,
                           const wchar*& resolved, int32_t& resolvedLength) = 0;
};

class IStyleTable
{
public:
    virtual ~IStyleTable() = default;
    virtual Status Lookup(const wchar* name, int32_t length, IStyleDescription*& style) = 0;
};

class IEnvironment
{
public:
    virtual ~IEnvironment() = default;
    virtual IStyleDescription* AmbientStyle() = 0;
    virtual ITransform* AmbientTransform() = 0;
    virtual IStyleTable* StyleDictionary() = 0;
    virtual ISink* Sink() = 0;
    virtual IReferenceResolver* References() = 0;
    virtual Color CanvasColor() = 0;
};

class ISink
{
public:
    virtual int32_t State() const = 0;
    virtual void* NullAnswer() { return nullptr; }
    virtual Status BeginDocument() = 0;
    virtual Status Receive(ITextRun& run) = 0;
    virtual Status Abandon(const IAbandonment& abandonment) = 0;
    virtual Status EndDocument() = 0;
    virtual IGenerator* Generator() const = 0;
    virtual ~ISink() = default;
};

class IParser
{
public:
    virtual Status Parse(const wchar* markup, int32_t length, IEnvironment* environment) = 0;
    virtual IGenerator* Generator() const = 0;
    virtual ~IParser() = default;
};

class IGenerator
{
public:
    virtual const wchar* Name() const = 0;
    virtual const wchar* Description() const = 0;
    virtual Status CreateSink(ISink** sink) = 0;
    virtual Status CreateParser(IParser** parser) = 0;
    virtual Status DestroySink(ISink* sink) = 0;
    virtual Status DestroyParser(IParser* parser) = 0;
    virtual bool Query() const { return false; }
    // Called by the universe when it goes away; the generator must then not
    // unregister.
    virtual Status Detach() = 0;
    virtual ~IGenerator() = default;
};

class IUniverse
{
public:
    virtual ~IUniverse() = default;
    virtual Status Register(IGenerator* generator) = 0;
    virtual Status Unregister(IGenerator* generator) = 0;
    virtual int Count() const = 0;
    virtual IGenerator* Find(const wchar* name, int32_t length) const = 0;
    virtual IGenerator* At(int index) const = 0;
};

} // namespace Vyx::RichText::Plexa
