#pragma once
// Texts shared by the runner's command groups.
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/value.h"

namespace app {

// Floats match within the tolerance (1e-6 unless told), relative for large numbers.
bool near(double seen, double expected, double tolerance = 1e-6);
// "[   1.500]": a run time as the log prints it.
std::string stamp(double t);
// "an int", "a float", "a bool", "a text"
std::string a_kind(engine::ValueKind k);
std::string number_text(double d);
// A value as a script would write it: texts quoted.
std::string value_text(const engine::Value& v);
// "T has no value field NAME (fields: ...)", with the near misses among them.
std::string no_field(const std::string& type, const std::string& name, const std::vector<std::string>& fields);
// The type names of o's live components, or "none".
std::string names_of_components(const engine::GameObject& o);

}  // namespace app
