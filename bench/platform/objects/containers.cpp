// The list and hash templates against std::vector and std::unordered_map on
// the same work: appending, refilling, indexed iteration, inserting, lookups
// and iteration over all entries. Each workload runs as a pair,
// "<workload>/std" (the baseline) and "<workload>/vyx"; after the run the
// ratio vyx time / std time of every pair is printed (below 1 is faster),
// with a line per pair saying both sides held or found the same values.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/SameWork.h"
#include "platform/objects/containers/HashTable.h"
#include "platform/objects/containers/ListBase.h"

using Vyx::Objects::_ArrayList;
using Vyx::Objects::_HashMap;

namespace
{

// Keys spread like object addresses and ids: a fixed pseudo-random sequence.
std::vector<int> MakeKeys(int n)
{
    std::vector<int> keys(static_cast<size_t>(n));
    uint32_t x = 12345;
    for (int i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        keys[size_t(i)] = int(x >> 1);
    }
    return keys;
}

// What each side of a pair answered after its last iteration (a count or a
// sum of the values it held or found): both sides of a pair must agree.
enum ESide
{
    eStd = 0,
    eVyx = 1,
};

struct PairResult
{
    long long value[2] = {0, 0};
    bool recorded[2] = {false, false};
};

std::map<std::string, PairResult>& Results()
{
    static std::map<std::string, PairResult> results;
    return results;
}

void Record(const std::string& workload, ESide side, long long value)
{
    PairResult& r = Results()[workload];
    r.value[side] = value;
    r.recorded[side] = true;
}

long long Sum(const std::vector<int>& v)
{
    long long sum = 0;
    for (int x : v)
        sum += x;
    return sum * 1000003LL + (long long)v.size();
}

long long Sum(const _ArrayList<int>& l)
{
    long long sum = 0;
    for (int i = 0; i < l.Count(); ++i)
        sum += l[i];
    return sum * 1000003LL + l.Count();
}

// ---- lists ----

void AppendStd(benchmark::State& state, const std::string& workload)
{
    const int n = int(state.range(0));
    std::vector<int> v;
    for (auto _ : state)
    {
        v = std::vector<int>();
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    Record(workload, eStd, Sum(v));
    state.SetItemsProcessed(state.iterations() * n);
}

void AppendVyx(benchmark::State& state, const std::string& workload)
{
    const int n = int(state.range(0));
    _ArrayList<int> l;
    for (auto _ : state)
    {
        l = _ArrayList<int>();
        for (int i = 0; i < n; ++i)
            l.Add(i);
        benchmark::DoNotOptimize(l.Data());
    }
    Record(workload, eVyx, Sum(l));
    state.SetItemsProcessed(state.iterations() * n);
}

void RefillStd(benchmark::State& state, const std::string& workload)
{
    const int n = int(state.range(0));
    std::vector<int> v;
    for (auto _ : state)
    {
        v.clear();
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    Record(workload, eStd, Sum(v));
    state.SetItemsProcessed(state.iterations() * n);
}

void RefillVyx(benchmark::State& state, const std::string& workload)
{
    const int n = int(state.range(0));
    _ArrayList<int> l;
    for (auto _ : state)
    {
        l.Clear();
        for (int i = 0; i < n; ++i)
            l.Add(i);
        benchmark::DoNotOptimize(l.Data());
    }
    Record(workload, eVyx, Sum(l));
    state.SetItemsProcessed(state.iterations() * n);
}

void IterateStd(benchmark::State& state, const std::string& workload)
{
    const int n = int(state.range(0));
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    long long last = 0;
    for (auto _ : state)
    {
        long long sum = 0;
        for (int i = 0; i < int(v.size()); ++i)
            sum += v[size_t(i)];
        benchmark::DoNotOptimize(sum);
        last = sum;
    }
    Record(workload, eStd, last);
    state.SetItemsProcessed(state.iterations() * n);
}

void IterateVyx(benchmark::State& state, const std::string& workload)
{
    const int n = int(state.range(0));
    _ArrayList<int> l;
    for (int i = 0; i < n; ++i)
        l.Add(i);
    long long last = 0;
    for (auto _ : state)
    {
        long long sum = 0;
        for (int i = 0; i < l.Count(); ++i)
            sum += l[i];
        benchmark::DoNotOptimize(sum);
        last = sum;
    }
    Record(workload, eVyx, last);
    state.SetItemsProcessed(state.iterations() * n);
}

// ---- hash maps ----
// range(0) is the entry count; range(1) the bucket count of the map (41 is
// the default; callers that hold many entries size their tables).

void InsertStd(benchmark::State& state, const std::string& workload)
{
    const auto keys = MakeKeys(int(state.range(0)));
    long long count = 0;
    for (auto _ : state)
    {
        std::unordered_map<int, int> m;
        for (int k : keys)
            m.emplace(k, k);
        benchmark::DoNotOptimize(m.size());
        count = (long long)m.size();
    }
    Record(workload, eStd, count);
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void InsertVyx(benchmark::State& state, const std::string& workload)
{
    const auto keys = MakeKeys(int(state.range(0)));
    const int buckets = int(state.range(1));
    long long count = 0;
    for (auto _ : state)
    {
        _HashMap<int, int> m(buckets);
        for (int k : keys)
            m.Add(k, k);
        benchmark::DoNotOptimize(m.Count());
        count = m.Count();
    }
    Record(workload, eVyx, count);
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void LookupStd(benchmark::State& state, const std::string& workload)
{
    const auto keys = MakeKeys(int(state.range(0)));
    std::unordered_map<int, int> m;
    for (int k : keys)
        m.emplace(k, k);
    long long last = 0;
    for (auto _ : state)
    {
        long long sum = 0;
        for (int k : keys)
            sum += m.find(k)->second;
        benchmark::DoNotOptimize(sum);
        last = sum;
    }
    Record(workload, eStd, last);
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void LookupVyx(benchmark::State& state, const std::string& workload)
{
    const auto keys = MakeKeys(int(state.range(0)));
    _HashMap<int, int> m(int(state.range(1)));
    for (int k : keys)
        m.Add(k, k);
    long long last = 0;
    for (auto _ : state)
    {
        long long sum = 0;
        for (int k : keys)
            sum += *m.Find(k);
        benchmark::DoNotOptimize(sum);
        last = sum;
    }
    Record(workload, eVyx, last);
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void WalkStd(benchmark::State& state, const std::string& workload)
{
    const auto keys = MakeKeys(int(state.range(0)));
    std::unordered_map<int, int> m;
    for (int k : keys)
        m.emplace(k, k);
    long long last = 0;
    for (auto _ : state)
    {
        long long sum = 0;
        for (const auto& kv : m)
            sum += kv.second;
        benchmark::DoNotOptimize(sum);
        last = sum;
    }
    Record(workload, eStd, last);
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void WalkVyx(benchmark::State& state, const std::string& workload)
{
    const auto keys = MakeKeys(int(state.range(0)));
    _HashMap<int, int> m(int(state.range(1)));
    for (int k : keys)
        m.Add(k, k);
    long long last = 0;
    for (auto _ : state)
    {
        long long sum = 0;
        auto it = m.GetIterator();
        while (it.MoveNext())
            sum += it.Current().mValue;
        benchmark::DoNotOptimize(sum);
        last = sum;
    }
    Record(workload, eVyx, last);
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

// Pairs are registered under one workload name with a /std or /vyx suffix.
void RegisterPairs()
{
    // 65536 lies just past a growth point of the list (capacities 2, 6, 14,
    // ..., 65534, 131070), so the list copies about twice what the vector
    // copies; 50000 lies between growth points of both.
    for (int n : {64, 4096, 50000, 65536})
    {
        const std::string size = "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("Append" + size + "/std").c_str(), AppendStd, "Append" + size)->Arg(n);
        benchmark::RegisterBenchmark(("Append" + size + "/vyx").c_str(), AppendVyx, "Append" + size)->Arg(n);
        benchmark::RegisterBenchmark(("Refill" + size + "/std").c_str(), RefillStd, "Refill" + size)->Arg(n);
        benchmark::RegisterBenchmark(("Refill" + size + "/vyx").c_str(), RefillVyx, "Refill" + size)->Arg(n);
        benchmark::RegisterBenchmark(("Iterate" + size + "/std").c_str(), IterateStd, "Iterate" + size)->Arg(n);
        benchmark::RegisterBenchmark(("Iterate" + size + "/vyx").c_str(), IterateVyx, "Iterate" + size)->Arg(n);
    }
    // Hash maps: the default 41 buckets with few entries (how most maps of
    // the library are used), and a table sized to its entries.
    struct HashCase
    {
        int entries, buckets;
    };
    for (HashCase c : {HashCase{32, 41}, HashCase{256, 41}, HashCase{4096, 41}, HashCase{4096, 4099},
                       HashCase{65536, 65537}})
    {
        const std::string name = "/" + std::to_string(c.entries) + "x" + std::to_string(c.buckets);
        benchmark::RegisterBenchmark(("Insert" + name + "/std").c_str(), InsertStd, "Insert" + name)
            ->Args({c.entries, c.buckets});
        benchmark::RegisterBenchmark(("Insert" + name + "/vyx").c_str(), InsertVyx, "Insert" + name)
            ->Args({c.entries, c.buckets});
        benchmark::RegisterBenchmark(("Lookup" + name + "/std").c_str(), LookupStd, "Lookup" + name)
            ->Args({c.entries, c.buckets});
        benchmark::RegisterBenchmark(("Lookup" + name + "/vyx").c_str(), LookupVyx, "Lookup" + name)
            ->Args({c.entries, c.buckets});
        benchmark::RegisterBenchmark(("Walk" + name + "/std").c_str(), WalkStd, "Walk" + name)->Args({c.entries, c.buckets});
        benchmark::RegisterBenchmark(("Walk" + name + "/vyx").c_str(), WalkVyx, "Walk" + name)->Args({c.entries, c.buckets});
    }
}

// Console output as usual, plus the ratio of every pair at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the median of each benchmark is used.
        bool hasMedian = false;
        for (const Run& r : runs)
            hasMedian = hasMedian || (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median");
        for (const Run& r : runs)
        {
            if (hasMedian ? (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                          : (r.run_type != Run::RT_Iteration || r.iterations == 0))
                continue;
            const std::string name = r.run_name.function_name;
            const size_t std = name.rfind("/std");
            const size_t vyx = name.rfind("/vyx");
            if (std != std::string::npos)
                mTimes[name.substr(0, std)].first = r.GetAdjustedRealTime();
            else if (vyx != std::string::npos)
                mTimes[name.substr(0, vyx)].second = r.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %14s %14s %8s\n", "workload", "std", "vyx", "vyx/std");
        for (const auto& [name, t] : mTimes)
            if (t.first > 0 && t.second > 0)
                std::printf("%-28s %14.1f %14.1f %8.2f\n", name.c_str(), t.first, t.second,
                            t.second / t.first);
    }

private:
    std::map<std::string, std::pair<double, double>> mTimes;
};

} // namespace

int main(int argc, char** argv)
{
    RegisterPairs();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [workload, r] : Results())
    {
        if (!r.recorded[eStd] || !r.recorded[eVyx])
            continue; // one side filtered out of this run
        BenchSupport::SameWork::Check(workload.c_str(), r.value[eStd] == r.value[eVyx], "std %lld, vyx %lld",
                                      r.value[eStd], r.value[eVyx]);
    }
    return BenchSupport::SameWork::Report();
}
