// What the frame tests' fixtures share.
#pragma once

#include "app/win32/app_state.h"
#include "job/job_event.h"

// Deletes the job's events a test left in the application state.
inline void FreeJobEvents() {
    for (CJobEvent* e = theAppState.m_pFirstEvent; e;) {
        CJobEvent* next = e->m_next;
        delete e;
        e = next;
    }
    theAppState.m_pFirstEvent = nullptr;
}
