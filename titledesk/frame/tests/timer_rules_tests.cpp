// The heartbeat's passes over a scripted world: what is announced, probed, ended,
// opened and refreshed by host type, tick count, flags and window facts.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "frame/core/timer_rules.h"

namespace {

// The bools are the answers the pass gets to its questions, and the actions it takes are added to
// the log in call order. By default no host or parent window is known, the frame is shown with the
// focus inside, and the probe is present.
struct World : TimerPassWorld {
    bool hostKnown = false, hostAlive = false, parentKnown = false, parentAlive = false;
    bool editorBar = true, visible = true, focusInside = true, probe = true, jobExists = false;
    std::vector<std::string> titles;  // top-level windows
    uint32_t checkReply = kHostProgramCheckAnswer;
    std::vector<std::string> log;

    bool HostWindowKnown() override { return hostKnown; }
    bool HostWindowAlive() override { return hostAlive; }
    bool ParentWindowKnown() override { return parentKnown; }
    bool ParentWindowAlive() override { return parentAlive; }
    bool EditorBarExists() override { return editorBar; }
    bool FrameVisibleAndEnabled() override { return visible; }
    bool FocusInsideFrame() override { return focusInside; }
    // A match is a prefix without regard to case, so "Clipwright 2" is found by a search for its
    // first word.
    bool TopWindowWithTitle(const char* prefix) override {
        std::string p = prefix;
        for (const std::string& t : titles) {
            // Shorter titles are skipped first because the loop below reads p.size() characters of
            // the title.
            if (t.size() < p.size()) continue;
            bool same = true;
            for (size_t i = 0; i < p.size(); ++i) same = same && std::tolower(t[i]) == std::tolower(p[i]);
            if (same) return true;
        }
        return false;
    }
    bool ProbeMappingPresent() override { return probe; }
    bool CommandLineJobExists() override { return jobExists; }
    void Trace(const char* line) override { log.push_back(std::string("trace ") + line); }
    uint32_t SendCheckProgram() override {
        log.push_back("check");
        return checkReply;
    }
    void PostInitialized() override { log.push_back("init"); }
    // A null trace is logged as plain "end", so the cases can tell a silent end from one that
    // carries a trace line.
    void EndHostLink(const char* trace) override { log.push_back(trace ? std::string("end ") + trace : "end"); }
    void OpenCommandLineJob() override { log.push_back("open"); }
    void RefreshTitle() override { log.push_back("title"); }

    // Entries are compared whole: count("end") leaves out "end P HNX_CLOSE_QCG\n".
    int count(const std::string& what) const {
        int n = 0;
        for (const std::string& l : log) n += l == what;
        return n;
    }
};

// Runs passes of the frame's own timer from a tick count; the world's log of them.
World run(int host, int fromTick, int passes, World w = World{}, TimerPassState* out = nullptr) {
    TimerPassState s;
    // The state passed in is the starting point as well as the result, so flags carry over from
    // one call to the next. The tick count does not: fromTick replaces it, and a caller that wants
    // to go on passes s.ticks.
    if (out) s = *out;
    s.ticks = fromTick;
    // The two flags say that this is the frame's own timer and that the frame is not being
    // destroyed. The world is the function's own copy, so callers must take the returned one to
    // see the log.
    for (int i = 0; i < passes; ++i) RunTimerPass(host, true, false, s, w);
    if (out) *out = s;
    return w;
}

}  // namespace

TEST(TimerPass, CountsAndRefreshesTheTitleOnEvenCountsForAnyTimerButNotWhileDestroyed) {
    World w;
    w.jobExists = true;
    TimerPassState s;
    for (int i = 0; i < 3; ++i) RunTimerPass(0, false, false, s, w);  // another timer id
    EXPECT_EQ(s.ticks, 3);
    EXPECT_EQ(w.log, (std::vector<std::string>{"title", "title"}));  // passes 0 and 2
    EXPECT_FALSE(s.startupDone);  // the job is the own timer's business

    World d;
    TimerPassState held;
    held.ticks = 4;
    // A count of 4 is even and would refresh the title, so the empty log is due to the destroying
    // flag alone.
    RunTimerPass(1, true, true, held, d);
    EXPECT_EQ(held.ticks, 4);
    EXPECT_TRUE(d.log.empty());
}

