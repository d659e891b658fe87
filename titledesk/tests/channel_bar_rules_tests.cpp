// The program channel bar's geometry, control row and rendering flags.
#include <gtest/gtest.h>

#include "bars/channel_bar_rules.h"

namespace {

// Checks the bar's layout arithmetic and flag parsing through plain function calls, with no window
// created. Tables of literal inputs and results pin the widths, the order of the row and the text
// formats, so a changed constant shows up as a failed case.
TEST(ChannelBarGeometry, WidthGrowsByAPanePerChannelOnlyInTheAllChannelsLayout)
{
    // Each channel after the first adds 138: 152, 290, 428. The pane positions below step by the
    // same 138 from 8.
    const struct {
        int channels;
        bool all;
        int width;
    } cases[] = {{1, false, 152}, {1, true, 152}, {2, true, 290}, {3, true, 428}, {3, false, 152}};
    for (const auto& c : cases)
        EXPECT_EQ(ChannelBarWidth(c.channels, c.all), c.width) << c.channels << c.all;
    EXPECT_EQ(ChannelPaneX(0), 8);
    EXPECT_EQ(ChannelPaneX(1), 146);
    EXPECT_EQ(ChannelPaneX(2), 284);
}

// Channel indexes start at 0, so with two channels index 1 is the last, and a single channel has
// no enabled button.
TEST(ChannelBarGeometry, TheLastChannelsRadioButtonStaysDisabled)
{
    EXPECT_TRUE(ChannelRadioEnabled(0, 2));
    EXPECT_FALSE(ChannelRadioEnabled(1, 2));
    EXPECT_TRUE(ChannelRadioEnabled(1, 3));
    EXPECT_FALSE(ChannelRadioEnabled(2, 3));
    EXPECT_FALSE(ChannelRadioEnabled(0, 1));
}

TEST(ChannelBarRow, ControlsFollowEachOtherAndRadiosBeyondTheChannelsLeave)
{
    // Each x is the previous x plus the previous width: 8 + 60 = 68, 68 + 25 = 93, 93 + 25 = 118.
    // The division drops the remainder of 76 / 3.
    const struct {
        int channels;
        bool inRow[6];
        int x[6];
        int width[6];
    } cases[] = {
        // One channel: every control keeps its width.
        {1, {true, true, false, false, false, true}, {8, 68, 0, 0, 0, 108}, {60, 40, 0, 0, 0, 30}},
        // Two: (136 - 60) / 3 = 25 for each control after 11000; "3" leaves.
        {2, {true, true, true, false, false, true}, {8, 68, 93, 0, 0, 118}, {60, 25, 25, 0, 0, 25}},
        // Three: (136 - 60) / 4 = 19.
        {3, {true, true, true, true, false, true}, {8, 68, 87, 106, 0, 125}, {60, 19, 19, 19, 0, 19}},
    };
    for (const auto& c : cases) {
        ChannelRowControl row[6];
        const int widths[6] = {60, 40, 40, 40, 0, 30};
        for (int i = 0; i < 6; ++i) {
            row[i].present = i != 4;  // the template has no 11004
            row[i].width = widths[i];
        }
        LayoutChannelControlRow(c.channels, row);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(row[i].inRow, c.inRow[i]) << c.channels << " control " << i;
            // The zeros in the table for controls outside the row are only placeholders, so
            // position and width are not compared.
            if (!c.inRow[i])
                continue;
            EXPECT_EQ(row[i].x, c.x[i]) << c.channels << " control " << i;
            EXPECT_EQ(row[i].newWidth, c.width[i]) << c.channels << " control " << i;
        }
    }
}

TEST(RenderingFlags, BitsByBoxAndTheWrittenTextReadsBack)
{
    EXPECT_EQ(RenderingFlagBit(11103), 2u);
    EXPECT_EQ(RenderingFlagBit(11104), 4u);
    EXPECT_EQ(RenderingFlagBit(11106), 8u);
    EXPECT_EQ(RenderingFlagBit(11113), 0u);
    // "0xe" is the three box bits together, 2 + 4 + 8 = 14. A leading zero does not mean octal:
    // "010" is 10. Null, empty and non-numeric text all give 0.
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {{"0x2", 2}, {"0xe", 14}, {"0X1F", 31}, {"6", 6}, {"010", 10}, {"", 0}, {"x", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseRenderingFlags(c.text), c.value) << (c.text ? c.text : "null");
}

}  // namespace
