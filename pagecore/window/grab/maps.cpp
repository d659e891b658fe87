// The logo map page, the texture map dialog and the character map dialog.
#include "window/grab/maps.h"
#include "window/specs/style_samples.h"

#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "api/page_api.h"
#include "edit_mode_switch.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "redraw_queue.h"
#include "line_layout.h"
#include "text_model.h"
#include "text_render.h"
#include "tundra32.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/grab/grab_maps_ids.h"
#include "window/host/library_items.h"
#include "window/engine/neighbour_hooks.h"
#include "window/specs/size_page.h"
#include "window/strings.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

// Drives three grids of buttons: one places, defines and deletes a page's logos, one defines,
// picks and deletes textures, and one types characters. The window procedures turn button
// notifications into library calls or key dispatches on the current layout, which they fetch anew
// instead of holding on to it. The texture and character dialogs take an undo snapshot and a
// checksum when they open, and Cancel goes back only if the checksum differs. The logo page takes
// no snapshot; it can sit inside another window and so passes colour and mouse messages to its
// parent. Character pictures are rendered on a clone of the page that lives only while the buttons
// are filled.
enum : UINT { kSetAttribute = 0x40E, kPictureRect = 0x416, kAccelerators = WM_USER + 121, kFocusSlot = WM_USER + 123 };
enum : WPARAM { kCaption = 0x171, kTooltip = 0x1D0 };
enum : WORD { kClick = 0, kDoubleClick = 5, kDrag = 15, kRightClick = 18 };

// Goes back to 0 when a logo page opens. A click on an empty slot and the deletion of a logo leave
// it alone, so kFocusSlot returns to the button placed or defined before.
int g_logoSlot = 0;
HWND g_logoPage = nullptr;  // the open logo map page

// Texture map: the slot chosen and the page's checksum when the dialog opened.
int g_textureSlot = 0;
uint32_t g_textureCrc = 0;
// Kept apart from the texture map's checksum, so that neither dialog overwrites the value the
// other one compares on Cancel.
uint32_t g_charCrc = 0;

HWND hostMain() { return static_cast<HWND>(CgEngine().hostMainWindow); }

// With all bits set MessageBeep gives the plain beep instead of one of the sounds tied to message
// box icons.
void beep() { MessageBeep(UINT(-1)); }

// Called after a logo slot is defined or deleted. Placing a logo goes through the key dispatch and
// does not set the flag here.
void markChanged() { CgEngine().pageEdited = 1; }

// The size page's height and width positioners, set by value as 16-bit numbers.
enum : int { kSizeHeight = 1540, kSizeWidth = 1530 };
enum : UINT { kPositionerSet = 0x521 };
enum : WPARAM { kI16ByValue = 0x1400 };

// Puts the logo of a slot on the page by dispatching a key, then brings the size form, the focus
// and the style buttons up to date. An undefined slot only beeps and leaves the remembered slot
// unchanged.
void placeLogo(HWND page, int slot) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!LibrarySlotDefined(p, LIBRARY_LOGOS, slot)) {
        beep();
        return;
    }
    g_logoSlot = slot;
    // The slot is stored before the key is dispatched, so that the command already finds the new
    // choice in the editor state.
    CgEditorState().chosenSymbol = slot;
    EditDispatchKey(1173, 1, 1);
    // The placed logo's size goes into the size page's graphic form.
    if (HWND form = static_cast<HWND>(TypeSpecsPage().graphicForm))
        if (GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr) {
            // The current graphic element is read after the dispatch, so the numbers are those of
            // the element the command left current. gSize holds the width at index 0 and the
            // height at index 1.
            SendDlgItemMessageA(form, kSizeHeight, kPositionerSet, kI16ByValue, LPARAM(ge->gSize[1]));
            SendDlgItemMessageA(form, kSizeWidth, kPositionerSet, kI16ByValue, LPARAM(ge->gSize[0]));
        }
    if (CgEngine().viewWindow) SetFocus(static_cast<HWND>(CgEngine().viewWindow));
    if (auto refresh = CgNeighbourHooks().refreshStyleButtons) refresh(0xFFFFFFFFu, 1);
    (void)page;
}

