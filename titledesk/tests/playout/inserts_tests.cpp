// Logo and DVE inserts, monitor captions and the picture handed to a monitor.
#include "playout_fixture.h"

using Inserts = PlayoutTest;

TEST_F(Inserts, LogoInsert)
{
    CJobEvent* e = AddEvent(1);
    CJobAction* header = e->m_firstLine;
    CJobAction* line = Line(e, 2);
    struct Case { const char* what; int cell; uint32_t logo, reference; int result; } cases[] = {
        {"logo with data and reference", 2, 0x51, 0x77, 1},
        {"logo cell without logo data", 2, 0, 0x77, 0},
        {"logo without reference", 2, 0x51, 0, 0},
        {"a DVE insert is no logo", 1, 0x51, 0x77, 0},
    };
    p.insertWord = 0x1234;
    for (const Case& c : cases) {
        SetCell(header, 27, c.cell);
        p.inserts[header] = PlayoutInsert{c.logo, c.reference};
        p.jrx.clear();
        p.fx.clear();
        EXPECT_EQ(CJobRunPanel::RunLogoInsert(line), c.result) << c.what;
        ASSERT_EQ(p.jrx.size(), 1u) << c.what;
        EXPECT_EQ(p.jrx[0].op, 24);
        if (c.result) {
            ASSERT_EQ(p.fx.size(), 3u);
            EXPECT_EQ(p.fx[0], (std::pair<int, intptr_t>{879, 0}));
            EXPECT_EQ(p.fx[1], (std::pair<int, intptr_t>{881, 0x1234}));
            EXPECT_EQ(p.fx[2].first, 874);
            // The placement the effects component filled goes on to the processor.
            EXPECT_EQ(p.jrx[0].data, 0x51);
            EXPECT_EQ(p.jrx[0].placement[0], 10);
            EXPECT_EQ(p.jrx[0].placement[3], 40);
        } else {
            EXPECT_TRUE(p.fx.empty()) << c.what;
            EXPECT_EQ(p.jrx[0].arg, 0) << c.what;
            EXPECT_EQ(p.jrx[0].data, 0) << c.what;
        }
    }
    // A line without event: nothing.
    p.jrx.clear();
    CJobAction* loose = CreateJobAction(nullptr, 2, 1, 14);
    EXPECT_EQ(CJobRunPanel::RunLogoInsert(loose), 0);
    EXPECT_TRUE(p.jrx.empty());
    delete loose;
}

TEST_F(Inserts, DveInsertPointsTheInsertLineAtTheHeader)
{
    CJobEvent* e = AddEvent(1);
    CJobAction* header = e->m_firstLine;
    SetCell(header, 27, 1);
    p.inserts[header] = PlayoutInsert{0, 0x77};
    CJobAction* before = Line(e, 2);
    CallbackTargetLine = before;
    EXPECT_EQ(CJobRunPanel::RunDveInsert(Line(e, 2)), 1);
    ASSERT_EQ(p.fx.size(), 2u);
    EXPECT_EQ(p.fx[0], (std::pair<int, intptr_t>{879, 1}));
    EXPECT_EQ(p.fx[1], (std::pair<int, intptr_t>{997, 0}));
    EXPECT_EQ(p.insertLineDuringFx[0], header);
    EXPECT_EQ(p.insertLineDuringFx[1], header);
    EXPECT_EQ(CallbackTargetLine, before);
    EXPECT_TRUE(p.mainCommands.empty());
    // Without FX bar the 997 goes to the main window.
    p.fxBar = false;
    CJobRunPanel::RunDveInsert(Line(e, 2));
    EXPECT_EQ(p.mainCommands, (std::vector<std::pair<int, intptr_t>>{{997, 0}}));
    // No insert: 879 with 0.
    SetCell(header, 27, 0);
    p.fx.clear();
    EXPECT_EQ(CJobRunPanel::RunDveInsert(Line(e, 2)), 0);
    EXPECT_EQ(p.fx, (std::vector<std::pair<int, intptr_t>>{{879, 0}}));
    CallbackTargetLine = nullptr;
}

TEST_F(Inserts, Captions)
{
    CJobEvent* e1 = AddEvent(2);
    AddEvent(1);
    CJobEvent* e3 = AddEvent(3);
    char text[260];
    struct Case { CJobAction* line; uint32_t flags; const char* name; const char* caption; } cases[] = {
        {Line(e1, 2), 0, "", "00001  "},
        {Line(e1, 1), 0, "", "00001  "},
        {Line(e3, 3), 0, "", "02002  "},
        {Line(e1, 2), 0x20, "C:\\job\\online\\12.ksf", "12.KSF "},
        {Line(e1, 2), 0x20, "plain.tga", "PLAIN.TGA "},
        {nullptr, 0, "", ""},
    };
    for (const Case& c : cases) {
        p.oemFlags = c.flags;
        h.onlineName = c.name;
        JobLineCaption(text, c.line);
        EXPECT_STREQ(text, c.caption);
    }
}

TEST_F(Inserts, MonitorsTakeTheLinesPicture)
{
    FakePanel panel;
    g_armed = 1;
    CJobEvent* e = AddEvent(2);
    CJobAction* line = Line(e, 2);
    SetCell(line, 26, 4);
    line->m_image = h.BlockAlloc(64);
    void* own = reinterpret_cast<void*>(uintptr_t(0x6001));
    line->m_bitmap = own;
    CJobRunPanel::UpdatePreviewMonitors(line, 3);
    // The channel-3 preview monitor and the panel's: the line's bitmap went to the
    // first, the second got one made from the DIB; the line keeps none.
    EXPECT_EQ(p.pictures[kPanelPreviewMonitor], own);
    EXPECT_NE(p.pictures[21041], nullptr);
    EXPECT_NE(p.pictures[21041], own);
    EXPECT_EQ(p.pictures.count(21039), 0u);
    EXPECT_EQ(line->m_bitmap, nullptr);
    EXPECT_EQ(p.captions[21041], "00001  ");
    // A second showing remakes the bitmap from the DIB.
    const int made = p.thumbnailsMade;
    CJobRunPanel::UpdatePreviewMonitors(line, 3);
    EXPECT_EQ(p.thumbnailsMade, made + 2);

    // Mode 1 leaves the panel's monitor alone.
    p.pictureSends.clear();
    CJobRunPanel::UpdatePreviewMonitors(line, 1);
    EXPECT_EQ(p.pictureSends, (std::vector<int>{21041}));

    // No DIB: a switcher line clears the picture, other kinds leave it.
    h.BlockFree(line->m_image);
    line->m_image = nullptr;
    p.pictureSends.clear();
    PlayoutShowLinePicture(21041, line);
    EXPECT_TRUE(p.pictureSends.empty());
    CJobAction* sw = Line(AddEvent(1, 13), 2);
    PlayoutShowLinePicture(21040, sw);
    EXPECT_EQ(p.pictureSends, (std::vector<int>{21040}));
    EXPECT_EQ(p.pictures[21040], nullptr);
}
