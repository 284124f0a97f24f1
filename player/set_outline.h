#pragma once
// Switches an item's outline effect on and off for the look ray, and
// remembers whether it is on.  Both switches test only that memory, never the
// outline itself.
#include "engine/engine.h"

namespace game {

class SetOutline : public engine::Behaviour<SetOutline, "SetOutline"> {
public:
    engine::Ref<engine::Outline> outlineSet;
    bool Toogle = false;  // the outline is on

    void OutlineEnable();
    void OutlineDisable();
    void on_disable() override { OutlineDisable(); }

    static void describe(engine::TypeBuilder<SetOutline>& t) {
        t.method("OutlineEnable", &SetOutline::OutlineEnable)
            .method("OutlineDisable", &SetOutline::OutlineDisable)
            .field("Toogle", &SetOutline::Toogle);
    }
};

}  // namespace game
