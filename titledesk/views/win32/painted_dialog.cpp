/*
 * Keeps one texture record for the whole program and paints dialogs from it: SetFrameTexture fills
 * the record, the fill, tiling and colour functions read it, and CPaintedDialog's handlers go
 * through them. Without a texture both handlers fall back to CDialog. The bitmap is held by handle
 * only, so it must stay alive while it is set; the pattern brush is made and deleted here.
 */
#include "views/win32/painted_dialog.h"

namespace {
FrameTexture& Texture()
{
    static FrameTexture t;
    return t;
}
}  // namespace

const FrameTexture& MainFrameTexture() { return Texture(); }

void SetFrameTexture(HBITMAP bitmap)
{
    FrameTexture& t = Texture();
    // The record holds the only handle to the old brush, so the brush goes before the reset.
    if (t.brush)
        DeleteObject(t.brush);
    t = FrameTexture();
    BITMAP bm;
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm)
        return;
    t.bitmap = bitmap;
    t.brush = CreatePatternBrush(bitmap);
    t.width = bm.bmWidth;
    t.height = bm.bmHeight;
}

int FillWithFrameBrush(CWnd*, CDC* dc)
{
    RECT clip;
    if (dc && Texture().brush && dc->GetClipBox(&clip) != ERROR)
        FillRect(dc->GetSafeHdc(), &clip, Texture().brush);
    return 1;
}

int FillWithFrameBrush(CWnd*, CWnd* window, CDC* dc) { return FillWithFrameBrush(window, dc); }

BOOL PaintTiledBackground(CWnd* window, CDC* dc)
{
    const FrameTexture& t = Texture();
    // A tile size of 0 would keep the loops below from ever advancing.
    if (!window || !dc || !t.bitmap || t.width <= 0 || t.height <= 0)
        return FALSE;
    HDC mem = CreateCompatibleDC(dc->GetSafeHdc());
    if (!mem)
        return TRUE;
    HGDIOBJ old = SelectObject(mem, t.bitmap);
    RECT client;
    ::GetClientRect(window->m_hWnd, &client);
    // With tiles 64 wide and a client 150 wide, tiles start at x 0, 64 and 128.
    for (int y = 0; y < client.bottom; y += t.height)
        for (int x = 0; x < client.right; x += t.width)
            BitBlt(dc->GetSafeHdc(), x, y, t.width, t.height, mem, 0, 0, SRCCOPY);
    // A bitmap can be selected into one device context at a time, so it is released for the next
    // paint.
    SelectObject(mem, old);
    DeleteDC(mem);
    return TRUE;
}

HBRUSH PaintedControlColors(CDC* dc)
{
    if (!Texture().brush || !dc)
        return nullptr;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    return Texture().brush;
}

IMPLEMENT_DYNAMIC(CPaintedDialog, CDialog)

BEGIN_MESSAGE_MAP(CPaintedDialog, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPaintedDialog::CPaintedDialog() {}
CPaintedDialog::CPaintedDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}
CPaintedDialog::CPaintedDialog(UINT templateId) : CDialog(templateId, nullptr) {}
CPaintedDialog::~CPaintedDialog() {}

INT_PTR CPaintedDialog::DoModal()
{
    HINSTANCE previous = AfxGetResourceHandle();
    // The dialog template is looked up through this handle; the previous one returns after the
    // run.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    INT_PTR result = CDialog::DoModal();
    AfxSetResourceHandle(previous);
    return result;
}

BOOL CPaintedDialog::OnEraseBkgnd(CDC* dc)
{
    // Without the main frame's texture the dialog keeps the system's own face.
    if (!MainFrameTexture().bitmap)
        return CDialog::OnEraseBkgnd(dc);
    return PaintTiledBackground(this, dc);
}

HBRUSH CPaintedDialog::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    if (HBRUSH brush = PaintedControlColors(dc))
        return brush;
    return CDialog::OnCtlColor(dc, control, kind);
}
