#pragma once
// Timed sequences: a component's coroutine that waits game seconds and
// resumes.  The first segment runs at once when the sequence is started;
// `co_await engine::wait(s)` suspends it for s game seconds (0: until the next
// frame).  A sequence ends when its body returns, when its owner stops it,
// or when its owner's object stops being active or is destroyed.
#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class Sequence {
public:
    struct promise_type {
        double wait_seconds = 0.0;
        std::exception_ptr error;

        Sequence get_return_object() {
            return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }

    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

struct Wait {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { h.promise().wait_seconds = seconds; }
    void await_resume() const noexcept {}
};

inline Wait wait(double seconds) { return Wait{seconds < 0 ? 0.0 : seconds}; }

// Identifies a running sequence so that its owner can stop it; 0 is none.
using SequenceId = unsigned long long;

}  // namespace engine
