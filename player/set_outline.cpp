/*
 * Flips Toogle before looking at outlineSet, so the remembered state changes even when there is no
 * outline to switch.
 */
#include "player/set_outline.h"

namespace game {

void SetOutline::OutlineEnable() {
    if (Toogle) return;
    Toogle = true;
    if (engine::Outline* o = outlineSet.get()) o->set_enabled(true);
}

void SetOutline::OutlineDisable() {
    if (!Toogle) return;
    Toogle = false;
    if (engine::Outline* o = outlineSet.get()) o->set_enabled(false);
}

}  // namespace game