// The slot is remembered whatever the outcome; the page is marked as edited only when the library
// call returns 0.
void defineLogo(HWND page, int slot) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!p) return;
    g_logoSlot = slot;
    if (LibraryDefineItem(p, page, IDC_LOGO_FIRST + slot, LIBRARY_LOGOS, slot, -1, 0) == 0) markChanged();
}

void undefineLogo(HWND page, int slot) {
    char text[CG_STRING_BYTES];
    CgLoadString(nullptr, IDS_LOGO_UNDEFINE, text);
    // An answer other than Yes ends here, before the slot, the button or the edited flag is
    // touched.
    if (TundraMessageBox(page, 0x10000004u, 30000, "Logo Dialog in pagecore.dll", text) != TUNDRA_ID_YES) return;
    LibrarySlotDelete(CgCurrentLayout(), LIBRARY_LOGOS, slot);
    LibraryButtonReset(GetDlgItem(page, IDC_LOGO_FIRST + slot), LIBRARY_LOGOS);
    markChanged();
}

void showTextureName(HWND dialog, int slot) {
    // The string is a named local because the message carries only a pointer to its characters; it
    // has to live until SendMessage returns.
    const std::string name = LibrarySlotName(CgCurrentLayout(), LIBRARY_TEXTURES, slot);
    SendDlgItemMessageA(dialog, IDC_TEXTURE_NAME, kSetAttribute, kCaption, LPARAM(name.c_str()));
}

// Cancel for the texture and character maps. The page is summed again and compared with the value
// from the opening; equal sums leave the page as it is, and without a current page nothing
// happens.
void restoreWhenChanged(uint32_t crc) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (p && LayoutComputeCRC(p) != crc) UndoPopSnapshot(p);
}

// The character map's pictures: a working copy of the page holds one text element
// made from the caret element's attributes at height 24 (width 24 x the pixel
// aspect; no style group, shadow, edge, runs, box or extended style), and the
// engine's text renderer draws each character in a box of the button's picture
// size, its baseline at 7/8 of the height, on grey. The page itself is not touched.
constexpr uint32_t kCharBackground = 0xFF707070u;
// Pixels added on each of the four sides: a 20 x 24 picture is drawn in an 84 x 88 work image, and
// the middle 20 x 24 are copied out.
constexpr int kCharMargin = 32;

class CharacterPainter {
public:
    // Prepares the clone once, so that picture() has only to swap a character. A failed step
    // leaves te_ null, which ready() reports; the clone, if made, is still freed by the
    // destructor.
    explicit CharacterPainter(LAYOUT_REC* page) {
        const TE_RECORD* caret = page ? EditGetCaretTE(page) : nullptr;
        if (!caret) return;
        const TE_RECORD attributes = *caret;
        clone_ = PageApiCloneLayout(page, 4);
        if (!clone_) return;
        te_ = LayoutCurTE(clone_);
        if (!te_) return;
        // The clone's own link and id are saved around the copy, since the attribute bytes come
        // from another element and must not replace the clone's place in its chain.
        const int16_t next = te_->txTENext, id = te_->txID;
        std::memcpy(te_, &attributes, 30);
        te_->txTENext = next;
        te_->txID = id;
        te_->txTEExt = -1;
        te_->txHeight = 24;
        // A ratio of zero or less counts as 1. The width is cut to a whole number: a ratio of 0.9
        // gives 24 x 0.9 = 21.6, stored as 21.
        const double aspect = CgSettings().pixelAspect > 0 ? CgSettings().pixelAspect : 1.0;
        te_->txWidth = int16_t(24 * aspect);
        TxSetCGroup(te_, 0);
        te_->txShadow = 0;
        te_->txEdge = 0;
        te_->txFlags = uint16_t((te_->txFlags & ~(TX_XLINK | TX_GOTEXT)) | TX_TABLESS);
        te_->txSCaps &= uint8_t(~TX_NEWSTYLE);
        TxSetLocalMod(te_, true);
        // The element needs text of its own, as the copied attributes come without usable text.
        // The new cell holds character 0 and the link -1, which makes an empty text that txFirst
        // then points to.
        const int end = LayoutAllocCells(clone_, 8);
        if (end < 0) {
            te_ = nullptr;
            return;
        }
        *LayoutRec<TX_CHAR>(clone_, end) = TX_CHAR{0, 0, 0, 0, -1};
        te_->txFirst = int16_t(end);
        te_->txIndex = 0;
        LayoutSetCurTE(clone_, te_);
        // 'A' is only a placeholder that makes the text one character long. picture() overwrites
        // it in place, so no cell has to be allocated per code.
        if (LayoutInsertChar(clone_, 0, 'A', 0, 0, 0) < 0) te_ = nullptr;
    }
    ~CharacterPainter() {
        if (!clone_) return;
        // The image is detached first, so that freeing the clone finds no frame image on it.
        LayoutSetFrameImage(clone_, nullptr);
        PageApiFreeLayout(clone_);
    }
    // Must be true before picture() is called, which uses the clone and its element without
    // testing them.
    bool ready() const { return te_ != nullptr; }

