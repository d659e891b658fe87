// The reference title page of the render benchmark, as both sides draw it:
// 10 lines of DejaVu Sans Bold at an em of H / 13.5, a face ramp from
// (255, 255, 153) at the top to (255, 153, 0) at the bottom, an edge 0.04 em
// outward in black, a hard shadow 0.08 em down and to the right in black at
// 50 %, over a one-colour backdrop; and what each mode changes from frame to
// frame (the text, or where the lines stand).
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace reference {

constexpr int kLines = 10;
constexpr int kFrames = 30;  // measured frames after the first

struct Rgb {
    int r, g, b;
};
constexpr Rgb kBackdrop{16, 32, 64}, kFaceTop{255, 255, 153}, kFaceBottom{255, 153, 0}, kEdge{0, 0, 0},
    kShadow{0, 0, 0};
constexpr double kShadowAlpha = 0.5;
constexpr double kEdgeEm = 0.04, kShadowEm = 0.08;
// DejaVu Sans Bold: the cell (Windows ascent + descent, the engine's text
// height) is 2384 of the em's 2048 units.
constexpr double kCellPerEm = 2384.0 / 2048.0;
constexpr double kAscentPerEm = 1901.0 / 2048.0;
constexpr char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

const char* const kText[kLines] = {
    "Evening News at Ten",      "Weather: Sunny, 24 C",     "Markets close higher",
    "City Council Votes Today", "Live from Central Station", "Traffic: A40 Westbound",
    "Sport: United 2, City 1",  "Interview: Dr Jane Marsh", "Coming up after the break",
    "Time now 21:45:07",
};

enum class Mode { Static, Clock, Changing, Crawl };
inline const char* ModeName(Mode m) {
    switch (m) {
    case Mode::Static: return "static";
    case Mode::Clock: return "clock";
    case Mode::Changing: return "changing";
    case Mode::Crawl: return "crawl";
    }
    return "?";
}
inline bool ModeFromName(const char* s, Mode& m) {
    for (Mode k : {Mode::Static, Mode::Clock, Mode::Changing, Mode::Crawl})
        if (std::strcmp(s, ModeName(k)) == 0) {
            m = k;
            return true;
        }
    return false;
}

struct Size {
    int width, height;
    double em() const { return height / 13.5; }
    int textHeight() const { return int(std::lround(em() * kCellPerEm)); }  // the engine's txHeight
    double step() const { return height / 10.8; }
    int baseline(int line) const { return int(std::lround(1.1 * em() + step() * line)); }
    int left() const { return int(std::lround(0.5 * em())); }
};
inline bool SizeFromName(const char* s, Size& z) { return std::sscanf(s, "%dx%d", &z.width, &z.height) == 2; }

// Words of the changing page: every line of every frame is made of them anew.
const char* const kWords[] = {"Live",  "News",   "Rain",  "Goal",   "Vote",  "City",   "Bridge", "Open",
                              "Delay", "Market", "Storm", "Final",  "North", "Report", "Update", "Train",
                              "Match", "Price",  "Power", "School", "River", "Crowd",  "Award",  "Budget"};

// The text of a line in frame f (0: the first frame, the page as it stands).
inline std::string LineText(Mode m, int line, int f) {
    std::string s = kText[line];
    if (m == Mode::Clock && line == kLines - 1) {
        const int second = (7 + f) % 60;
        s[s.size() - 2] = char('0' + second / 10);
        s[s.size() - 1] = char('0' + second % 10);
    } else if (m == Mode::Changing && f > 0) {
        // About the same length as the line it replaces, different in every frame.
        s.clear();
        unsigned h = unsigned(f) * 2654435761u + unsigned(line) * 40503u;
        while (s.size() < 18) {
            h = h * 1103515245u + 12345u;
            if (!s.empty()) s += ' ';
            s += kWords[(h >> 16) % (sizeof kWords / sizeof kWords[0])];
        }
        s += ' ' + std::to_string((f * 37 + line * 11) % 100);
    }
    return s;
}

// The left edge of a line in frame f: the crawl moves every line 3 pixels a frame.
inline int LineLeft(Mode m, const Size& z, int f) { return z.left() - (m == Mode::Crawl ? 3 * f : 0); }

// One result line, read by the run script.
inline void PrintResult(const char* build, const char* side, const char* style, const Size& z, Mode m, double first,
                        double median) {
    std::printf("RESULT %s %s %s %dx%d %s %.3f %.3f\n", build, side, style, z.width, z.height, ModeName(m), first,
                median);
    std::fflush(stdout);
}

}  // namespace reference
