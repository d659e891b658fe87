// The window layer's side of the attribute commands and the spell check.
#pragma once

// The news-edit names popup (items 9300 + n) the names command reads its
// texts from, and the type panel whose proportional box (1672) the size
// command reads; set by the parts of the engine that make them (NULL: none).
void EditSetNamesMenu(void* menu);
void EditSetTypePanel(void* dialog);