    // Renders one code into a bitmap of the button's picture size, or returns NULL when there is
    // no area, work block or image. The bitmap is made from the small image before that image is
    // freed, and the caller hands it to the button.
    HBITMAP picture(HWND button, int code) {
        RECT r{};
        SendMessageA(button, kPictureRect, 0, LPARAM(&r));
        // A button that leaves the rectangle empty is measured by its whole client area instead.
        if (r.right <= r.left || r.bottom <= r.top) GetClientRect(button, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        LayoutWorkBlock* block = LayoutGetWorkBlock(clone_);
        if (w <= 0 || h <= 0 || !block) return nullptr;
        // Drawn into a margin around the picture, so that a character wider or
        // taller than the button is cut by the picture's edges only.
        const int pw = w + 2 * kCharMargin, ph = h + 2 * kCharMargin;
        WrenImage* work = WrenImageCreate(pw, ph, 1);
        WrenImage* image = WrenImageCreate(w, h, 1);
        if (!work || !image) {
            WrenImageFree(work);
            WrenImageFree(image);
            return nullptr;
        }
        // The one character of the text is replaced where it stands; the widths must then be
        // computed again before the bounds are read, or the ink would still be the previous
        // character's.
        LayoutRec<TX_CHAR>(clone_, te_->txFirst)->txChar = uint16_t(code);
        LayoutSetCurTE(clone_, te_);
        TESetDirty(te_);  // measured again for the new character
        LayoutUpdateCharWidths(clone_);
        const int32_t ox = block->renderOrigin[0], oy = block->renderOrigin[1];
        // The right and bottom edges are inclusive, hence the -1: a width of 84 at origin 0 covers
        // 0 to 83.
        const EngineRect box{ox, oy, ox + pw - 1, oy + ph - 1};
        // Centred across by its ink, the baseline at 7/8 of the picture's height.
        te_->txTLXPos = 0;
        // For h = 24 the baseline lies 24 * 7 / 8 = 21 pixels below the picture's top, so 53 below
        // the work image's top.
        te_->txBase = int16_t(oy + kCharMargin + h * 7 / 8);
        EngineRect ink{};
        LayoutGetTEBounds(clone_, &ink, BOUNDS_NO_MARGIN, nullptr);
        // The bounds were measured with the element at 0. With w = 20 and ink from 3 to 12, 10
        // wide, the shift is (20 - 10) / 2 - 3 = 2, which puts the ink at 5 to 14 of the picture.
        te_->txTLXPos = int16_t(ox + kCharMargin + (w - (ink.right - ink.left + 1)) / 2 - ink.left);
        // The work image is the clone's frame only while the character is rendered. The earlier
        // one is put back because the work image is freed below.
        void* kept = LayoutGetFrameImage(clone_);
        LayoutSetFrameImage(clone_, work);
        WrenImageFillPixel(work, kCharBackground);
        LayoutRenderTE(clone_, &box, TEXT_RENDER_NO_SHADOW, nullptr);
        LayoutSetFrameImage(clone_, kept);
        WrenLockInfo from{}, to{};
        if (WrenImageLock(&from, work, nullptr)) {
            if (WrenImageLock(&to, image, nullptr)) {
                // Copied row by row, as the two images have different strides. The source starts
                // 32 rows down and 32 pixels of 4 bytes in, which leaves the margin out.
                for (int y = 0; y < h; ++y)
                    std::memcpy(to.base + ptrdiff_t(y) * to.stride,
                                from.base + ptrdiff_t(y + kCharMargin) * from.stride + kCharMargin * 4, size_t(w) * 4);
                WrenImageUnlock(&to);
            }
            WrenImageUnlock(&from);
        }
        WrenImageFree(work);
        HBITMAP bitmap = static_cast<HBITMAP>(WrenImageBitmap(image));
        WrenImageFree(image);
        return bitmap;
    }

private:
    LAYOUT_REC* clone_ = nullptr;
    TE_RECORD* te_ = nullptr;
};

// The bitmaps the buttons show go with the dialog.
void dropPictures(HWND dialog, int first, int count) {
    for (int i = 0; i < count; ++i)
        if (HWND b = GetDlgItem(dialog, first + i)) LibraryButtonSetPicture(b, nullptr);
}

// Types one code into the page. When the key made another text element current, or glyph
// processing is on, the deferred redraws are carried out at once. The elements are compared by
// address only.
void typeCode(int code) {
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* before = p ? LayoutCurTE(p) : nullptr;
    EditDispatchKey(code, 1, 0);
    TE_RECORD* after = p ? LayoutCurTE(p) : nullptr;
    if (after != before || CgSettings().glyphProcessing) EditFlushAllDeferredRedraws();
}

}  // namespace

