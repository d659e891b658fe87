/*
 * Works out the bar's widths and control positions from plain numbers and decodes the rendering
 * flags, keeping no state between calls.
 */
#include "bars/channel_bar_rules.h"

#include <stdlib.h>

int ChannelBarWidth(int channels, bool allChannels)
{
    // Three channels give 152 + 138 * 2 = 428.
    if (allChannels && channels > 1)
        return kChannelBarWidth + 138 * (channels - 1);
    return kChannelBarWidth;
}

void LayoutChannelControlRow(int channels, ChannelRowControl row[6])
{
    int x = 8;
    // With 2 channels and a first control 40 wide, later controls get (136 - 40) / 3 = 32.
    const int shared = channels > 1 && row[0].present ? (kChannelPaneWidth - row[0].width) / (channels + 1) : 0;
    for (int i = 0; i < 6; ++i) {
        ChannelRowControl& c = row[i];
        const bool radioBeyond = i >= 1 && i <= 3 && i > channels;
        c.inRow = c.present && !radioBeyond;
        if (!c.inRow)
            continue;
        c.newWidth = i > 0 && channels > 1 ? shared : c.width;
        c.x = x;
        x += c.newWidth;
    }
}

uint32_t RenderingFlagBit(int id)
{
    switch (id) {
    case 11103: return 2;
    case 11104: return 4;
    case 11106: return 8;
    default: return 0;
    }
}

uint32_t ParseRenderingFlags(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    // A leading zero alone does not mean octal: "010" reads as 10, "0x10" as 16.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    const unsigned long v = strtoul(text, &end, hex ? 16 : 10);
    return end == text ? 0 : uint32_t(v);
}
