// The program itself (titledesk.exe) in a process of its own, driven through its
// frame's commands and character messages: a new job, "ONE" typed and the page
// stored in the job's line, taken to video, a second line logged, "TWO" typed and
// taken, and the exit. The simulated video processor saves
// a picture of every program change into the configured folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/win32/titler_app.h"
#include "koval32.h"
#include "probe_runner.h"
#include "program_driver.h"
#include "program_pictures.h"
#include "program_operator.h"

using namespace program_driver;

namespace {

bool imageSize(const std::string& path, int* width, int* height) {
    ImageSourceRecord source{};
    source.form = KV_FORM_TAG;
    std::snprintf(source.path, sizeof source.path, "%s", path.c_str());
    if (kvConvert(&source, nullptr) != KV_OK) return false;
    *width = source.width;
    *height = source.height;
    return true;
}

// What a take put on air: the rows that hold any text pixel, the rows of the solid
// pixels of the face (every colour but the one named: a text of capitals gives the
// capital height), and the colours of the solid pixels.
struct TextOnAir {
    int top = -1, bottom = -1;          // every row with a pixel that is not clear
    int faceTop = -1, faceBottom = -1;  // the rows of the face's solid pixels
    std::map<uint32_t, int> colours;    // colour of each solid pixel, counted
};

TextOnAir textOnAir(const Picture& p, uint32_t notFace = 0xFFFFFFFF) {
    TextOnAir t;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t px = p.at(x, y);
            if (Picture::alpha(px) == 0) continue;
            if (t.top < 0) t.top = y;
            t.bottom = y;
            if (Picture::alpha(px) < 250) continue;
            ++t.colours[Picture::rgb(px)];
            if (Picture::rgb(px) == notFace) continue;
            if (t.faceTop < 0) t.faceTop = y;
            t.faceBottom = y;
        }
    return t;
}

// The solid pixels of a picture and the columns they span (left > right: none).
struct Lettering {
    int solid = 0, left = 0, right = -1;
};
Lettering letteringOf(const Picture& p) {
    Lettering l;
    l.left = p.width;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (Picture::alpha(p.at(x, y)) >= 250) {
                ++l.solid;
                l.left = std::min(l.left, x);
                l.right = std::max(l.right, x);
            }
    return l;
}

// The pixels two pictures of one size differ in, leaving out those clear in both.
int differingPixels(const Picture& a, const Picture& b) {
    int differ = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        if (Picture::alpha(a.pixels[i]) == 0 && Picture::alpha(b.pixels[i]) == 0) continue;
        differ += a.pixels[i] != b.pixels[i];
    }
    return differ;
}

// Starts the program with the video processor's pictures going into the folder
// frames (made here), every question answered No.
bool startTakingPictures(ProgramOperator& op, const std::string& frames) {
    std::filesystem::create_directory(frames);
    op.run.env = {{"TD_TUNDRA_ANSWER", "7"}};
    op.run.put("velmor.ini", "[Configuration]\nJrxFrameFolder=" + frames + "\n");
    return op.start();
}

// Clicks a check box of the program's size and attributes page and waits until
// the click is handled; the box must then be checked (the page took the change).
testing::AssertionResult clickCheckBox(ProgramOperator& op, int id) {
    HWND box = descendant(op.frame, id);
    if (!box) return testing::AssertionFailure() << "the size and attributes page has no box " << id;
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(box, BM_CLICK, 0, 0, SMTO_NORMAL, 30000, &answer);
    if (!op.command(0)) return testing::AssertionFailure() << "the click was not handled";
    if (SendMessageA(box, BM_GETCHECK, 0, 0) != BST_CHECKED) return testing::AssertionFailure() << "the style was refused";
    return testing::AssertionSuccess();
}

struct OutputWindow {
    DWORD process;
    HWND window;
};
BOOL CALLBACK findOutputWindow(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<OutputWindow*>(p);
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner != f->process || std::string(name) != "Jrx32OutputWindow") return TRUE;
    f->window = w;
    return FALSE;
}

