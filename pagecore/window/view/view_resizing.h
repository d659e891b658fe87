// The page view's resize-in-progress flag, set by others around renders that
// must not invalidate the view (the page export).
#pragma once

void CgViewSetResizing(int on);
