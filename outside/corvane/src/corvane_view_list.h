// The views that are attached to a window, for the operations that reach all of
// them: a view joins when it is attached and leaves when detached or destroyed.
#pragma once
#include <vector>

#include "corvane_view.h"

void CorvaneViewListed(CorvaneView* view, bool attached);
std::vector<CorvaneView*> CorvaneAttachedViews();
