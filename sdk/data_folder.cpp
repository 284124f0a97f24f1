/*
 * Fetches the DataFolder that the world keeps as a service.
 */
#include "sdk/data_folder.h"

#include "engine/world.h"

namespace sdk {

DataFolder& DataFolder::of(engine::World& world) { return world.service<DataFolder>(); }

}  // namespace sdk
