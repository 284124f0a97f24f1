#pragma once
// Scene references the night cycle's components expect the scene to set.
// When one is missing, the step that needs it is skipped and one error line
// names the component and the field, e.g. "NightDaySystem: Infos is not set".
#include <memory>
#include <string_view>

#include "engine/component.h"
#include "engine/object.h"

namespace game {

void report_unset(const engine::Component& c, std::string_view field);

// The referenced thing, or nullptr after reporting it.
template <class T>
T* need(const engine::Component& c, const engine::Ref<T>& ref, std::string_view field) {
    T* p = ref.get();
    if (!p) report_unset(c, field);
    return p;
}

template <class T>
T* need(const engine::Component& c, const std::shared_ptr<T>& ptr, std::string_view field) {
    if (!ptr) report_unset(c, field);
    return ptr.get();
}

// Shows or hides a referenced object; reports it when missing.
void set_shown(const engine::Component& c, const engine::Ref<engine::GameObject>& obj, std::string_view field,
               bool shown);

}  // namespace game
