// Timed sequences: coroutines of a component that wait game seconds.
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"

namespace {

using enginetest::Journal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each sequence is a coroutine member that journals its progress. Calling one only creates it; its
// body begins when start_sequence is given the result.
class Sequencer : public engine::Behaviour<Sequencer, "Sequencer"> {
public:
    Journal* journal = nullptr;
    // Set by starts_a_stopper just before it starts stops_other, which reads it.
    engine::SequenceId other = 0;

    // The frame number in front lets a test check when a segment ran as well as in what order. The
    // journal must be set first, since there is no null check here.
    void note(const std::string& s) { journal->push_back(std::to_string(world().frame_count()) + " " + s); }

    // At 10 frames a second the 0.2 wait takes two frames. A wait of 0.0 still gives up control
    // until the next frame, so the segments land on frames 0, 2 and 3.
    engine::Sequence steps() {
        note("first");
        co_await engine::wait(0.2);
        note("second");
        co_await engine::wait(0.0);
        note("third");
    }
    // Has no end of its own, so it runs until something stops it or its owner goes away.
    engine::Sequence forever() {
        for (;;) {
            note("tick");
            co_await engine::wait(0.1);
        }
    }
    engine::Sequence stops_itself(engine::SequenceId* self) {
        note("before");
        co_await engine::wait(0.0);  // *self is known from the second segment on
        note("stopping");
        // Stopping does not cut the running segment short. The body goes on to its next co_await
        // and is simply never resumed from there.
        stop_sequence(*self);
        co_await engine::wait(0.1);
        note("after");  // never
    }
    engine::Sequence hides_its_object() {
        note("hiding");
        object().set_active(false);
        co_await engine::wait(0.1);
        note("after");  // never
    }
    engine::Sequence stops_other() {
        note("stopping the other");
        stop_sequence(other);
        // Nothing is awaited here, so this co_return is what makes the function a coroutine.
        co_return;
    }
    engine::Sequence starts_a_stopper(engine::SequenceId* self) {
        note("outer");
        co_await engine::wait(0.0);
        other = *self;
        // The new sequence runs its first segment inside this call, so this one is already stopped
        // when the call returns. It still has to survive until its next wait, which is why "outer
        // goes on" is journaled.
        start_sequence(stops_other());  // stops this one while it runs
        note("outer goes on");
        co_await engine::wait(0.1);
        note("outer after");  // never
    }
    engine::Sequence throws() {
        note("throwing");
        // The wait moves the throw out of start_sequence and into a later frame, where the engine
        // is the caller that has to handle it.
        co_await engine::wait(0.1);
        throw std::runtime_error("sequence broke");
    }
};

struct Sequences : ::testing::Test {
    engine::World w{enginetest::at_fps(10.0f)};
    Journal j;
    // Declared after w because make() creates the object in it.
    Sequencer& s = make();
    Sequencer& make() {
        auto& c = w.create("s").add<Sequencer>();
        c.journal = &j;
        return c;
    }
};

TEST_F(Sequences, FirstSegmentRunsAtOnceThenWaitsGameSeconds) {
    engine::SequenceId id = s.start_sequence(s.steps());
    // An id of 0 means that nothing was started.
    EXPECT_NE(id, 0u);
    EXPECT_THAT(j, ElementsAre("0 first"));
    w.run_frames(5);
    EXPECT_THAT(j, ElementsAre("0 first", "2 second", "3 third"));
    EXPECT_EQ(w.scheduler().running_sequences(), 0u);
}

TEST_F(Sequences, WaitsFreezeWithTimeScaleZero) {
    s.start_sequence(s.steps());
    w.set_time_scale(0.0f);
    w.run_frames(10);
    EXPECT_THAT(j, ElementsAre("0 first"));
    w.set_time_scale(1.0f);
    // Frames are still counted while time is frozen, but they add nothing to the wait. The full
    // 0.2 seconds therefore begin after frame 10 and end at frame 12.
    w.run_frames(2);
    EXPECT_THAT(j, ElementsAre("0 first", "12 second"));
}

TEST_F(Sequences, OwnerStopsOne) {
    engine::SequenceId a = s.start_sequence(s.forever());
    s.start_sequence(s.steps());
    w.frame();
    // One tick at frame 1 has already happened. The other sequence of the same owner keeps its own
    // timing.
    s.stop_sequence(a);
    w.run_frames(4);
    EXPECT_THAT(j, ElementsAre("0 tick", "0 first", "1 tick", "2 second", "3 third"));
}

TEST_F(Sequences, StopAllEndsEveryOneOfTheOwner) {
    s.start_sequence(s.forever());
    s.start_sequence(s.steps());
    s.stop_all_sequences();
    w.run_frames(4);
    EXPECT_THAT(j, ElementsAre("0 tick", "0 first"));
    EXPECT_EQ(w.scheduler().running_sequences(), 0u);
}

TEST_F(Sequences, StoppedFromInsideWhileRunning) {
    engine::SequenceId id = 0;
    // The first segment runs before start_sequence returns, when id is still 0. The assignment is
    // done by the time the second segment reads it at frame 1.
    id = s.start_sequence(s.stops_itself(&id));
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("0 before", "1 stopping"));
    EXPECT_EQ(w.scheduler().running_sequences(), 0u);
}