TEST(TimerPass, HostTypeTwentyTwoOnlyRefreshesTheTitle) {
    World w;
    // An existing job and a missing probe would each cause an action for another host type; here
    // both must be ignored.
    w.jobExists = true;
    w.probe = false;
    w = run(22, 0, 40, w);
    // Counts 0 to 39 hold 20 even ones, and the equal log size shows that nothing else was done.
    EXPECT_EQ(w.count("title"), 20);
    EXPECT_EQ(w.log.size(), 20u);
}

TEST(TimerPass, StandAloneOpensTheCommandLineJobAtTheFirstPassWhereItExists) {
    World w;
    TimerPassState s;
    w = run(0, 0, 3, w, &s);
    EXPECT_EQ(w.count("open"), 0);
    w.jobExists = true;
    // Goes on at count 3 with the job now there. The first of these passes opens it and sets
    // startupDone, which keeps the other two from opening it again.
    w = run(0, s.ticks, 3, w, &s);
    EXPECT_EQ(w.count("open"), 1);
    EXPECT_TRUE(s.startupDone);
}

TEST(TimerPass, HostTypeNineteenChecksTheHostFromTheSixteenthTickUntilAnsweredRight) {
    // Sixteen passes from 0 see the counts 0 to 15, so the first check is due at count 16.
    World quiet = run(19, 0, 16);
    EXPECT_EQ(quiet.count("check"), 0);

    TimerPassState s;
    // Five passes at counts 16 to 20 send one check only: the right answer sets
    // hostProgramAnswered, and that stops the rest.
    World right = run(19, 16, 5, World{}, &s);
    EXPECT_EQ(right.count("check"), 1);
    EXPECT_EQ(right.count("trace S QCG_CHECK_PROGRAM\n"), 1);
    EXPECT_TRUE(s.hostProgramAnswered);
    EXPECT_EQ(right.count("end"), 0);

    World wrong;
    wrong.checkReply = 0;  // a dead host window
    // The parent is alive, so the three ends can only come from the wrong reply.
    wrong.parentKnown = true;
    wrong.parentAlive = true;
    TimerPassState g;
    wrong = run(19, 16, 3, wrong, &g);
    EXPECT_EQ(wrong.count("check"), 3);  // repeated on every pass
    // Each wrong reply ends the link again; hostGone does not stop the checks.
    EXPECT_EQ(wrong.count("end"), 3);
    EXPECT_TRUE(g.hostGone);
    EXPECT_FALSE(g.hostProgramAnswered);
}

TEST(TimerPass, LivenessByHostTypeTicksParentAndTitles) {
    struct Case {
        const char* what;
        int host;
        int tick;  // the count before the pass
        bool hostAlive, editorBar, parentKnown, parentAlive;
        std::vector<std::string> titles;
        const char* end;  // expected log entry, or null for none
    };
    const char* close = "end P HNX_CLOSE_QCG\n";
    // Rows in pairs fix the limits: types 1 and 14 are left alone at 15 and ended at 16, type 9 at
    // 10 and 11. A parent that was known and is gone ends types 5 and 18 even at count 0, and for
    // type 18 a matching title does not help. Type 10 has no waiting time either, but a live
    // parent or the right title keeps it.
    const Case cases[] = {
        {"1 before 16", 1, 15, false, true, false, false, {}, nullptr},
        {"1 at 16", 1, 16, false, true, false, false, {}, close},
        {"8 at 16", 8, 16, false, true, false, false, {}, close},
        {"16 at 16", 16, 16, false, true, false, false, {}, close},
        {"21 at 16", 21, 16, false, true, false, false, {}, close},
        {"21 no editor bar", 21, 40, false, false, false, false, {}, nullptr},
        {"1 live host window", 1, 40, true, true, false, false, {}, nullptr},
        {"9 no parent at 10", 9, 10, false, true, false, false, {}, nullptr},
        {"9 no parent at 11", 9, 11, false, true, false, false, {}, "end"},
        {"12 Kestrel any case", 12, 30, false, true, false, false, {"kestrel velox 4"}, nullptr},
        {"18 parent gone early", 18, 0, false, true, true, false, {"KESTREL VELOX"}, "end"},
        {"5 parent gone", 5, 0, false, true, true, false, {}, close},
        {"6 no parent", 6, 40, false, true, false, false, {}, nullptr},
        {"10 stagehand there", 10, 0, false, true, false, false, {"Corvina Stagehand"}, nullptr},
        {"10 stagehand gone", 10, 0, false, true, false, false, {}, "end"},
        {"10 live parent", 10, 0, false, true, true, true, {}, nullptr},
        {"14 at 15", 14, 15, false, true, false, false, {}, nullptr},
        {"14 at 16", 14, 16, false, true, true, false, {}, "end"},
        {"15 Clipwright there", 15, 20, false, true, false, false, {"Clipwright 2"}, nullptr},
        {"15 gone", 15, 20, false, true, false, false, {}, "end"},
        {"11 never by the table", 11, 40, false, true, true, false, {}, nullptr},
    };
    for (const Case& c : cases) {
        World w;
        // One column sets both facts, so a row without a live host window is also one where none
        // was ever known.
        w.hostKnown = c.hostAlive;
        w.hostAlive = c.hostAlive;
        w.editorBar = c.editorBar;
        w.parentKnown = c.parentKnown;
        w.parentAlive = c.parentAlive;
        w.titles = c.titles;
        w.visible = false;  // no readiness notices in the log
        TimerPassState s;
        w = run(c.host, c.tick, 1, w, &s);
        int ends = 0;
        // rfind with position 0 tests for a prefix, so this counts ends with and without a trace
        // line.
        for (const std::string& l : w.log) ends += l.rfind("end", 0) == 0;
        if (c.end) {
            EXPECT_EQ(ends, 1) << c.what;
            // Together with the count of one above, this also fixes which form of end it was.
            EXPECT_EQ(w.count(c.end), 1) << c.what;
            EXPECT_TRUE(s.hostGone) << c.what;
        } else {
            EXPECT_EQ(ends, 0) << c.what;
        }
    }
}

