// An EBU subtitle file for the engine's import tests.
#pragma once
#include <string>

#include "stl_import.h"

namespace stl_fixture {

// An EBU file of count (below ten) subtitles "Line 0", "Line 1", ... (the GSI block, then
// one TTI block each).
inline std::string ebuFile(int count) {
    std::string g(STL_GSI_BYTES, ' ');
    auto at = [&](size_t i, const std::string& v) { g.replace(i, v.size(), v); };
    at(0, "850STL25.01");
    at(11, "1");
    at(12, "000A");
    at(224, "260307991231");
    at(238, "0000" + std::to_string(count));
    at(243, "0000" + std::to_string(count) + "001");
    at(251, "4023");
    at(255, "100000000");
    at(264, "1000000011GBR");
    for (int sn = 0; sn < count; ++sn) {
        std::string b(STL_TTI_BYTES, '\0');
        b[0] = 1;
        b[1] = char(sn);
        b[3] = char(255);
        b[5] = 10, b[7] = char(sn);
        b[9] = 10, b[11] = char(sn + 1);
        b[13] = 20, b[14] = 2;
        std::string t = "Line " + std::to_string(sn);
        t.resize(STL_TEXT_FIELD, '\x8F');
        b.replace(16, STL_TEXT_FIELD, t);
        g += b;
    }
    return g;
}

}  // namespace stl_fixture
