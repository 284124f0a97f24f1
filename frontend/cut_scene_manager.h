#pragma once
// The intro: six timed panels and the loading panel, 72.51 game seconds in
// all, played once; it marks the intro as seen and loads the night.  Seen
// before, it loads the night at once.  The skip button asks for a rewarded
// ad whose reward ends the intro.
#include "engine/engine.h"

namespace game {

class CutSceneManager : public engine::Behaviour<CutSceneManager, "CutSceneManager"> {
public:
    // The panels in turn (the names go one to five, then eight).
    engine::Ref<engine::GameObject> one;
    engine::Ref<engine::GameObject> two;
    engine::Ref<engine::GameObject> three;
    engine::Ref<engine::GameObject> four;
    engine::Ref<engine::GameObject> five;
    engine::Ref<engine::GameObject> eight;
    engine::Ref<engine::GameObject> Loading;

    void start() override;

    void skipbtn();
    // The skip's reward.
    void rewardskip();

    static void describe(engine::TypeBuilder<CutSceneManager>& t) {
        t.method("skipbtn", &CutSceneManager::skipbtn).method("rewardskip", &CutSceneManager::rewardskip);
    }

private:
    engine::Sequence cutsceneon();
    engine::SequenceId panels_ = 0;
};

}  // namespace game
