// Throughput of the engine core's hot paths: sorted-map lookups and string-atom interning.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Core/Containers/Map.h"
#include "Core/String/StringAtom.h"

using namespace Oryol;

static void BM_MapLookupInt(benchmark::State& state) {
    const int n = int(state.range(0));
    Map<int, int> map;
    // The keys are the multiples of 7 from 0 to (n - 1) * 7, added in ascending order. For n = 16
    // that is 0 to 105, and the timed loop wraps its key at 112, so every lookup finds an entry.
    for (int i = 0; i < n; i++) map.Add(i * 7, i);
    int key = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        sum += map[key];
        key += 7;
        if (key >= n * 7) key = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapLookupInt)->Arg(16)->Arg(1024)->Arg(65536);

static void BM_MapLookupAtom(benchmark::State& state) {
    const int n = int(state.range(0));
    Map<StringAtom, int> map;
    // The atoms are made before timing starts, so the timed loop looks up finished atoms and
    // interns no text.
    std::vector<StringAtom> keys;
    for (int i = 0; i < n; i++) {
        keys.emplace_back(("uniform" + std::to_string(i)).c_str());
        map.Add(keys.back(), i);
    }
    size_t k = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        // The sum adds up indices, not the stored values. It only gives the results a use, so the
        // compiler can't drop the lookups.
        sum += map.FindIndex(keys[k]);
        if (++k == keys.size()) k = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapLookupAtom)->Arg(16)->Arg(1024);

// interning texts that are already in the table (the common case: names looked up again)
static void BM_AtomInternExisting(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int i = 0; i < 4096; i++) texts.push_back("resource/name/" + std::to_string(i));
    for (const auto& t : texts) StringAtom warm(t.c_str());
    size_t k = 0;
    for (auto _ : state) {
        StringAtom a(texts[k].c_str());
        benchmark::DoNotOptimize(a.GetHeader());
        if (++k == texts.size()) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomInternExisting);

// interning new texts (each iteration stores a new entry)
static void BM_AtomInternNew(benchmark::State& state) {
    char text[64];
    // Static, so the numbering goes on when the library calls this function again with another
    // iteration count. A local counter would start over at "fresh/0" and time texts that were
    // interned before.
    static int64_t counter = 0;
    for (auto _ : state) {
        // Formatting the text is inside the timed loop, so its cost is part of the result.
        std::snprintf(text, sizeof(text), "fresh/%lld", (long long)counter++);
        StringAtom a(text);
        benchmark::DoNotOptimize(a.GetHeader());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomInternNew);

BENCHMARK_MAIN();
