#pragma once
// The one seeded source of randomness, so that a run is reproducible.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint32_t seed = 0) : gen_(seed) {}
    void seed(std::uint32_t s) { gen_.seed(s); }
    // A float drawn uniformly from the closed range [lo, hi]; lo when hi <= lo.
    float range(float lo, float hi);
    // An integer drawn uniformly from the half-open range [lo, hi); lo when hi <= lo.
    int range(int lo, int hi);

private:
    std::uint32_t below(std::uint32_t n);
    std::mt19937 gen_;
};

}  // namespace engine
