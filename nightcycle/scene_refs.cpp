/*
 * Builds the error line from the component's type name and the field, and skips the switch when
 * `need` returns nothing.
 */
#include "nightcycle/scene_refs.h"

#include <string>

namespace game {

void report_unset(const engine::Component& c, std::string_view field) {
    c.log_error(c.type().name + ": " + std::string(field) + " is not set");
}

void set_shown(const engine::Component& c, const engine::Ref<engine::GameObject>& obj, std::string_view field,
               bool shown) {
    if (engine::GameObject* o = need(c, obj, field)) o->set_active(shown);
}

}  // namespace game
