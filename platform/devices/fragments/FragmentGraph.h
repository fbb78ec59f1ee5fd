#pragma once

#include <atomic>
#include <vector>

#include "platform/devices/fragments/Fragment.h"

namespace Vyx::Devices
{

// An ordered graph of fragments, each held by one reference (entries may be null).
class VYX_DEVICES_API FragmentGraph : public AFragment
{
public:
    FragmentGraph();
    FragmentGraph(const FragmentGraph& other);
    FragmentGraph& operator=(const FragmentGraph&) = delete;
    ~FragmentGraph() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::IClone* Clone() override;

    int FragmentCount() const { return static_cast<int>(mFragments.size()); }
    AFragment* Fragment(int index) const;
    // Appends a fragment (null allowed); false when out of memory.
    bool AddFragment(AFragment* fragment);

    // Takes in the fragments behind an output: the output's fragment and,
    // through the connections of their inputs, every fragment that feeds it,
    // each once and after the fragments it reads from. The output joins the
    // graph's outputs and the unconnected inputs of the fragments taken in
    // join its inputs (the graph's inputs and outputs are the fragments'
    // own parameters). False for a null output or when out of memory.
    //
    // A fragment that lies inside another graph is taken in as that graph
    // (the outermost one that is not this graph), so graphs nest: the inner
    // graph is one fragment of this one, and its inputs join this graph's.
    // Each not-sharable input of a pass named N that is taken in is renamed
    // "N_<input>" (its internal name keeps the input's own name, by which
    // the pass still finds it), once.
    bool AddGraph(OutParameter* output, bool);
    // The output first given to AddGraph (or first read as the graph's
    // output) and its fragment; null before.
    OutParameter* ResultOutput() const { return mResultOutput; }
    AFragment* ResultFragment() const;

    // Connects an input to an output of another fragment.
    static bool Connect(OutParameter* output, InParameter* input);
    // Runs every fragment of the graph in order with the context (Run, then
    // PostRun), each connected input first taking the value of its output;
    // true when every run succeeded.
    bool Interpret(void* context);
    // A graph inside another graph runs as its fragments do: Interpret.
    bool Run(void* context) override;
    // Runs, in graph order, only the fragments the output depends on (its
    // fragment and every fragment that feeds it through connections), each
    // connected input first taking the value of its output. Stops at the
    // first run that fails: false then, and for an output of no fragment of
    // the graph.
    bool Interpret(AParameter* output, void* context);
    // Brings an input up to date by running the fragment whose output feeds
    // it: always when forced, else only while that output holds no value.
    // False when the input has no connection or the run fails.
    static bool EvaluateParameter(InParameter* input, void* context, bool force);

    // The graph's stored form: the fragment element every fragment writes,
    // then a "graph" section naming each fragment by its internal name (the
    // class-factory name it is made again from), the connections between
    // them, the values their inputs hold and which of their inputs and
    // outputs are the graph's.
    void ToXML(Vyx::Objects::StringBuilderA& out) const override;
    // Appends the fragments the text names, made through the class factory,
    // connected, valued and exposed as stored. False, with nothing added,
    // when the text does not read, names a fragment the factory does not
    // hold or a port its fragment lacks.
    bool FromXML(Vyx::Objects::StringBuilderA& text) override;

    // Initializes every fragment once; later calls answer true until a
    // fragment is added. False when a fragment fails (the graph stays
    // uninitialized).
    bool Initialize() override;
    bool IsInitialized() const override { return mInitialized.load(); }

private:
    int IndexOf(const AFragment* fragment) const;
    bool ReadGraph(Vyx::Objects::StringBuilderA& text);
    bool TakeIn(AFragment* fragment, std::vector<AFragment*>& visiting);
    // The fragment of this graph's level that holds `fragment`: itself, or
    // the outermost graph other than this one that it lies in.
    AFragment* AtThisLevel(AFragment* fragment) const;
    // A copy's connections and graph parameters, moved from the fragments of
    // `other` to this graph's copies of them.
    // False when out of memory.
    bool MapParameters(const FragmentGraph& other);

    std::vector<AFragment*> mFragments;
    bool mCopyIncomplete = false; // a copy that could not be wired whole
    OutParameter* mResultOutput = nullptr;
    std::atomic<bool> mInitialized{false};

    void RecordResult(AParameter* output);
};

} // namespace Vyx::Devices
