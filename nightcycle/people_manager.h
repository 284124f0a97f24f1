#pragma once
// A visitor's own side: a copy of them can be placed at a marker inside the
// house, answering them keeps the visitors in the house through the day, and
// when switched off by day it sends its visitor (its parent object) away.
#include "engine/engine.h"

namespace game {

class PeopleManager : public engine::Behaviour<PeopleManager, "PeopleManager"> {
public:
    engine::Ref<engine::GameObject> prefab;    // the template that is copied
    engine::Ref<engine::GameObject> position;  // the marker where the copy stands

    void on_disable() override;

    void assignposition();
    void answerpreff();

    static void describe(engine::TypeBuilder<PeopleManager>& t) {
        t.method("assignposition", &PeopleManager::assignposition).method("answerpreff", &PeopleManager::answerpreff);
    }
};

}  // namespace game
