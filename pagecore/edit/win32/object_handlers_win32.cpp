// The object-mode handlers handed to the page view, the key dispatch and the
// window layer's undo store.
#include "edit_object.h"
#include "window/commands/commands.h"
#include "window/commands/edit_utilities.h"
#include "window/view/view_input.h"

namespace {
const bool g_installed = [] {
    ViewEditHandlers& view = ViewEditHandlersGet();
    view.objectMouseDown = EditObjectMouseDown;
    view.objectHandleMouseDown = EditObjectHandleMouseDown;
    view.objectDragMove = EditObjectDragMove;
    view.objectMouseUp = EditObjectMouseUp;
    view.objectRubberBandEnd = EditObjectRubberBandEnd;
    EditKeyHandlersGet().objectKey = EditObjectKey;
    EditObjectHooksGet().undoPop = UndoPopSnapshot;
    return true;
}();
}  // namespace