TEST(TimerPass, HostTypeElevenEndsWhenItsProbeIsMissing) {
    World present = run(11, 0, 3);
    EXPECT_EQ(present.log, (std::vector<std::string>{"title", "title"}));  // no notices either
    World missing;
    missing.probe = false;
    // Count 1 is odd and well below 16: the probe is looked at on such a pass too, with no waiting
    // time.
    missing = run(11, 1, 1, missing);
    EXPECT_EQ(missing.count("end"), 1);  // no trace line
}

TEST(TimerPass, ReadinessIsAnnouncedByHostType) {
    // The plug-in types: every even count while start-up is not done and the frame
    // is shown with the focus inside it.
    World repeat = run(8, 0, 6, [] {
        World w;
        w.hostAlive = w.hostKnown = true;
        return w;
    }());
    // The even counts among 0 to 5 are 0, 2 and 4, which gives three notices.
    EXPECT_EQ(repeat.count("init"), 3);
    EXPECT_EQ(repeat.count("trace P QCG_INITIALIZED\n"), 3);

    World outside;
    outside.hostAlive = outside.hostKnown = true;
    outside.focusInside = false;
    EXPECT_EQ(run(8, 0, 6, outside).count("init"), 0);

    TimerPassState done;
    // With start-up already done the same live host gets no notice at all.
    done.startupDone = true;
    World answered;
    answered.hostAlive = answered.hostKnown = true;
    EXPECT_EQ(run(1, 0, 6, answered, &done).count("init"), 0);

    // Host type 12 once, with the host window known; start-up counts as done.
    World twelve;
    TimerPassState s12;
    twelve = run(12, 0, 2, twelve, &s12);
    EXPECT_EQ(twelve.count("init"), 0);
    twelve.hostKnown = twelve.hostAlive = true;
    // Continues at count 2 with the host window now known. The one notice sets startupDone, so the
    // later even count 4 stays silent.
    twelve = run(12, s12.ticks, 4, twelve, &s12);
    EXPECT_EQ(twelve.count("init"), 1);
    EXPECT_TRUE(s12.startupDone);

    // Host type 6 once the host window is known, whatever else holds.
    World six;
    six.visible = false;
    TimerPassState s6;
    six = run(6, 0, 2, six, &s6);
    EXPECT_EQ(six.count("init"), 0);
    six.hostKnown = six.hostAlive = true;
    // The frame is still hidden here, which would silence the plug-in types, and the notice is
    // still sent only once in four passes.
    six = run(6, s6.ticks, 4, six, &s6);
    EXPECT_EQ(six.count("init"), 1);
}