TEST_F(Sequences, StoppedByASequenceItStarted) {
    engine::SequenceId id = 0;
    id = s.start_sequence(s.starts_a_stopper(&id));
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("0 outer", "1 stopping the other", "1 outer goes on"));
    EXPECT_EQ(w.scheduler().running_sequences(), 0u);
}

TEST_F(Sequences, EndWhenTheirObjectIsHidden) {
    s.start_sequence(s.forever());
    w.frame();
    // Hiding and showing again with no frame between is enough to end the sequence for good.
    // Showing the object does not bring it back.
    s.object().set_active(false);
    s.object().set_active(true);
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("0 tick", "1 tick"));
    EXPECT_EQ(w.scheduler().running_sequences(), 0u);
}

TEST_F(Sequences, EndWhenAParentIsHidden) {
    auto& parent = w.create("parent");
    s.object().set_parent(&parent);
    s.start_sequence(s.forever());
    parent.set_active(false);
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("0 tick"));
}

TEST_F(Sequences, HidingItsOwnObjectFromInsideEndsIt) {
    // The first segment hides the object while start_sequence is still on the stack, so the ending
    // has to work during the start itself.
    s.start_sequence(s.hides_its_object());
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("0 hiding"));
    EXPECT_EQ(w.scheduler().running_sequences(), 0u);
}

TEST_F(Sequences, KeepRunningWhileOnlyTheComponentIsDisabled) {
    s.start_sequence(s.steps());
    // Unlike hiding the object, disabling the component leaves its sequences and their timing
    // alone.
    s.set_enabled(false);
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("0 first", "2 second", "3 third"));
}

TEST_F(Sequences, EndWhenTheirObjectIsDestroyed) {
    s.start_sequence(s.forever());
    // Destruction waits for the end of the frame, so the sequence still gets its tick in frame 1.
    w.destroy(s.object());
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("0 tick", "1 tick")) << "destroyed at the end of frame 1";
    EXPECT_EQ(w.scheduler().running_sequences(), 0u);
}

TEST_F(Sequences, StartingOnAHiddenObjectRunsNothing) {
    s.object().set_active(false);
    // Even the first segment is skipped, so the journal stays empty.
    EXPECT_EQ(s.start_sequence(s.steps()), 0u);
    w.run_frames(3);
    EXPECT_THAT(j, IsEmpty());
}

TEST_F(Sequences, ThrowingSequenceIsReportedAndEnds) {
    s.start_sequence(s.throws());
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("0 throwing"));
    // The report names the object, the component type and the exception's text. Later frames run
    // on as usual.
    EXPECT_THAT(enginetest::errors(w), ElementsAre("s: Sequencer failed in timed sequence: sequence broke"));
    EXPECT_EQ(w.scheduler().running_sequences(), 0u);
}

}  // namespace