int ForwardToParent(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    HWND w = static_cast<HWND>(window);
    HWND parent = GetParent(w);
    // GetParent also returns the owner of a popup, so the style is tested too: a page run as a
    // modal popup keeps its messages to itself.
    if (!parent || (GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD) == 0) return 0;
    switch (message) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_ERASEBKGND:
        *result = SendMessageA(parent, message, wParam, lParam);
        return 1;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: {
        // The macros keep the sign, so points left of or above the window stay negative. For a
        // child at (40, 10) in its parent, a click at (5, 7) is passed on as (45, 17).
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MapWindowPoints(w, parent, &pt, 1);
        *result = SendMessageA(parent, message, wParam, MAKELPARAM(pt.x, pt.y));
        return 1;
    }
    default: return 0;
    }
}

int LogoMapCurrentSlot() { return g_logoSlot; }

extern "C" intptr_t PageLogoMapProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND page = static_cast<HWND>(window);
    intptr_t forwarded = 0;
    switch (message) {
    case WM_INITDIALOG:
        g_logoPage = page;
        CgStyleWindows().logoWindow = page;  // the logo buttons take the library's names with the panel's refreshes
        g_logoSlot = 0;
        for (int s = 0; s < LOGO_SLOTS; ++s) LibraryShowItemName(GetDlgItem(page, IDC_LOGO_FIRST + s), LIBRARY_LOGOS, s);
        SetFocus(GetDlgItem(page, IDC_LOGO_FIRST));
        if (hostMain())
            SendMessageA(hostMain(), kAccelerators, 0,
                         LPARAM(LoadAcceleratorsA(static_cast<HINSTANCE>(CgModuleInstance()), "LOGO_ACCEL")));
        // FALSE because the focus was set above; TRUE would let the dialog manager move it to its
        // own default control.
        return FALSE;
    case kFocusSlot: SetFocus(GetDlgItem(page, IDC_LOGO_FIRST + g_logoSlot)); return TRUE;
    case WM_DESTROY:
        // Cleared only if it still names this page, so that a page opened in the meantime stays
        // registered.
        if (g_logoPage == page) g_logoPage = nullptr;
        if (CgStyleWindows().logoWindow == page) CgStyleWindows().logoWindow = nullptr;
        // The buttons still exist here, since a window gets WM_DESTROY before its children are
        // destroyed.
        dropPictures(page, IDC_LOGO_FIRST, LOGO_SLOTS);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id >= IDC_LOGO_FIRST && id < IDC_LOGO_FIRST + LOGO_SLOTS) {
            const int slot = id - IDC_LOGO_FIRST;
            // A click places the logo, a right click defines the slot and a drag deletes it after
            // a question; other notifications from the buttons are taken without effect.
            if (code == kClick) placeLogo(page, slot);
            else if (code == kRightClick) defineLogo(page, slot);
            else if (code == kDrag) undefineLogo(page, slot);
            return TRUE;
        }
        // These commands reach the first 12 slots only. Unlike a click, which beeps on an empty
        // slot, they go on to define it.
        if (id >= LOGO_CMD_PLACE_FIRST && id < LOGO_CMD_PLACE_FIRST + 12) {
            const int slot = id - LOGO_CMD_PLACE_FIRST;
            if (LibrarySlotDefined(CgCurrentLayout(), LIBRARY_LOGOS, slot)) placeLogo(page, slot);
            else defineLogo(page, slot);
            return TRUE;
        }
        if (id >= LOGO_CMD_OTHER_FIRST && id < LOGO_CMD_OTHER_FIRST + 12) return TRUE;
        break;
    }
    default:
        if (ForwardToParent(page, message, wParam, lParam, &forwarded)) {
            SetWindowLongPtrA(page, DWLP_MSGRESULT, forwarded);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// NULL stands for the open logo page. Without one, or with a handle whose window is gone, nothing
// is done.
void LogoMapRefresh(void* page) {
    HWND p = static_cast<HWND>(page ? page : g_logoPage);
    if (!p || !IsWindow(p)) return;
    for (int s = 0; s < LOGO_SLOTS; ++s) LibraryShowItemName(GetDlgItem(p, IDC_LOGO_FIRST + s), LIBRARY_LOGOS, s);
}

extern "C" intptr_t DlgTextureMapProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    HWND d = static_cast<HWND>(window);
    LAYOUT_REC* p = CgCurrentLayout();
    switch (message) {
    case WM_INITDIALOG:
        if (p) {
            // Compacting comes before the snapshot and the checksum, so that its own changes to
            // the page do not count as an edit on Cancel.
            LayoutCompact(p);
            UndoPushSnapshot(p);
            g_textureCrc = LayoutComputeCRC(p);
        }
        g_textureSlot = 0;
        for (int s = 0; s < TEXTURE_SLOTS; ++s)
            LibraryShowItemName(GetDlgItem(d, IDC_TEXTURE_FIRST + s), LIBRARY_TEXTURES, s);
        showTextureName(d, 0);
        SetFocus(GetDlgItem(d, IDC_TEXTURE_FIRST));
        return FALSE;
    case WM_DESTROY: dropPictures(d, IDC_TEXTURE_FIRST, TEXTURE_SLOTS); return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id >= IDC_TEXTURE_FIRST && id < IDC_TEXTURE_FIRST + TEXTURE_SLOTS) {
            // A notification of whatever kind selects the slot, so Define, Delete and OK work on
            // the button touched last.
            g_textureSlot = id - IDC_TEXTURE_FIRST;
            if ((code == kRightClick || code == kDoubleClick) && p)
                LibraryDefineItem(p, d, id, LIBRARY_TEXTURES, g_textureSlot, -1, 1);
            showTextureName(d, g_textureSlot);
            return TRUE;
        }
        switch (id) {
        case IDC_TEXTURE_DEFINE:
            if (p) LibraryDefineItem(p, d, IDC_TEXTURE_FIRST + g_textureSlot, LIBRARY_TEXTURES, g_textureSlot, -1, 1);
            showTextureName(d, g_textureSlot);
            return TRUE;
        case IDC_TEXTURE_DELETE:
            LibrarySlotDelete(p, LIBRARY_TEXTURES, g_textureSlot);
            LibraryButtonReset(GetDlgItem(d, IDC_TEXTURE_FIRST + g_textureSlot), LIBRARY_TEXTURES);
            showTextureName(d, g_textureSlot);
            return TRUE;
        case 883:
            if (CgEngine().controlWindow) SendMessageA(static_cast<HWND>(CgEngine().controlWindow), WM_COMMAND, 883, 0);
            return TRUE;
        // The slot goes out plus one, which keeps 0 free for Cancel: slot 0 gives 1, slot 31 gives
        // 32.
        case IDOK: EndDialog(d, g_textureSlot + 1); return TRUE;
        case IDCANCEL:
            restoreWhenChanged(g_textureCrc);
            EndDialog(d, 0);
            return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

extern "C" intptr_t DlgCharMapProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND d = static_cast<HWND>(window);
    LAYOUT_REC* p = CgCurrentLayout();
    switch (message) {
    case WM_INITDIALOG:
        if (p) {
            LayoutCompact(p);
            UndoPushSnapshot(p);
            g_charCrc = LayoutComputeCRC(p);
        }
        {
        // One painter, and so one clone, serves the whole loop; the block around it frees the
        // clone before the dialog is used. Without a caret element the painter is not ready and
        // the buttons get their tooltips only.
        CharacterPainter painter(p);
        for (int code = 32; code <= 255; ++code) {
            HWND b = GetDlgItem(d, code + IDC_CHAR_CODE_OFFSET);
            if (!b) continue;
            if (painter.ready())
                if (HBITMAP bitmap = painter.picture(b, code)) LibraryButtonSetPicture(b, bitmap);
            // The longest text, such as that for code 255, has 13 characters and a closing zero,
            // well within 32 bytes.
            char tip[32];
            std::snprintf(tip, sizeof tip, "%c (Ascii %d)", char(code), code);
            SendMessageA(b, kSetAttribute, kTooltip, LPARAM(tip));
        }
        }
        return TRUE;
    case WM_CHAR: typeCode(int(wParam & 0xFF)); return TRUE;
    // 224 buttons stand for the codes 32 to 255.
    case WM_DESTROY: dropPictures(d, IDC_CHAR_FIRST, 224); return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id >= IDC_CHAR_FIRST && id < IDC_CHAR_FIRST + 224) {
            // The button ids are the codes plus a fixed offset, the same one the opening loop
            // adds, so subtracting it gives the code back.
            if (HIWORD(wParam) == kClick) typeCode(id - IDC_CHAR_CODE_OFFSET);
            return TRUE;
        }
        switch (id) {
        case IDC_CHAR_BACKSPACE: typeCode(8); return TRUE;
        case 883:
            if (CgEngine().controlWindow) SendMessageA(static_cast<HWND>(CgEngine().controlWindow), WM_COMMAND, 883, 0);
            return TRUE;
        case IDOK: EndDialog(d, 1); return TRUE;
        case IDCANCEL:
            restoreWhenChanged(g_charCrc);
            EndDialog(d, 0);
            return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    (void)lParam;
    return FALSE;
}

namespace {
// The open logo page shows the slots again whenever the page changes.
struct LogoHookIn {
    // A static object sets the hook when the module starts, before a logo page exists; until one
    // opens the refresh finds no page and returns.
    LogoHookIn() { EditModeSwitchHooksGet().logoButtonsRefresh = [] { LogoMapRefresh(nullptr); }; }
};
LogoHookIn g_logoHookIn;

// These three wrappers have the exact type and calling convention Windows expects of a dialog
// procedure and pass the arguments on unchanged.
INT_PTR CALLBACK logoProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PageLogoMapProc(w, m, wp, lp); }
INT_PTR CALLBACK textureProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgTextureMapProc(w, m, wp, lp); }
INT_PTR CALLBACK charProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgCharMapProc(w, m, wp, lp); }
}  // namespace

