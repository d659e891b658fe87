// Saves version 2 of the job over the version 1 the job file holds, for the tests
// that kill it in the middle. Arguments: the job file, then what to wait at:
//   w<n>     after the job model's n-th record write of the save
//   backup   when the backup is about to be made (the new version complete)
//   done     after the final move
//   go       no wait: a marker file "<job>.go" is made just before the save
// At a wait it makes the marker file and sleeps until it is killed. Without a wait
// reached it writes the count of the save's record writes into "<job>.writes".
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "jobsave_fixture.h"

namespace {
std::string g_marker;

[[noreturn]] void WaitHere()
{
    FILE* f = fopen(g_marker.c_str(), "wb");
    if (f)
        fclose(f);
    for (;;)
        Sleep(1000);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    ResetJobFileState();
    JobFileTestHost host;
    ScriptedUi ui;
    const std::string job = argv[1];
    const std::string at = argv[2];
    g_marker = job + ".go";
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s", job.c_str());
    if (!JobLoadDatabase(ui, path, false) || VersionOf(host) != 1)
        return 3;
    BuildVersion(host, 2);
    if (at[0] == 'w') {
        const int n = atoi(at.c_str() + 1);
        host.afterWrite = [n](int count) { if (count == n) WaitHere(); };
    } else if (at == "backup") {
        ui.onStatus = [](const std::string& s) { if (s == "Making Backup File...") WaitHere(); };
    } else if (at == "go") {
        FILE* f = fopen(g_marker.c_str(), "wb");
        if (f)
            fclose(f);
    }
    host.modelWrites = 0;
    if (JobSaveFile(ui) != kJobSaved)
        return 4;
    if (at == "done")
        WaitHere();
    FILE* f = fopen((job + ".writes").c_str(), "wb");
    if (f) {
        fprintf(f, "%d\n", host.modelWrites);
        fclose(f);
    }
    DeleteJobEvents(host);
    JobDatabaseClose();
    return 0;
}
