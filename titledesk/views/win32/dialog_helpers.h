// Small services of the program's windows: closing the job database at exit.
#pragma once

// Closes the open job database, removes the on-line files folder when it holds no
// file and leaves the database marked closed.
void CloseJobDatabase();
