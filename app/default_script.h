#pragma once
// The script that runs when no --script is given: a first night in the
// gameplay scene.  Its text is app/default_night.hvs, built into the binary.
#include <string_view>

namespace app {

std::string_view default_script();
inline constexpr const char* default_script_name = "default_night.hvs";

}  // namespace app
