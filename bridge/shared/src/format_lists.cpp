// The format lists of the bridge's endpoints and of its host instance.
#include "exchange.h"

namespace {
// The low half of each word lists hex digits in order of preference, lowest digit first.
// CapabilityMatch pairs 1 with 7 and 3 with 5, so kImgIn against kImgOut settles on 0x20000001 and
// 0x20000007.
constexpr uint32_t kImgIn = 0x20003751u, kImgOut = 0x20000173u;
constexpr uint32_t kMem = 0x20000071u;
constexpr uint32_t kFileIn = 0x200051BFu, kFileOut = 0x200005BFu;
constexpr uint32_t kHost = 0x20005371u;
}  // namespace

extern "C" {

ExchangeFormatDescriptor ExchangeImageFormats[EXCHANGE_IMAGE_FORMATS] = {
    {1, 0x2, 3, kImgIn, kImgOut, BRIDGE_IDS_IMAGE, nullptr, nullptr},
    {0, 0x2, 3, kImgIn, kImgOut, 0, nullptr, nullptr},
    {0, 0x10, 3, kMem, kMem, 0, nullptr, nullptr},
};

// The name is a text pointer cast to an integer here, while the image and host lists store string
// ids. Medium 0x508 joins the bits 0x400, 0x100 and 0x8 in one entry; negotiation narrows it to a
// bit the other side also offers.
ExchangeFormatDescriptor ExchangeFileFormats[EXCHANGE_FILE_FORMATS] = {
    {2, 0x8, 2, kFileIn, kFileOut, reinterpret_cast<uintptr_t>("Text"), "txt", nullptr},
    {0, 0x508, 0, kFileIn, kFileOut, 0, nullptr, nullptr},
    {0, 0x10, 0, kMem, kMem, 0, nullptr, nullptr},
    {0, 0x8000, 0, 0x200000F1u, 0x200000F1u, 0, nullptr, nullptr},
};

// Both capability words are zero, so no digit can pair and negotiation fails even where the format
// and medium agree.
ExchangeFormatDescriptor ExchangeNullFormats[EXCHANGE_NULL_FORMATS] = {
    {0, 0x0E, 0, 0, 0, 0, nullptr, nullptr},
    {0, 0x10, 0, 0, 0, 0, nullptr, nullptr},
};

ExchangeFormatDescriptor ExchangeVideoFormats[EXCHANGE_VIDEO_FORMATS] = {
    {0, 0x2, 3, kImgIn, kImgOut, 0, nullptr, nullptr},
};

ExchangeFormatDescriptor ExchangeScrapbookFormats[EXCHANGE_SCRAPBOOK_FORMATS] = {
    {0, 0x2, 3, kImgIn, kImgOut, 0, nullptr, nullptr},
};

// The index equals the format number, so the all-zero entry 0 must stay first and new formats go
// at the end.
ExchangeFormatDescriptor ExchangeHostFormats[EXCHANGE_HOST_FORMATS] = {
    {0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {1, 0x2, 1, kHost, kHost, BRIDGE_IDS_IMAGE, nullptr, nullptr},
    {2, 0x8, 8, kHost, kHost, BRIDGE_IDS_TEXT, "txt", nullptr},
    {3, 0x2, 1, kHost, kHost, BRIDGE_IDS_LOGO, nullptr, nullptr},
    {4, 0x2, 1, kHost, kHost, BRIDGE_IDS_TEXTURE, nullptr, nullptr},
    {5, 0x2, 1, kHost, kHost, BRIDGE_IDS_BACKGROUND, nullptr, nullptr},
};

}  // extern "C"
