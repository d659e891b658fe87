// The wrapper through which the program's windows create and drive the button
// control of the control library (window class "CCBtn"): it creates the control and
// packs property changes into the control's messages.
#pragma once
#include <classlib.h>

#include <stdint.h>

class CCButton : public CWnd {
    DECLARE_DYNAMIC(CCButton)
public:
    CCButton();
    ~CCButton() override;

    // The control with the text (normally a property string), style, rectangle,
    // parent and id.
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The image (a handle) of the state blocks that the flag words select.
    void SendProperty(intptr_t value, uint32_t flags1, uint32_t flags2, uint32_t flags3);
    void PostProperty(intptr_t value, uint32_t flags1, uint32_t flags2, uint32_t flags3);
    // A state colour (attribute 5) of the selected state blocks; the control's answer.
    LRESULT SetProperty5(intptr_t value, uint32_t stateBits);
    // The caption text of the selected state blocks.
    void SetText(LPCSTR text, uint32_t flags1, uint32_t flags2, uint32_t flags3);
    // The area inside the control's border.
    void GetContentRect(RECT* rect);
    // Sets (operation 5) or clears (6) the given state bits.
    LRESULT SetStateBits(int operation, uint32_t bits);
};
