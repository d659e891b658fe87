// The browsers' scripted answers, for tests.
#include <deque>
#include <string>

#include "registry_internal.h"
#include "vlmhive.h"

namespace {
// Holds two first-in, first-out queues of prepared answers, one for the browsers and one for the
// add-item dialog. The exported calls append, and the Scripted functions remove one entry per call
// or return false and leave their argument unchanged when nothing is queued, all under the
// registry's lock.
std::deque<int32_t> g_answers;
std::deque<std::string> g_names;
}

bool vlmhive::ScriptedAnswer(int32_t& answer) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (g_answers.empty()) return false;
    answer = g_answers.front();
    g_answers.pop_front();
    return true;
}

extern "C" void RegScriptBrowser(int32_t numberOrCancel) {
    std::lock_guard<std::recursive_mutex> g(vlmhive::Lock());
    g_answers.push_back(numberOrCancel < 0 ? -1 : numberOrCancel);
}

bool vlmhive::ScriptedName(std::string& name) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (g_names.empty()) return false;
    name = g_names.front();
    g_names.pop_front();
    return true;
}

extern "C" void RegScriptName(const char* nameOrCancel) {
    std::lock_guard<std::recursive_mutex> g(vlmhive::Lock());
    g_names.push_back(nameOrCancel ? nameOrCancel : "");
}