// The video processor's output window of the program comes above its frame (within
// the time given).
bool outputAboveFrame(const ProbeRun& run, HWND frame, DWORD limitMs) {
    for (DWORD waited = 0; waited <= limitMs; waited += 100) {
        OutputWindow f{run.process.dwProcessId, nullptr};
        EnumWindows(findOutputWindow, reinterpret_cast<LPARAM>(&f));
        for (HWND w = f.window ? GetTopWindow(nullptr) : nullptr; w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w == f.window) return true;
            if (w == frame) break;
        }
        Sleep(100);
    }
    return false;
}


}  // namespace

TEST(Program, TakeToVideoOfANewJobsLinesReachesTheProcessorsProgramOutput) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};  // every question answered No
    const std::string frames = run.dir.file("frames");
    std::filesystem::create_directory(frames);
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\nJrxFrameFolder=" + frames + "\n");
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";

    ASSERT_TRUE(wakeWindows(frame, 60000)) << "the page engine did not start";
    ASSERT_TRUE(command(frame, 100));   // New
    ASSERT_TRUE(type(frame, "ONE"));
    ASSERT_TRUE(command(frame, 875));   // the page stored as the event's line
    ASSERT_TRUE(command(frame, 212));   // Take to Video: the line's page reloaded, cued and taken
    EXPECT_TRUE(waitForFile(frames + "/frame000001.png", 30000)) << "the first take wrote no picture";
    EXPECT_TRUE(outputAboveFrame(run, frame, 10000)) << "the output window stays behind the frame";
    ASSERT_TRUE(command(frame, 1218));  // Log Event: a second line
    ASSERT_TRUE(type(frame, "TWO"));
    ASSERT_TRUE(command(frame, 875));
    ASSERT_TRUE(command(frame, 212));
    EXPECT_TRUE(waitForFile(frames + "/frame000002.png", 30000)) << "the second take wrote no picture";
    ASSERT_NO_FATAL_FAILURE(exitProgramCleanly(run, frame));

    // Two pictures of channel 1's program output, each at the configured size.
    for (const char* name : {"frame000001.png", "frame000002.png"}) {
        const std::string path = frames + "/" + name;
        ASSERT_TRUE(std::filesystem::exists(path)) << name;
        int width = 0, height = 0;
        ASSERT_TRUE(imageSize(path, &width, &height)) << name;
        EXPECT_EQ(width, 320) << name;
        EXPECT_EQ(height, 240) << name;
    }
    // The typed texts reached the pages: the two takes show different pictures, each
    // the new page's text as it was typed: the face colour of its style (243, 243,
    // 243), capitals of the new page's character height (40 rows of a sans face:
    // about 25), and no pixel of text outside one line's height.
    EXPECT_NE(fileBytes(frames + "/frame000001.png"), fileBytes(frames + "/frame000002.png"));
    for (const char* name : {"frame000001.png", "frame000002.png"}) {
        SCOPED_TRACE(name);
        Picture picture;
        ASSERT_TRUE(readPicture(frames + "/" + name, &picture));
        TextOnAir text = textOnAir(picture);
        ASSERT_GE(text.top, 0) << "no text on air";
        EXPECT_EQ(text.colours.size(), 1u);
        EXPECT_GT(text.colours[0xF3F3F3], 200);
        const int capitals = text.faceBottom - text.faceTop + 1;
        EXPECT_GE(capitals, 22);
        EXPECT_LE(capitals, 30);
        EXPECT_LE(text.bottom - text.top + 1, 40) << "text pixels below the line: a stray copy";
    }
    EXPECT_FALSE(run.exists("BOOT.DAT"));
}

