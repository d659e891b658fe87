// The browsers' scripted answers, for tests.
#include <deque>

#include "registry_internal.h"
#include "vlmhive.h"

namespace {
std::deque<int32_t> g_answers;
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
