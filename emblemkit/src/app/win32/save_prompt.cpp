/*
 * Asks whether to save a modified document and reduces the message box result to three answers.
 */
#include "save_prompt.h"

#include "emblemkit_resources.h"
#include "tundra32.h"

SaveAnswer AskSaveDocument(HINSTANCE module, HWND paintWindow, const char* displayName, bool allowCancel) {
    char text[256];
    TundraLoadString(module, IDS_SAVE_PROMPT, text, sizeof text);
    const uint32_t yesNoCancel = 3, yesNo = 4;
    const int answer = TundraMessageBox(allowCancel ? paintWindow : nullptr, allowCancel ? yesNoCancel : yesNo, 0,
                                        displayName ? displayName : "", text);
    if (answer == TUNDRA_ID_YES) return SaveAnswer::Save;
    // Cancel counts only where the box offered it; a No falls through to Discard.
    if (answer == TUNDRA_ID_CANCEL && allowCancel) return SaveAnswer::Cancel;
    return SaveAnswer::Discard;
}