// Two sessions taking to video into one picture folder: the second numbers its
// pictures after the first's, which stay as they were.
TEST(Program, ASecondSessionKeepsTheFirstSessionsPictures) {
    td_test::TempDir shared;
    const std::string frames = shared.file("frames");
    std::filesystem::create_directory(frames);
    std::string first;
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE(session);
        ProbeRun run;
        run.program = ProbeRun::besideTests("titledesk.exe");
        run.env = {{"TD_TUNDRA_ANSWER", "7"}};
        run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\nJrxFrameFolder=" + frames + "\n");
        ASSERT_TRUE(run.start());
        HWND frame = waitForFrame(run, 60000);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(wakeWindows(frame, 60000));
        ASSERT_TRUE(command(frame, 100));
        ASSERT_TRUE(type(frame, session == 1 ? "ONE" : "TWO"));
        ASSERT_TRUE(command(frame, 875));
        ASSERT_TRUE(command(frame, 212));
        const std::string mine = frames + (session == 1 ? "/frame000001.png" : "/frame000002.png");
        EXPECT_TRUE(waitForFile(mine, 30000)) << mine;
        PostMessageA(frame, WM_COMMAND, 57665, 0);
        ASSERT_EQ(WaitForSingleObject(run.process.hProcess, 60000), WAIT_OBJECT_0);
        run.wait(1);
        if (session == 1) first = fileBytes(frames + "/frame000001.png");
    }
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(fileBytes(frames + "/frame000001.png"), first) << "the second session wrote over the first's picture";
}

// A standard style with a hard drop shadow chosen before typing: the face and the
// shadow reach the output in their own colours, the shadow below and right of the
// face by a few pixels, the capitals of the style's character height (50 rows), and
// no text pixel outside the line.
TEST(Program, AStyleWithAShadowReachesTheOutputAsStyled) {
    ProbeRun run;
    HWND frame = startWithPictures(run, "");
    ASSERT_NE(frame, nullptr) << "the program or its page engine did not start";
    const std::string frames = run.dir.file("frames");
    ASSERT_TRUE(command(frame, 100));   // New
    ASSERT_TRUE(command(frame, 1009));  // the first standard style button: slot 8, shadow 4
    ASSERT_TRUE(type(frame, "HELLO"));
    ASSERT_TRUE(command(frame, 875));
    ASSERT_TRUE(command(frame, 212));   // Take to Video
    ASSERT_TRUE(waitForFile(frames + "/frame000001.png", 30000));
    Sleep(500);  // the picture is written whole before the next step reads it
    endProgram(run, frame);

    Picture picture;
    ASSERT_TRUE(readPicture(frames + "/frame000001.png", &picture));
    const uint32_t shadow = 0x4E619B;  // the slot's shadow colour
    TextOnAir text = textOnAir(picture, shadow);
    ASSERT_GE(text.top, 0) << "no text on air";
    ASSERT_GT(text.colours[shadow], 100) << "no shadow on air";
    int face = 0;
    for (const auto& [colour, count] : text.colours)
        if (colour != shadow) face += count;
    EXPECT_GT(face, 500) << "no face on air";
    // Where the shadow shows, the face stands at the shadow's offset up and left of it.
    auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < picture.width && y < picture.height && Picture::alpha(picture.at(x, y)) >= 250;
    };
    int bestMatches = 0, bestDx = 0, bestDy = 0, shadowPixels = 0;
    for (int dx = -5; dx <= 5; ++dx)
        for (int dy = -5; dy <= 5; ++dy) {
            int matches = 0;
            shadowPixels = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    if (!solid(x, y) || Picture::rgb(picture.at(x, y)) != shadow) continue;
                    ++shadowPixels;
                    if (solid(x - dx, y - dy) && Picture::rgb(picture.at(x - dx, y - dy)) != shadow) ++matches;
                }
            if (matches > bestMatches) bestMatches = matches, bestDx = dx, bestDy = dy;
        }
    EXPECT_GT(bestDx, 0);
    EXPECT_GT(bestDy, 0);
    EXPECT_LE(bestDx, 4);
    EXPECT_LE(bestDy, 4);
    EXPECT_GE(bestMatches * 10, shadowPixels * 9) << "the shadow is not the face's shape at one offset";
    const int capitals = text.faceBottom - text.faceTop + 1;
    EXPECT_GE(capitals, 28);
    EXPECT_LE(capitals, 38);
    EXPECT_LE(text.bottom - text.top + 1, 50 + 4) << "text pixels below the line: a stray copy";
}

