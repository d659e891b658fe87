// Command support routines that call no platform: the editing engine's
// command-code table, the key mapping of vertical text, the text-file readers
// of the import commands and the layer and page-height helpers.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : int { COMMAND_CODE_ENTRIES = 132 };
#pragma pack(push, 1)
struct CommandCodeEntry {
    int32_t key;
    int8_t code;
    int8_t argument;
    uint16_t zero;
};
#pragma pack(pop)
static_assert(sizeof(CommandCodeEntry) == 8, "command code entry");
// The 132 entries and the zero entry that ends them.
extern const CommandCodeEntry CommandCodeTable[COMMAND_CODE_ENTRIES + 1];
int32_t EditTranslateCommandCode(int32_t key);
// The last key translated and the last table argument.
int32_t EditLastCommandCode();
int32_t EditLastCommandArgument();
// The arrow ids turned by a quarter on a layer of vertical text.
int32_t EditMapVerticalKey(int32_t id);

enum : int { TEXT_FILE_BUFFER = 131004, TEXT_FILE_LIMIT = 131000 };
// The whole text file as 16-bit codes (CgMemFree), an empty text when it
// cannot be opened, NULL when it holds TEXT_FILE_LIMIT characters or more.
uint16_t* TextFileReadAll(const char* path);
// The news-edit table the file's lines make (entries of at most 127
// characters, each with its zero; a last zero after them); *length its bytes.
uint8_t* NewsTableBuildFromFile(const char* path, int32_t* length);

GE_RECORD* EditSelectFirstLayer(LAYOUT_REC* page);
void LayoutScaleByHeight(LAYOUT_REC* page, int32_t divisor, int32_t* a, int32_t* b);
// The scroll origin that shows screen page n (1..68) of the current layer.
int32_t EditScreenPageOrigin(LAYOUT_REC* page, int32_t screen);
void EditGoToScreenPage(LAYOUT_REC* page, int32_t screen);

