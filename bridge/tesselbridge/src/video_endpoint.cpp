// The video endpoint: pictures to air through the video processor, and the video
// format record that answers components' format questions without it.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge_endpoints.h"
#include "endpoint_common.h"
#include "jrx32.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

VideoFormatRecord* g_format = nullptr;
std::string g_settingsPath;      // the settings file the record was filled from

// The data of code 2223 (native): the operation in the low 16 bits of the first word.
struct VideoRequest {
    uint32_t operation;
    int32_t argument;
    void* data;
};

VideoFormatRecord* fillFormat(const char* settings) {
    auto* rec = static_cast<VideoFormatRecord*>(std::calloc(1, sizeof(VideoFormatRecord)));
    if (!rec) return nullptr;
    g_settingsPath = settings ? settings : "";
    bridge::VideoFormatFromSettings(rec, [](const char* section, const char* key, const char* fallback) {
        char value[256] = {};
        if (g_settingsPath.empty()) return std::string(fallback);
        GetPrivateProfileStringA(section, key, fallback, value, sizeof value, g_settingsPath.c_str());
        return std::string(value);
    });
    return rec;
}

// The picture on a new frame of the video size, centred; where it is larger than
// the frame only the part inside the frame is drawn.
WrenImage* onVideoFrame(WrenImage* picture, int32_t width, int32_t height) {
    if (picture->width == width && picture->height == height) return WrenImageAddRef(picture);
    WrenImage* frame = WrenImageCreate(width, height, 1);
    if (!frame) return nullptr;
    bridge::FramePlacement p = bridge::CentreOnFrame(width, height, picture->width, picture->height);
    if (p.width > 0 && p.height > 0) {
        WrenImage* to = WrenViewCreate(frame);
        WrenImage* from = WrenViewCreate(picture);
        if (to && from && WrenViewRestrict(to, p.dx, p.dy, p.width, p.height) &&
            WrenViewRestrict(from, picture->originX + p.sx, picture->originY + p.sy, p.width, p.height))
            WrenImageCopy(to, from);
        WrenImageFree(from);
        WrenImageFree(to);
    }
    return frame;
}

// Takes (extra word set) or cues the picture on the processor.
intptr_t toAir(WrenImage* picture, bool take) {
    if (!picture || !g_format) return 0;
    // The processor reads its own frame's rows from the still: the frame handed to it
    // has the processor's size (the format record's keys are the same, its default not).
    int32_t width = int32_t(g_format->width), height = int32_t(g_format->height);
    JrxFrameSize(&width, &height);
    WrenImage* frame = onVideoFrame(picture, width, height);
    if (!frame) return 0;
    WrenLockInfo info{};
    if (!WrenImageLock(&info, frame, nullptr)) {
        WrenImageFree(frame);
        return 0;
    }
    WrenImagePublish(frame);
    // A still the processor did not load is not cued: the item loaded before would go instead.
    const bool loaded = JRX(2, info.stride, reinterpret_cast<intptr_t>(info.base)) != 0;
    if (loaded && take) {
        JRX(10, 0, 0);
        JRX(12, 1, 0);
    } else if (loaded) {
        JRX(11, 0, 0);
    }
    WrenImageUnlock(&info);
    WrenImageFree(frame);
    return loaded;
}

intptr_t exchange(uint32_t flags, void* data) {
    if (!data || !g_format) return 0;
    ComponentExchangeRecord r;
    ExchangeRecordRead(data, &r);
    intptr_t result = 1;
    if (flags & EXCHANGE_STEP_RECEIVER) {
        if (r.format.medium != EXCHANGE_MEDIUM_IMAGE) return 0;
        if (flags & EXCHANGE_STEP_CREATE) {
            result = bridge::CreateExchangeImage(r);
        }
        if ((flags & EXCHANGE_STEP_TRANSFER) && result) result = toAir(static_cast<WrenImage*>(r.data), r.extra != 0);
        if (flags & EXCHANGE_STEP_RELEASE) bridge::DropExchangeImage(r.data);
    } else {
        // Into a component: the size of the video, and no picture.
        if (flags & EXCHANGE_STEP_PREPARE) r.size = bridge::ImageSizeWord(g_format->width, g_format->height);
        if (flags & EXCHANGE_STEP_CREATE) {
            result = bridge::CreateExchangeImage(r);
        }
        if (flags & EXCHANGE_STEP_TRANSFER) {
            bridge::DropExchangeImage(r.data);
            result = 0;
        }
        if (flags & EXCHANGE_STEP_RELEASE) bridge::DropExchangeImage(r.data);
    }
    ExchangeRecordWrite(data, &r);
    return result;
}

intptr_t request(VideoRequest* q) {
    if (!q || !g_format) return 0;
    const int32_t operation = int16_t(q->operation & 0xFFFF);
    if (operation == VIDEO_OP_FORMAT) return VideoFormatAnswer(g_format, uint32_t(q->argument), q->data);
    return JRX(operation, q->argument, reinterpret_cast<intptr_t>(q->data));
}

}  // namespace

extern "C" intptr_t VideoEndpointNotify(ComponentInstance* self, ComponentInstance* partner, uint32_t code,
                                        uint32_t flags, void* data) {
    switch (code) {
    case CN_ATTACH: {
        self->formatCount = EXCHANGE_VIDEO_FORMATS;
        self->formats = ExchangeVideoFormats;
        std::free(g_format);
        g_format = fillFormat(BridgeEndpointSettingsPath(partner));
        if (!g_format) return 0;
        if (data) return 1;
        int32_t version = JRX(0, 0, 0);
        if (version == 0) return 0;
        g_format->flags |= 1;
        return version;
    }
    case CN_DETACH: {
        intptr_t r = 1;
        if (g_format && (g_format->flags & 1)) r = JRX(-1, 0, 0);
        std::free(g_format);
        g_format = nullptr;
        return r;
    }
    case CN_OPEN_VIEW:
    case CN_CLOSE_VIEW: return 1;
    case CN_EXCHANGE: return exchange(flags, data);
    case CN_VIDEO_REQUEST: return request(static_cast<VideoRequest*>(data));
    default: return 0;
    }
}