// F24, the key of Take to Video, pressed with the page in front: the frame's key
// table carries it to the take, as it carries Ctrl+L to Log Event.
TEST(Program, TheTakeKeyTakesTheLineToAir) {
    ProbeRun run;
    HWND frame = startWithPictures(run, "HorzResolution=320\nVertResolution=240\n");
    ASSERT_NE(frame, nullptr) << "the program or its page engine did not start";
    const std::string frames = run.dir.file("frames");
    ASSERT_TRUE(command(frame, 100));  // New
    ASSERT_TRUE(type(frame, "KEY"));
    ASSERT_TRUE(command(frame, 875));
    PostMessageA(frame, WM_KEYDOWN, VK_F24, 1);
    PostMessageA(frame, WM_KEYUP, VK_F24, LPARAM(0xC0000001));
    EXPECT_TRUE(waitForFile(frames + "/frame000001.png", 30000)) << "F24 took nothing to air";
    endProgram(run, frame);
}

namespace {

bool closeTo(uint32_t a, uint32_t b, int within = 3) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > within) return false;
    return true;
}

}  // namespace

// The operator's road to air with a style of edge and hard shadow: a new job, the
// first standard style (its hard drop shadow), an edge from Attributes > Edging, a
// typed line, the take. On air: the edge's colour all round the face, the shadow's
// colour at its offset below and right, capitals of the style's height, nothing
// below the line; and the same pixels as the page engine's own export of the page.
TEST(Program, AStyleWithEdgeAndShadowGoesToAirAsThePageEngineRendersIt) {
    ProgramOperator op;
    const std::string frames = op.file("frames");
    ASSERT_TRUE(startTakingPictures(op, frames));
    ASSERT_TRUE(op.command(100));   // New
    ASSERT_TRUE(op.command(1009));  // the first standard style: slot 8, its hard shadow
    ASSERT_TRUE(op.command(9428));  // Attributes > Edging > 3 (the fourth entry of the starter list)
    ASSERT_TRUE(op.type("HELLO"));
    ASSERT_TRUE(op.command(875));   // the page stored as the event's line
    ASSERT_TRUE(op.command(212));   // Take to Video
    ASSERT_TRUE(waitForFile(frames + "/frame000001.png", 30000));
    const std::string exported = op.file("page.png");
    op.choose(exported);
    ASSERT_TRUE(op.command(113));   // File > Export > Export Image...
    ASSERT_TRUE(waitForFile(exported, 30000)) << "the page engine exported no picture";
    Sleep(500);  // both pictures are written whole before they are read
    EXPECT_TRUE(op.exit());

    Picture air, page;
    ASSERT_TRUE(readPicture(frames + "/frame000001.png", &air));
    ASSERT_TRUE(readPicture(exported, &page));
    const uint32_t shadow = 0x4E619B, edge = 0x717FB9;  // the slot's shadow and edge colours
    auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < air.width && y < air.height && Picture::alpha(air.at(x, y)) >= 250;
    };
    auto clear = [&](int x, int y) {
        return x < 0 || y < 0 || x >= air.width || y >= air.height || Picture::alpha(air.at(x, y)) == 0;
    };
    auto isShadow = [&](int x, int y) { return solid(x, y) && closeTo(Picture::rgb(air.at(x, y)), shadow); };
    auto isEdge = [&](int x, int y) { return solid(x, y) && closeTo(Picture::rgb(air.at(x, y)), edge); };
    auto isFace = [&](int x, int y) { return solid(x, y) && !isShadow(x, y) && !isEdge(x, y); };
    int faces = 0, edges = 0, shadows = 0, faceTouchingClear = 0, faceTop = -1, faceBottom = -1, top = -1, bottom = -1;
    for (int y = 0; y < air.height; ++y)
        for (int x = 0; x < air.width; ++x) {
            if (!clear(x, y)) {
                if (top < 0) top = y;
                bottom = y;
            }
            if (isShadow(x, y)) ++shadows;
            if (isEdge(x, y)) ++edges;
            if (!isFace(x, y)) continue;
            ++faces;
            if (faceTop < 0) faceTop = y;
            faceBottom = y;
            if (clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1)) ++faceTouchingClear;
        }
    ASSERT_GT(faces, 500) << "no face on air";
    EXPECT_GT(edges, 500) << "no edge on air";
    EXPECT_GT(shadows, 200) << "no shadow on air";
    // The edge surrounds the face: the face meets the clear background nowhere.
    EXPECT_LE(faceTouchingClear * 100, faces) << "face pixels without their edge";
    // The shadow is the lettering's shape (edge and face) at one offset below and right.
    int bestMatches = 0, bestDx = 0, bestDy = 0;
    for (int dx = -6; dx <= 6; ++dx)
        for (int dy = -6; dy <= 6; ++dy) {
            int matches = 0;
            for (int y = 0; y < air.height; ++y)
                for (int x = 0; x < air.width; ++x)
                    if (isShadow(x, y) && solid(x - dx, y - dy) && !isShadow(x - dx, y - dy)) ++matches;
            if (matches > bestMatches) bestMatches = matches, bestDx = dx, bestDy = dy;
        }
    EXPECT_GE(bestDx, 1);
    EXPECT_GE(bestDy, 1);
    EXPECT_LE(bestDx, 6);
    EXPECT_LE(bestDy, 6);
    EXPECT_GE(bestMatches * 10, shadows * 9) << "the shadow is not the lettering's shape at one offset";
    // Capitals of the style's character height (50 rows of a sans face), and no text
    // pixel below the line: the line, its edge and its shadow's offset at most.
    const int capitals = faceBottom - faceTop + 1;
    EXPECT_GE(capitals, 28);
    EXPECT_LE(capitals, 38);
    EXPECT_LE(bottom - top + 1, 50 + 2 * 3 + bestDy) << "text pixels below the line: a stray copy";
    // What went to air is the page engine's own render of the page.
    ASSERT_EQ(page.width, air.width);
    ASSERT_EQ(page.height, air.height);
    EXPECT_EQ(differingPixels(air, page), 0) << "the output differs from the page engine's render";
}

