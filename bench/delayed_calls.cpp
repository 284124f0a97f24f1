// Scheduling and cancelling a delayed call by name while 100 or 100,000
// other calls are pending, spread over many components and method names.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

class Caller : public engine::Behaviour<Caller, "Caller"> {
public:
    void m0() {}
    void m1() {}
    void m2() {}
    void m3() {}
    void m4() {}
    void m5() {}
    void m6() {}
    void m7() {}
    static void describe(engine::TypeBuilder<Caller>& t) {
        t.method("m0", &Caller::m0).method("m1", &Caller::m1).method("m2", &Caller::m2).method("m3", &Caller::m3);
        t.method("m4", &Caller::m4).method("m5", &Caller::m5).method("m6", &Caller::m6).method("m7", &Caller::m7);
    }
};

const std::vector<std::string>& names() {
    static const std::vector<std::string> n{"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"};
    return n;
}

// A world with `pending` calls due between 1 and 1000 s, on one component
// per 8 calls (each of its 8 methods once), plus the component under test.
struct Pending {
    engine::World world;
    std::vector<Caller*> callers;
    Caller* subject = nullptr;
    std::mt19937 gen{11};

    explicit Pending(std::int64_t pending) {
        world.logbook().set_keep(false);
        std::uniform_real_distribution<double> due(1.0, 1000.0);
        for (std::int64_t i = 0; i < pending; ++i) {
            if (i % 8 == 0) callers.push_back(&world.create("c").add<Caller>());
            callers.back()->invoke(names()[static_cast<std::size_t>(i % 8)], due(gen));
        }
        subject = &world.create("subject").add<Caller>();
    }
};

void per_op(benchmark::State& state, int ops_per_iteration) {
    state.counters["per_op"] = benchmark::Counter(ops_per_iteration, benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
}

// One schedule and one cancel by name per iteration.
void BM_InvokeThenCancel(benchmark::State& state) {
    Pending p(state.range(0));
    std::uniform_real_distribution<double> due(1.0, 1000.0);
    std::vector<double> delays(4096);
    for (double& d : delays) d = due(p.gen);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& name = names()[i % 8];
        p.subject->invoke(name, delays[i % delays.size()]);
        p.subject->cancel_invoke(name);
        ++i;
    }
    per_op(state, 2);
    if (p.world.scheduler().size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("calls leaked");
}
BENCHMARK(BM_InvokeThenCancel)->Arg(100)->Arg(100000);

// Cancelling one name of a component that is one among many: the other
// pending calls, even of the same name on other components, are not touched.
void BM_CancelAmongMany(benchmark::State& state) {
    Pending p(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        Caller* c = p.callers[i % p.callers.size()];
        const std::string& name = names()[(i / p.callers.size()) % 8];
        c->cancel_invoke(name);
        c->invoke(name, 500.0);
        ++i;
    }
    per_op(state, 2);
}
BENCHMARK(BM_CancelAmongMany)->Arg(100)->Arg(100000);

}  // namespace
