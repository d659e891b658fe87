/*
 * Runs the closing steps in a fixed order, resetting the handle last.
 */
#include "views/win32/dialog_helpers.h"

#include "jobfile/win32/image_mgr.h"
#include "online/online_files.h"

void CloseJobDatabase() {
    JobDatabaseClose();
    RemoveEmptyOnlineFilesDirectory();
    JobDb().handle = -1;
}
