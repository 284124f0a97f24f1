// The outline effect is data only in the headless engine: it has nothing to
// draw, and everything it does lives in its header.
#include "engine/outline.h"
