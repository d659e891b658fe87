// The File menu's import and export commands: layouts, text, news-edit
// tables, EBU subtitles, the page script and images. The menu items ask for a
// file and send the work as a second command with the path in lParam, so that
// the host can issue the same work commands itself.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/page_api.h"
#include "api/page_files.h"
#include "data_sources.h"
#include "sources/win32/data_sources_win32.h"
#include "default_page.h"
#include "edit/command_support.h"
#include "edit/text_entry_input.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "colour_access.h"
#include "layout_file.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_export.h"
#include "page_image_export.h"
#include "page_script.h"
#include "redraw_queue.h"
#include "stl_import.h"
#include "text_model.h"
#include "tundra32.h"
#include "vlmhive.h"
#include "window/engine/charsets.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/files/file_commands.h"
#include "window/files/file_dialogs.h"
#include "window/host/host_exchange.h"
#include "window/playout/playout.h"
#include "window/strings.h"
#include "window/view/view_resizing.h"
#include "window/view/view_update.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

// Commands enter through fileCommand, which a static initialiser plugs into the command handler's
// seam along with the page export's callbacks. Layout load and save, page-script export and the
// image export of rolls and crawls take two passes: a dialog function sends a work id with a
// pointer to its stack buffer, and SendMessageA keeps that buffer alive until the work returns.
// Text, news-edit tables, subtitles and still images are done in one pass. The filter picked in
// the layout save dialog travels beside the message in g_layoutFilter.
int32_t& CgTransferSource();

