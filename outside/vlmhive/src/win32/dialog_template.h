// In-memory dialog templates of the registry's dialogs.
#pragma once
#include <windows.h>

#include <vector>

namespace vlmhive {

// Builds a dialog template in memory as a run of 16-bit words, in the layout the Windows dialog
// functions read. The constructor writes the header, each item call appends one control, and get
// hands out the finished block. That pointer holds only until the next item call or the end of the
// object.
class DialogTemplate {
public:
    DialogTemplate(const wchar_t* caption, short width, short height) {
        add32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
        add32(0);
        countAt_ = words_.size();
        words_.push_back(0);
        for (short v : {short(0), short(0), width, height}) words_.push_back(WORD(v));
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the standard class
        text(caption);
        words_.push_back(8);
        text(L"MS Shell Dlg");
    }
    // cls: 0x80 button, 0x81 edit, 0x82 static, 0x83 list box.
    DialogTemplate& item(DWORD style, short x, short y, short w, short h, WORD id, WORD cls, const wchar_t* caption) {
        // Each control must start on a 32-bit boundary, so an odd word count gets one word of
        // padding.
        if (words_.size() % 2) words_.push_back(0);
        add32(style | WS_CHILD | WS_VISIBLE);
        add32(0);
        for (short v : {x, y, w, h}) words_.push_back(WORD(v));
        words_.push_back(id);
        // 0xFFFF announces a class number instead of a class name.
        words_.push_back(0xFFFF);
        words_.push_back(cls);
        text(caption);
        words_.push_back(0);
        // Keeps the header's control count in step.
        ++words_[countAt_];
        return *this;
    }
    LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(words_.data()); }

private:
    void add32(DWORD v) {
        words_.push_back(LOWORD(v));
        words_.push_back(HIWORD(v));
    }
    void text(const wchar_t* s) {
        for (; *s; ++s) words_.push_back(WORD(*s));
        words_.push_back(0);
    }
    std::vector<WORD> words_;
    size_t countAt_ = 0;
};

}  // namespace vlmhive
