#pragma once

#include <cstdint>

#include "platform/objects/strings/KString.h"
#include "text/richtext/Interfaces.h"
#include "text/richtext/Particles.h"

namespace Vyx::RichText::Plexa
{

class StructureElement final : public IStructure
{
public:
    explicit StructureElement(IStructure* parent = nullptr)
        : mParent(parent), mDepth(parent ? parent->Depth() + 1 : 0)
    {
    }
    IStructure* Parent() const override { return mParent; }
    int32_t Depth() const override { return mDepth; }

private:
    IStructure* mParent;
    int32_t mDepth;
};

class StyleDescriptionElement final : public IStyleDescription
{
public:
    Particle* First() const override { return mList.First(); }
    Particle* Find(uint32_t kind) const override { return mList.Find(kind); }
    Status Merge(const Particle& particle) override;
    Status MergeAll(const IStyleDescription& other) override;
    Status Remove(uint32_t kind) override { return mList.Remove(kind) ? kOk : kNothingToRemove; }

private:
    ParticleList mList;
};

class StyleChangeElement final : public IStyleChange
{
public:
    IStyleDescription& Description() override { return mDescription; }
    Particle* FirstChange() const override { return mChanges.First(); }
    // Appends a clone to the changes and merges it into the description.
    Status Add(const Particle& particle);
    // Records a change without merging (a value restored by a closing group).
    Status AddChangeOnly(const Particle& particle);
    void ClearChanges() { mChanges.Clear(); }

private:
    StyleDescriptionElement mDescription;
    ParticleList mChanges;
};

class TransformElement final : public ITransformChange, public ITransform
{
public:
    ITransform& InForce() override { return *this; }
    Particle* FirstChange() const override { return mChanges.First(); }
    Particle* First() const override { return mInForce.First(); }
    const Matrix& Composed() override;
    uint32_t KindMask() override;

    // Adds a clone to both lists.
    Status Append(const TransformParticle& particle);
    // A particle of the same kind in force combines with it, else a clone is
    // appended; the change list gets a clone.
    Status Set(const TransformParticle& particle);
    // The particle of the kind leaves the list in force; the change list gets
    // a clone.
    Status Reset(const TransformParticle& particle);
    void ClearChanges() { mChanges.Clear(); }

private:
    void Rebuild();
    ParticleList mInForce;
    ParticleList mChanges;
    Matrix mMatrix;
    uint32_t mMask = 0;
    bool mUpToDate = true;
};

class LocationElement final : public ILocation
{
public:
    uint32_t Kind() const override { return mKind; }
    Particle* First() const override { return mList.First(); }
    void Kind(uint32_t kind) { mKind = kind; }
    void AddKind(uint32_t bits) { mKind |= bits; }
    bool Add(const Particle& particle) { return mList.AppendClone(particle); }
    void Reset()
    {
        mList.Clear();
        mKind = kPlain;
    }

private:
    uint32_t mKind = kPlain;
    ParticleList mList;
};

class TextRunElement final : public ITextRun
{
public:
    // A run of a nested group starts from its parent's style and transforms.
    explicit TextRunElement(TextRunElement* parent = nullptr);

    IStructure* Structure() override { return &mStructure; }
    IStyleChange* StyleChange() override { return &mStyle; }
    ITransformChange* Transform() override { return &mTransform; }
    ILocation* Location() override { return &mLocation; }
    const wchar* Text() const override { return mText; }
    int32_t TextLength() const override { return mTextLength; }
    bool CopyText() const override { return mCopy; }

    StyleChangeElement& Style() { return mStyle; }
    TransformElement& TransformOf() { return mTransform; }
    LocationElement& LocationOf() { return mLocation; }
    TextRunElement* Parent() const { return mParent; }

    bool HasText() const { return mTextLength > 0; }
    void SetText(const wchar* text, int32_t length, bool copy)
    {
        mText = text;
        mTextLength = length;
        mCopy = copy;
    }
    void ExtendText(const wchar* at)
    {
        if (mTextLength == 0)
        {
            mText = at;
            mCopy = false;
        }
        ++mTextLength;
    }
    // A one-character run of a character that is not in the markup.
    void SetCharacter(wchar c)
    {
        mOwnCharacter = c;
        SetText(&mOwnCharacter, 1, true);
    }
    // Text that is not in the markup, held by the run.
    bool SetOwnText(const wchar* text, int32_t length);
    // After the run was sent: no text, a plain location, no changes.
    void Reset();

private:
    TextRunElement* mParent;
    StructureElement mStructure;
    StyleChangeElement mStyle;
    TransformElement mTransform;
    LocationElement mLocation;
    const wchar* mText = nullptr;
    int32_t mTextLength = 0;
    bool mCopy = false;
    wchar mOwnCharacter = 0;
    Objects::KString mOwnText;
};

class AbandonmentElement final : public IAbandonment
{
public:
    Status Code() const override { return mCode; }
    const IParser* Parser() const override { return mParser; }

    Status mCode = kOk;
    const IParser* mParser = nullptr;
    const wchar* mContext = nullptr;
    int32_t mContextLength = 0;
    const wchar* mLine = nullptr;
    int32_t mLineLength = 0;
    const wchar* mSpan = nullptr;
    int32_t mSpanLength = 0;
};

// Answers every lookup with 0x8000FFFF.
class EmptyStyleTable final : public IStyleTable
{
public:
    Status Lookup(const wchar*, int32_t, IStyleDescription*& style) override
    {
        style = nullptr;
        return kNotSupported;
    }
};

} // namespace Vyx::RichText::Plexa
