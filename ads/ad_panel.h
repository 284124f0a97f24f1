#pragma once
// What the show-on-enable ad panels share: the ads object found among the
// active objects when the panel is created, and the gate that each enabling
// passes before it asks for an ad: that ads object live and the device
// online.  A panel that found no active ads object at creation (none made
// yet, or the one there is hidden) never asks; one whose ads object has been
// destroyed since (a duplicate that removed itself) asks the surviving one.
#include "ads/ads_manager.h"
#include "engine/engine.h"

namespace game {

template <class D, engine::FixedString Name>
class AdPanel : public engine::Behaviour<D, Name> {
public:
    void awake() override {
        // `instance` first, when it is shown (the survivor, never a duplicate
        // that has yet to remove itself); else the first active one.
        Ads_Manager* a = Ads_Manager::instance.get();
        if (!a || !a->object().active_in_scene()) a = this->world().template find_first<Ads_Manager>();
        mediation = engine::Ref<Ads_Manager>(a);
        found_ = a != nullptr;
    }

protected:
    // The ads object to ask, or none.
    Ads_Manager* ads() const {
        if (Ads_Manager* a = mediation.get()) return a;
        return found_ ? Ads_Manager::instance.get() : nullptr;
    }
    // The ads object, when the device is online as well.
    Ads_Manager* gate() const { return this->world().device().online() ? ads() : nullptr; }

private:
    engine::Ref<Ads_Manager> mediation;
    bool found_ = false;  // an ads object was live at creation
};

}  // namespace game
