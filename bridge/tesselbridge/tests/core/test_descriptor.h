// A format descriptor for tests of the exchange menu and commands.
#pragma once
#include "exchange.h"

inline ExchangeFormatDescriptor TestDescriptor(uint32_t format, uint32_t medium, uint32_t importWord,
                                               uint32_t exportWord, uint32_t options = 0, uintptr_t name = 0) {
    ExchangeFormatDescriptor d{};
    d.format = format;
    d.medium = medium;
    d.options = options;
    d.importWord = importWord;
    d.exportWord = exportWord;
    d.name = name;
    return d;
}
