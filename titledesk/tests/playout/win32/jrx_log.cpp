// The simulated video processor for the playout's tests: a fresh session and its call log.
#include "jrx32.h"

void JrxSessionStart()
{
    JRX(-1, 0, 0);
    JrxTestSetRealTime(0);
    JRX(0, 0, 0);
    JrxTestClearLog();
}

void JrxSessionStop() { JRX(-1, 0, 0); }
void JrxClearCalls() { JrxTestClearLog(); }

int JrxCalls(int32_t op, int64_t arg, int64_t data)
{
    int n = 0;
    for (int i = 0; i < JrxTestCallCount(); ++i) {
        JrxCallRecord r;
        JrxTestCall(i, &r);
        n += r.operation == op && r.argument == arg && r.data == data;
    }
    return n;
}