// An embellished line (the extended character style) exported by the program:
// its new characters are drawn side by side by the painter's workers, and the
// picture holds the whole line's lettering.
TEST(Program, AnEmbellishedLineExportsItsLettering) {
    ProgramOperator op;
    op.run.env = {{"TD_TUNDRA_ANSWER", "7"}};
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));   // New
    ASSERT_TRUE(op.type("QUICK BROWN FOX 2048"));
    ASSERT_TRUE(op.command(2954));  // Shift+Home: the line selected
    ASSERT_TRUE(clickCheckBox(op, 2071));  // Embellished
    ASSERT_TRUE(op.command(2978));  // Home: the selection ends
    const std::string exported = op.file("page.png");
    op.choose(exported);
    ASSERT_TRUE(op.command(113));   // File > Export > Export Image...
    ASSERT_TRUE(waitForFile(exported, 30000)) << "the page engine exported no picture";
    Sleep(500);  // the picture is written whole before it is read
    EXPECT_TRUE(op.exit());

    Picture page;
    ASSERT_TRUE(readPicture(exported, &page));
    // Solid lettering across the line: twenty characters, more than 400 pixels wide.
    const Lettering lettering = letteringOf(page);
    const int left = lettering.left, right = lettering.right;
    EXPECT_GT(lettering.solid, 1000) << "no lettering";
    EXPECT_GT(right - left, 400) << "the line is not drawn across";
    // Each character is drawn: every 10 columns from the first to the last letter
    // but the word gaps hold a solid pixel.
    int emptyRuns = 0;
    for (int x0 = left; x0 + 10 <= right; x0 += 10) {
        bool any = false;
        for (int y = 0; y < page.height && !any; ++y)
            for (int x = x0; x < x0 + 10 && !any; ++x) any = Picture::alpha(page.at(x, y)) >= 250;
        emptyRuns += !any;
    }
    EXPECT_LE(emptyRuns, 6) << "columns without lettering: characters missing";
}