namespace {

constexpr int kPath = 260;
constexpr int kRoll = 1, kCrawl = 2, kReveal = 3;
constexpr const char* kError = "Error in pagecore.dll";

// Set by exportLayout just before it sends 1229 and put back to 0 by saveLayout, so it counts for
// one save only.
uint16_t g_layoutFilter = 0;
// -1 means that nothing was picked; importNewsEditTable resets it before each browse.
int32_t g_newsEditChoice = -1;
int16_t g_exportInProgress = 0;

using Bracket = EditUpdateScope;

// The string as a filter block: fields split at ";", a last zero after them.
struct Filter {
    char text[CG_STRING_BYTES + 2] = {};
    explicit Filter(uint32_t id) {
        CgLoadString(nullptr, id, text);
        // "Load;Layouts;*.sly" becomes the fields "Load", "Layouts" and "*.sly"; the dialog
        // request takes the first as its title and the rest as the filter list.
        CgFilterTextSplit(text);
    }
};

void* instance() { return CgModuleInstance(); }
HWND hostMain() { return static_cast<HWND>(CgEngine().hostMainWindow); }

// The path with its extension replaced by ext (".SLY"), built within the
// working buffer; false when the name would not fit (nothing is written then).
bool withExtension(const char* path, const char* ext, char (&out)[kPath]) {
    if (!path) return false;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    // A dot counts only after the last backslash: "C:\a.b\page" is kept whole, while
    // "C:\a.b\page.txt" is cut to "C:\a.b\page".
    const size_t stem = dot && (!slash || dot > slash) ? size_t(dot - path) : std::strlen(path);
    // Equality is refused too, because the closing zero needs a byte: with ".SLY" the stem may
    // have at most 255 characters.
    if (stem + std::strlen(ext) >= sizeof out) return false;
    std::memcpy(out, path, stem);
    std::strcpy(out + stem, ext);
    return true;
}

void tooLong(const char* what) {
    const std::string text = std::string("The file name is too long: ") + what;
    TundraMessageBox(hostMain(), CG_BOX_ERROR, 30000, kError, text.c_str());
}

// A host page walk that types an import into the job's pages: the batch holds
// the import while the host walks (WM_COMMAND 888, lParam 1), then forgets it.
void walkImportText(const uint16_t* text, void* keyboardLayout, int16_t charset) {
    HostBatchSetImportText(text, keyboardLayout, charset);
    HostStartPageWalk(1);
    HostBatchEndImport();
}

void walkImportSubtitles(const StlSubtitleArray& stl) {
    // A negative count gives an empty list; cast directly to size_t it would ask for a huge one.
    // The vector lives until the batch has been ended below.
    std::vector<SubtitleRecord> records(size_t(std::max(stl.count, 0)));
    for (size_t i = 0; i < records.size(); ++i) SubtitleRecordFromStl(&stl.records[i], &records[i]);
    HostBatchSetSubtitles(records.data(), int32_t(records.size()));
    HostStartPageWalk(1);
    HostBatchEndImport();
}

// ---- the commands ----

void importLayout(void* window) {
    char path[kPath];
    Filter f(2725);
    // Cancel and failure both return 0, and then no work command is sent.
    if (CgFileOpenDialog(instance(), window, f.text, path, kPath))
        SendMessageA(static_cast<HWND>(window), WM_COMMAND, 1228, reinterpret_cast<LPARAM>(path));
}

void importText(LAYOUT_REC* page, void* window) {
    char path[kPath];
    Filter f(2724);
    if (!CgTextOpenDialog(instance(), window, f.text, path, kPath)) return;
    {
        Bracket b(1);
        uint16_t* text = TextFileReadAll(path);
        if (!text) {
            CgEngineMessage(2839, kError, CG_BOX_ERROR);
        } else {
            // The dialog that has just closed left this choice behind, so it has to be read before
            // another text dialog opens.
            const uint8_t choice = CgTextPlacementChoice();
            if (choice == TEXT_CHOICE_SUBTITLE) {
                HKL layout = GetKeyboardLayout(0);
                const uint32_t id = uint32_t(reinterpret_cast<uintptr_t>(layout));
                // The character set goes out one above its index: index 0 is passed as 1.
                walkImportText(text, layout, int16_t(LocaleCharsetIndex(id) + 1));
            } else {
                LayoutCompact(page);
                uint32_t flags = page->pTYPE == kCrawl ? 3 : 0;
                if (choice == TEXT_CHOICE_FORMATTED) flags |= ENTRY_ESCAPES;
                // The entry routine gets the address of a separate cursor, so text still holds the
                // start of the block for CgMemFree.
                const uint16_t* cursor = text;
                const int fitted = TextEntryInput(page, &cursor, nullptr, flags, nullptr);
                // Runs the deferred redraws until none is reported, before the page is compacted
                // and scrolled.
                while (EditFlushDeferredRedraw()) {
                }
                LayoutCompact(page);
                EditScrollToTop(page);
                // Only a warning: the page is still refreshed and its image published afterwards.
                if (!fitted) CgEngineMessage(2839, "Text File Import Warning", CG_BOX_ERROR);
                EditRefreshPage(page, REFRESH_BACKDROP);
                CgFrameImageChanged(page);
            }
            // Freed last, since both the page walk and the typing read from this buffer.
            CgMemFree(text);
        }
    }
    // Stands outside the inner block so that the update bracket has closed first; it also runs
    // when the file could not be read.
    EditUpdatePanelStatus(1);
}

void exportImage(LAYOUT_REC* page, void* window) {
    // The page type picks the route: reveals have no image export, rolls and crawls ask for a path
    // and go on through command 1214, and types 0, 4 and 5 are redrawn and handed to the library
    // at the page's own pixel size.
    const int type = page->pTYPE;
    if (type == kReveal) return;
    if (type == kRoll || type == kCrawl) {
        char path[kPath];
        Filter f(type == kRoll ? 2701 : 2702);
        if (CgFileSaveDialog(instance(), window, f.text, "KSF", path, kPath))
            SendMessageA(static_cast<HWND>(window), WM_COMMAND, 1214, reinterpret_cast<LPARAM>(path));
        return;
    }
    if (type != 0 && type != 4 && type != 5) return;
    Bracket b(0);
    // Raised around the redraw alone, so code that reads CgExportInProgress sees it only while
    // this render runs.
    g_exportInProgress = 1;
    EditRefreshPage(page, REFRESH_BACKDROP);
    g_exportInProgress = 0;
    CgFrameImageChanged(page);
    ExportImageThroughLibrary(page, static_cast<WrenImage*>(LayoutGetFrameImage(page)), nullptr, 0, 0,
                              page->pXPIXELS, page->pYLINES);
}

void exportLayout(void* window) {
    // Cleared before the dialog, so that a cancelled save leaves no earlier choice for the next
    // 1229.
    g_layoutFilter = 0;
    char path[kPath];
    Filter f(2726);
    if (!CgFileSaveDialog(instance(), window, f.text, "sly", path, kPath)) return;
    // Must be stored before the message goes out, because saveLayout reads it while SendMessageA
    // is still waiting.
    g_layoutFilter = CgSaveFilterIndex();
    SendMessageA(static_cast<HWND>(window), WM_COMMAND, 1229, reinterpret_cast<LPARAM>(path));
}

void exportKwm(void* window) {
    char path[kPath];
    Filter f(2723);
    if (CgFileSaveDialog(instance(), window, f.text, "kwm", path, kPath))
        SendMessageA(static_cast<HWND>(window), WM_COMMAND, 1235, reinterpret_cast<LPARAM>(path));
}

// Callback of RegBrowse: it only notes the number, and importNewsEditTable applies it once the
// browse has returned.
int32_t newsEditChosen(int32_t, int32_t number, void*, int32_t) {
    g_newsEditChoice = number;
    return 1;
}

void showNewsEditTable(int index, int flag) {
    if (auto fn = CgFileCommandHooks().newsEditShowTable) fn(index, flag);
}

void importNewsEditTable(LAYOUT_REC* page, void* window) {
    char path[kPath];
    Filter f(2724);
    if (!CgFileOpenDialog(instance(), window, f.text, path, kPath)) return;
    Bracket b(0);
    NewsTableImportFile(path);
    TE_RECORD* te = LayoutCurTE(page);
    // The mask keeps the slot within 0 to 31: a group byte of 33 uses slot 1.
    if (te) page->newseditTable[te->txGroupByte & 31] = 0;
    showNewsEditTable(-1, 1);
    g_newsEditChoice = -1;
    // The transfer source is shared state: it is switched for this browse only and put back right
    // after it.
    int32_t& transfer = CgTransferSource();
    const int32_t keep = transfer;
    transfer = 3;
    RegBrowse(window, 5, 0xC0, nullptr, newsEditChosen);
    transfer = keep;
    // Fetched again because the browse ran in between; the earlier pointer need not be the current
    // text any more.
    te = LayoutCurTE(page);
    // Without a pick, or without a current text, no index is set.
    if (g_newsEditChoice != -1 && te) LayoutSetNewseditIndex(page, te, g_newsEditChoice);
    showNewsEditTable(-1, 1);
    showNewsEditTable(te ? LayoutGetNewseditIndex(page, te) : -1, 1);
    if (auto fn = CgFileCommandHooks().focusNewsEditText) fn();
}

void importEbu(void* window) {
    char path[kPath];
    Filter f(2738);
    if (!CgFileOpenDialog(instance(), window, f.text, path, kPath)) return;
    Bracket b(0);
    StlGsiRecord record;
    StlInitTextRecord(&record);
    // The array is shared and the callback appends to it, so a count left from before would put
    // old subtitles ahead of the new ones.
    StlSubtitles().count = 0;
    StlImportFile(path, nullptr, StlAppendSubtitleRecord);
    walkImportSubtitles(StlSubtitles());
    StlSubtitles().count = 0;
    StlFreeSubtitleArray();
}

// The settings can add bits to the caller's format but not remove any: format 6 with a setting of
// 1 gives 7.
uint32_t exportFlags(uint32_t format) { return format | uint32_t(CgSettings().imageExport); }

// Unlike exportImage, this exports directly after the dialog, without a second command, and with
// its own format value.
void exportRollImages(LAYOUT_REC* page, void* window) {
    if (page->pTYPE != kRoll && page->pTYPE != kCrawl) return;
    char path[kPath];
    Filter f(623);
    if (!CgFileSaveDialog(instance(), window, f.text, "KSF", path, kPath)) return;
    Bracket b(0);
    CgExportPageImages(page, path, nullptr, exportFlags(14));
}

void exportPageImages(LAYOUT_REC* page, const char* path) {
    if (!path) return;
    Bracket b(0);
    CgExportPageImages(page, path, nullptr, exportFlags(6));
}

void loadLayout(LAYOUT_REC* page, const char* given) {
    Bracket b(1);
    // The open edit and the data sources belong to the page about to be replaced, so both are
    // closed before anything is loaded.
    LayoutEndPendingEdit(page, 1);
    LayoutCloseDataSources(page);
    char path[kPath] = {};
    // A cut name would load some other file: a name that does not fit is a failed load.
    const bool fits = std::strlen(given) < sizeof path;
    if (fits) std::snprintf(path, sizeof path, "%s", given);
    if (!fits) {
        CgEngineMessage(2843, kError, CG_BOX_ERROR);
    } else if (!path[0]) {
        // An empty path is a valid request: it brings back the default page instead of reading a
        // file.
        LayoutResetToDefault(page, 1, 1);
        EditRefreshPage(page, REFRESH_BACKDROP);
        CgFrameImageChanged(page);
    } else if (LayoutLoadRaw(page, path, 0) != 0) {
        CgEngineMessage(2843, kError, CG_BOX_ERROR);
    }
    // Runs on every outcome, a failed load included, because the data sources were closed above in
    // each case.
    DataSourcesAfterPageLoad(CgCommandSeams().queryContext(), page);
    EditSwitchMode(3);
}

// The converted copy is written only when the whole rebuild succeeded: a
// failed rebuild leaves the earlier file as it was.
int saveConverted(LAYOUT_REC* page, const char* path) {
    auto* block = static_cast<LAYOUT_REC*>(CgMemAlloc(LAYOUT_REC_BYTES));
    if (!block) return 0;
    std::memset(block, 0, LAYOUT_REC_BYTES);
    int written = 0;
    // The order matters: the work block is allocated only after the transfer succeeded, and freed
    // only if it was allocated. If either step fails, written stays 0 and no file is touched.
    if (PageApiTransferSly(block, page, LAYOUT_REC_BYTES) && LayoutAllocWorkBlock(block)) {
        written = LayoutSaveRaw(block, path, 0) > 0;
        LayoutFreeWorkBlock(block);
    }
    CgMemFree(block);
    return written;
}

int saveLayout(LAYOUT_REC* page, const char* given) {
    LayoutCompact(page);
    char path[kPath];
    int written = 0;
    {
        Bracket b(0);
        if (!withExtension(given, ".SLY", path)) {
            // A null path also fails in withExtension, so an empty text stands in for it in the
            // message.
            tooLong(given ? given : "");
        } else if (g_layoutFilter == 2) {
            written = saveConverted(page, path);
        } else {
            written = LayoutSaveRaw(page, path, 1) > 0;
        }
        EditScrollToTop(page);
    }
    // Reset after failed saves as well; otherwise a later 1229 sent without the dialog would still
    // write the converted form.
    g_layoutFilter = 0;
    return written;
}

int exportPageScript(LAYOUT_REC* page, const char* given) {
    Bracket b(0);
    char path[kPath];
    if (!withExtension(given, ".KWM", path)) {
        tooLong(given ? given : "");
        return 0;
    }
    const int done = KwmExportLayout(uint32_t(CgSettings().kwmOptions), page, path);
    EditScrollToTop(page);
    return done;
}

// Menu ids open dialogs and the four work ids act on the path in lParam. A work command with no
// path, or sent from another thread, is dropped before the pointer is read.
intptr_t fileCommand(LAYOUT_REC* page, void* window, uint32_t id, intptr_t lParam) {
    if (!page) return 1;
    // The work commands carry a path: only from this thread is it an address of ours.
    const bool work = id == 1214 || id == 1228 || id == 1229 || id == 1235;
    if (work && (!lParam || !CgLocalSender())) return 1;
    const char* path = reinterpret_cast<const char*>(lParam);
    switch (id) {
    case 110: importLayout(window); break;
    case 111: importText(page, window); break;
    case 113: exportImage(page, window); break;
    case 114: exportLayout(window); break;
    case 116: exportKwm(window); break;
    case 118: importNewsEditTable(page, window); break;
    case 119: importEbu(window); break;
    case 174: exportRollImages(page, window); break;
    case 1214: exportPageImages(page, path); break;
    case 1228: loadLayout(page, path); break;
    case 1229: saveLayout(page, path); break;
    case 1235: exportPageScript(page, path); break;
    default: break;
    }
    // The results of the save and export routines are not passed on: done, failed, dropped and
    // unknown commands all return 1.
    return 1;
}

// ---- the page export's window side ----

void exportStatus(int id, int number, const char* text) {
    // With an id, the loaded string is the format for number and text is ignored; with id 0, text
    // is shown as given.
    if (id) {
        char format[CG_STRING_BYTES];
        CgLoadString(nullptr, uint32_t(id), format);
        // The 16 extra bytes leave room for the number, which takes at most 11 characters with its
        // sign.
        char shown[CG_STRING_BYTES + 16];
        std::snprintf(shown, sizeof shown, format, number);
        CgSetStatusText(shown);
    } else {
        CgSetStatusText(text);
    }
}

int exportAsk(const char* text) {
    static const char* const buttons[3] = {"Yes", "Yes to all", "No"};
    // The address of the button labels goes into the argument where the other boxes here pass
    // 30000.
    return TundraMessageBox(hostMain(), 0x700003u, reinterpret_cast<uintptr_t>(buttons), "Warning in pagecore.dll",
                            text);
}

const char* wrenmixKey() {
    // Static, so that the returned pointer outlives the call; the next call overwrites the text.
    static std::string key;
    key = ConfigReadText("Configuration", "WRENMIX", "NONE", 64);
    return key.c_str();
}

// The initialiser runs while the module's statics are set up, so the seam and the hooks are filled
// without any start-up call. The bool exists only to trigger it.
const bool g_installed = [] {
    CgCommandSeams().fileCommand = fileCommand;
    PageExportHooks& h = CgPageExportHooks();
    h.status = exportStatus;
    h.askOverwrite = exportAsk;
    h.frameImageChanged = CgFrameImageChanged;
    h.wrenmixKey = wrenmixKey;
    h.resizing = CgViewSetResizing;
    // Command 999 goes to the effects dialog before 900, which carries the path.
    h.animationExport = [](const char* path) {
        CgEffectsDialog(WM_COMMAND, 999, 0);
        CgEffectsDialog(WM_COMMAND, 900, reinterpret_cast<intptr_t>(path));
    };
    return true;
}();

}  // namespace

uint16_t& CgLayoutFilterChoice() { return g_layoutFilter; }
int16_t& CgExportInProgress() { return g_exportInProgress; }
FileCommandHooks& CgFileCommandHooks() {
    // All entries start as NULL, and as a function-local static the table is ready even for
    // callers that run during static initialisation.
    static FileCommandHooks h{};
    return h;
}
intptr_t CgFileCommand(LAYOUT_REC* page, void* window, uint32_t id, intptr_t lParam) {
    return fileCommand(page, window, id, lParam);
}

void CgFrameImageChanged(LAYOUT_REC* page) {
    if (!page) return;
    // A page without a frame image publishes nothing, but the thumbnail is still requested.
    if (auto* image = static_cast<WrenImage*>(LayoutGetFrameImage(page))) WrenImagePublish(image);
    PostageRequestRender();
}
