#pragma once
// The log: ordinary and error lines, kept in order for tests and handed to a
// sink (the runner prints them with the run time).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct LogLine {
    std::string text;
    bool error = false;
    double unscaled_time = 0.0;  // seconds of frames run so far
    double game_time = 0.0;
    std::uint64_t frame = 0;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    void write(std::string text, bool error, double unscaled, double game, std::uint64_t frame);
    // The lines kept: all written since the last forget() or clear().
    const std::vector<LogLine>& lines() const { return lines_; }
    // How many lines were written before lines()[0] (and forgotten since).
    std::size_t first() const { return forgotten_; }
    // Lets go of the oldest n kept lines (all of them when n is larger).
    void forget(std::size_t n);
    void set_sink(Sink s) { sink_ = std::move(s); }
    // Tests and long benchmarks may turn the record off; the sink still runs.
    void set_keep(bool keep) { keep_ = keep; }
    // Among the lines kept.
    bool contains(const std::string& text) const;
    std::size_t count(const std::string& text) const;
    void clear() { forget(lines_.size()); }

private:
    std::vector<LogLine> lines_;
    std::size_t forgotten_ = 0;
    Sink sink_;
    bool keep_ = true;
};

}  // namespace engine