intptr_t MapsRunDialog(void* parent, int which, intptr_t parameter) {
    HINSTANCE inst = static_cast<HINSTANCE>(CgModuleInstance());
    HWND owner = static_cast<HWND>(parent);
    switch (which) {
    case MAP_LOGOS: {
        // The logo page's template is a child form (it is also a page of the
        // specs window); run modally it becomes a captioned popup.
        HRSRC res = FindResourceA(inst, "Q_LOGOMAP", MAKEINTRESOURCEA(5));
        HGLOBAL loaded = res ? LoadResource(inst, res) : nullptr;
        const DWORD bytes = res ? SizeofResource(inst, res) : 0;
        const auto* bits = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
        // 26 bytes is the fixed part of an extended template: 16 up to and including the style, 2
        // for the control count and 8 for position and size. The -1 equals the dialog functions'
        // own failure result.
        if (!bits || bytes < 26) return -1;
        // Resource memory is not to be written to, so the style is changed in a copy, which lives
        // until the modal call returns.
        std::vector<uint8_t> copy(bits, bits + bytes);
        DWORD style = 0;
        std::memcpy(&style, &copy[12], 4);  // DIALOGEX: version, signature, help id, extended style, style
        style = (style & ~DWORD(WS_CHILD | DS_CONTROL)) | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        std::memcpy(&copy[12], &style, 4);
        return DialogBoxIndirectParamA(inst, reinterpret_cast<LPCDLGTEMPLATEA>(copy.data()), owner, logoProc,
                                       parameter);
    }
    case MAP_TEXTURES: return DialogBoxParamA(inst, "Q_TEXTUREMAP", owner, textureProc, parameter);
    case MAP_CHARACTERS: return DialogBoxParamA(inst, "Q_CHARMAP", owner, charProc, parameter);
    default: return 0;
    }
}
