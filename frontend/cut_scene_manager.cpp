#include "frontend/cut_scene_manager.h"

#include "ads/ads_manager.h"
#include "common/shown.h"
#include "common/store.h"

namespace game {

namespace {

using Panel = engine::Ref<engine::GameObject> CutSceneManager::*;

// Each step waits, then hides one panel and shows the next.
struct Step {
    double wait;
    Panel hide;
    Panel show;
};
constexpr Step Steps[] = {
    {14.3, &CutSceneManager::one, &CutSceneManager::two},
    {14.9, &CutSceneManager::two, &CutSceneManager::three},
    {14.26, &CutSceneManager::three, &CutSceneManager::four},
    {11.75, &CutSceneManager::four, &CutSceneManager::five},
    {12.3, &CutSceneManager::five, &CutSceneManager::eight},
};
// From the last panel to the loading panel, and from there to the night.
constexpr double LastPanelSeconds = 3.0;
constexpr double LoadingSeconds = 2.0;

}  // namespace

void CutSceneManager::start() {
    if (read(world(), keys::CutScene) == 0) {
        panels_ = start_sequence(cutsceneon());
        return;
    }
    set_shown(Loading, true);
    load(world(), scenes::HollowVisitor);
}

engine::Sequence CutSceneManager::cutsceneon() {
    for (const Step& step : Steps) {
        co_await engine::wait(step.wait);
        set_shown(this->*step.hide, false);
        set_shown(this->*step.show, true);
    }
    // The last panel is up: the intro counts as seen.
    write(world(), keys::CutScene, 1);
    co_await engine::wait(LastPanelSeconds);
    set_shown(Loading, true);
    co_await engine::wait(LoadingSeconds);
    load(world(), scenes::HollowVisitor);
}

void CutSceneManager::skipbtn() {
    // The reward holds this component weakly: one that arrives after the
    // intro has gone grants nothing.
    if (Ads_Manager* ads = Ads_Manager::instance.get()) ads->ShowRewardedVideo(reward_for(*this, &CutSceneManager::rewardskip));
}

void CutSceneManager::rewardskip() {
    stop_sequence(panels_);
    write(world(), keys::CutScene, 1);
    load(world(), scenes::HollowVisitor);
}

}  // namespace game
