/*
 * Supplies a sink that records the runs it receives and an environment that hands out that sink.
 * Receive copies text, particle kinds and style values out of the run, so a test can look at the
 * records after the run is gone. Public fields set up the behaviour before use, such as the run to
 * refuse or the ambient style, and hold the results afterwards.
 */
#pragma once

#include <string>
#include <vector>

#include "text/richtext/Elements.h"
#include "text/richtext/Interfaces.h"

namespace VyxTextTest
{
using namespace Vyx::RichText::Plexa;

// What a sink saw of one run.
struct SeenRun
{
    std::u16string text;
    bool copy = false;
    uint32_t location = 0;
    std::vector<uint32_t> locationParticles;
    std::vector<uint32_t> changes;
    int32_t depth = 0;
    Color fill = 0;
    // Tells a run without a fill colour from one whose colour is 0.
    bool hasFill = false;
    float capSize = 0;
    // Stays -1 when the run's description has no cap size.
    int32_t capUnit = -1;
    uint32_t transformMask = 0;
};

// Keeps what it receives; can refuse the n-th run.
class RecordingSink : public ISink
{
public:
    int32_t State() const override { return mState; }
    Status BeginDocument() override
    {
        ++begins;
        mState = 1;
        return kOk;
    }
    Status Receive(ITextRun& run) override
    {
        // The index counts kept runs from 0: with refuseAt at 2, two runs are kept and the third
        // is refused. A refused run is not stored, so the count stands still and later runs are
        // refused too.
        if (refuseAt >= 0 && int(runs.size()) == refuseAt)
            return 0x80001234;
        SeenRun seen;
        seen.text.assign(run.Text() ? run.Text() : u"", size_t(run.TextLength()));
        seen.copy = run.CopyText();
        seen.location = run.Location()->Kind();
        for (Particle* p = run.Location()->First(); p; p = p->Next())
            seen.locationParticles.push_back(p->Kind());
        for (Particle* p = run.StyleChange()->FirstChange(); p; p = p->Next())
            seen.changes.push_back(p->Kind());
        seen.depth = run.Structure()->Depth();
        IStyleDescription& d = run.StyleChange()->Description();
        // Find answers a base particle, or null when the kind is absent; the cast relies on the
        // kind asked for matching the class.
        if (auto* f = static_cast<FillColorStyleParticle*>(d.Find(kFillColor)))
        {
            seen.fill = f->Value();
            seen.hasFill = true;
        }
        if (auto* c = static_cast<CapSizeStyleParticle*>(d.Find(kCapSize)))
        {
            seen.capSize = c->Value().Value;
            seen.capUnit = c->Value().Unit;
        }
        seen.transformMask = run.Transform()->InForce().KindMask();
        runs.push_back(seen);
        return kOk;
    }
    Status Abandon(const IAbandonment& a) override
    {
        abandoned = a.Code();
        // The line can only be read from the concrete class; for another kind of abandonment just
        // the code is kept.
        if (auto* e = dynamic_cast<const AbandonmentElement*>(&a))
            abandonedLine.assign(e->mLine, size_t(e->mLineLength));
        mState = 2;
        return kOk;
    }
    Status EndDocument() override
    {
        ++ends;
        mState = 0;
        return kOk;
    }
    IGenerator* Generator() const override { return nullptr; }

    std::vector<SeenRun> runs;
    Status abandoned = 0;
    std::u16string abandonedLine;
    int begins = 0, ends = 0;
    int refuseAt = -1;

private:
    // 0 outside a document, 1 after BeginDocument and 2 after Abandon, until EndDocument sets it
    // back to 0.
    int32_t mState = 0;
};

// Owns only its empty style table. The sink, the ambient style and the resolver are borrowed and
// must outlive it; the last two are null unless a test sets them.
class TestEnvironment : public IEnvironment
{
public:
    explicit TestEnvironment(ISink* sink) : mSink(sink) {}
    IStyleDescription* AmbientStyle() override { return ambient; }
    ITransform* AmbientTransform() override { return nullptr; }
    IStyleTable* StyleDictionary() override { return &mTable; }
    ISink* Sink() override { return mSink; }
    IReferenceResolver* References() override { return resolver; }
    Color CanvasColor() override { return 0xFFFFFFFF; }

    IStyleDescription* ambient = nullptr;
    IReferenceResolver* resolver = nullptr;

private:
    ISink* mSink;
    EmptyStyleTable mTable;
};

} // namespace VyxTextTest
