#pragma once
// The gameplay scene's manager: the visitors' knocks in turn, the day's end
// with its scene reload, the coin purse with its counter and particle burst,
// pause, failure, and the leave and restart buttons.  The day cycle drives it;
// the player's side adds coins, reports starvation and plays item sounds on
// its shared sound source.
#include <cstdint>
#include <vector>

#include "engine/engine.h"

namespace game {

class Game_Manager : public engine::Behaviour<Game_Manager, "Game_Manager"> {
public:
    // The live manager of the scene: the first one created while it is empty.
    static engine::Ref<Game_Manager> instance;

    std::vector<engine::Ref<engine::GameObject>> People;  // the visitors, in knock order
    std::int32_t coins = 0;                                // the purse as last shown
    engine::Ref<engine::Text> CoinsCounter;
    engine::Ref<engine::GameObject> CoinsParticles;
    engine::Ref<engine::AudioSource> ItemAudioSource;  // every item plays its sounds here
    engine::Ref<engine::GameObject> people;             // the visitors' group
    engine::Ref<engine::GameObject> FailPanel;
    engine::Ref<engine::GameObject> PausePanel;
    engine::Ref<engine::GameObject> Loading;
    engine::Ref<engine::GameObject> sleeptimemsg;
    engine::Ref<engine::GameObject> arrows;  // lead to the fridge until it is found
    engine::Ref<engine::GameObject> knockknocktext;
    engine::Ref<engine::GameObject> eyesopen;
    engine::Ref<engine::GameObject> eyesclosed;

    void awake() override;
    void start() override;

    // Visitors.
    void letscomevisitors();              // the next visitor knocks 50 s later
    void letsthemcome(std::int32_t num);  // ... `num` seconds later
    void knockknock();
    void peopleoff();
    // The day's end: the sleep message, the closed eyes, the reload.
    void sleeptime();

    // Coins.
    void AddCoins(std::int32_t coin);
    void UpdateCoins();
    void ShowGemsParticles();
    void showrewardedcoins(std::int32_t value);
    void getreward();

    void Game_Fail();
    void pausebtn();
    void resumebtn();
    void menubtn();
    void gotomainmenu();
    void restartbtn();
    void ShowInterMsg();
    void InvokeCalling() {}

    static void describe(engine::TypeBuilder<Game_Manager>& t) {
        t.method("letscomevisitors", &Game_Manager::letscomevisitors)
            .method("letsthemcome", &Game_Manager::letsthemcome)
            .method("knockknock", &Game_Manager::knockknock)
            .method("peopleoff", &Game_Manager::peopleoff)
            .method("sleeptime", &Game_Manager::sleeptime)
            .method("AddCoins", &Game_Manager::AddCoins)
            .method("UpdateCoins", &Game_Manager::UpdateCoins)
            .method("ShowGemsParticles", &Game_Manager::ShowGemsParticles)
            .method("DisableGemParticle", &Game_Manager::DisableGemParticle)
            .method("showrewardedcoins", &Game_Manager::showrewardedcoins)
            .method("getreward", &Game_Manager::getreward)
            .method("Game_Fail", &Game_Manager::Game_Fail)
            .method("failpanelon", &Game_Manager::failpanelon)
            .method("pausebtn", &Game_Manager::pausebtn)
            .method("resumebtn", &Game_Manager::resumebtn)
            .method("menubtn", &Game_Manager::menubtn)
            .method("gotomainmenu", &Game_Manager::gotomainmenu)
            .method("restartbtn", &Game_Manager::restartbtn)
            .method("ShowInterMsg", &Game_Manager::ShowInterMsg)
            .method("InvokeCalling", &Game_Manager::InvokeCalling)
            .field("count", &Game_Manager::count)
            .field("coins", &Game_Manager::coins)
            .field("rewardedcount", &Game_Manager::rewardedcount);
    }

private:
    void DisableGemParticle();
    void failpanelon();
    engine::Sequence dayend();

    std::int32_t count = 0;          // the next visitor to knock: 0 to 3
    std::int32_t rewardedcount = 0;  // coins the pending rewarded ad pays
};

}  // namespace game