// A line's style changed on its selection and the line taken to air at once, the
// selection ended but nothing typed after the change: what goes to air is the
// line as it now looks, the same pixels as the page engine's own export of the
// page. The line made Embellished (the extended character style, drawn by the
// painter), only its last word made Embellished (a line of two styles), and the
// line's size changed from the Attributes menu (the classic style). One program
// run: each case is a new line of the job, taken and exported in turn.
TEST(Program, ALineGoesToAirAsExportedRightAfterItsStyleChanges) {
    struct Case {
        const char* name;
        UINT select;     // the selection key's command
        int box;         // a check box of the size and attributes page to click, or 0
        UINT attribute;  // an attribute menu command, or 0
    };
    const Case cases[] = {
        {"the line made Embellished", 2954, 2071, 0},       // Shift+Home
        {"its last word made Embellished", 2961, 2071, 0},  // Shift+Ctrl+Left
        {"the line's size changed", 2954, 0, 9479},         // Attributes > Size > 48
    };
    ProgramOperator op;
    const std::string frames = op.file("frames");
    ASSERT_TRUE(startTakingPictures(op, frames));
    std::vector<std::string> taken, exported;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(op.command(taken.empty() ? 100 : 1218));  // New, then Log Event: a new line
        ASSERT_TRUE(op.type("QUICK BROWN FOX 2048"));
        ASSERT_TRUE(op.command(c.select));
        if (c.box) {
            ASSERT_TRUE(clickCheckBox(op, c.box));
        }
        if (c.attribute) {
            ASSERT_TRUE(op.command(c.attribute));
        }
        ASSERT_TRUE(op.command(2978));  // Home: the selection ends
        ASSERT_TRUE(op.command(875));   // the page stored as the event's line
        ASSERT_TRUE(op.command(212));   // Take to Video
        char name[32];
        std::snprintf(name, sizeof name, "/frame%06d.png", int(taken.size() + 1));
        taken.push_back(frames + name);
        ASSERT_TRUE(waitForFile(taken.back(), 30000)) << "the take wrote no picture";
        exported.push_back(op.file("page" + std::to_string(exported.size() + 1) + ".png"));
        op.choose(exported.back());
        ASSERT_TRUE(op.command(113));  // File > Export > Export Image...
        ASSERT_TRUE(waitForFile(exported.back(), 30000)) << "the page engine exported no picture";
    }
    Sleep(500);  // the pictures are written whole before they are read
    EXPECT_TRUE(op.exit());

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        Picture air, page;
        ASSERT_TRUE(readPicture(taken[i], &air));
        ASSERT_TRUE(readPicture(exported[i], &page));
        // Solid lettering across the whole line: twenty characters, about 470 pixels
        // wide (the first three words alone make about 360).
        const Lettering lettering = letteringOf(air);
        EXPECT_GT(lettering.solid, 1000) << "no lettering on air";
        EXPECT_GT(lettering.right - lettering.left, 440) << "the line is not drawn across";
        ASSERT_EQ(page.width, air.width);
        ASSERT_EQ(page.height, air.height);
        EXPECT_EQ(differingPixels(air, page), 0) << "the output differs from the page engine's render";
    }
}
