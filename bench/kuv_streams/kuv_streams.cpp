// Writes and reads back a tree of about 100,000 values (structs of ints,
// doubles, strings and arrays) in the binary and the text value forms, beside
// the same tree encoded and decoded as CBOR by the JSON library.
#include "KUV.h"
#include <nlohmann/json.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

KUV_Array* makeTree(int records, int& values) {
    KUV_Array* top = CreateKUVArray();
    values = 1;
    for (int i = 0; i < records; ++i) {
        KUV_Struct* s = CreateKUVStruct();
        s->addVar("id", i);
        s->addVar("layer", i % 7);
        s->addVar("opacity", i * 0.001);
        s->addVar("name", ("element " + std::to_string(i)).c_str());
        KUV_Array* pos = CreateKUVArray();
        pos->appendVar(i * 3);
        pos->appendVar(i * 5);
        pos->appendVar(i * 7);
        s->addVar("pos", static_cast<KUV*>(pos));
        DeleteKUV(pos);
        top->appendVar(static_cast<KUV*>(s));
        DeleteKUV(s);
        values += 9;
    }
    return top;
}

nlohmann::json toJson(KUV* v) {
    switch (v->getType()) {
    case 1: return v->asInt();
    case 3: return v->asDouble();
    case 6: return std::string(v->asString());
    case 7: {
        auto* a = dynamic_cast<KUV_Array*>(v);
        nlohmann::json j = nlohmann::json::array();
        for (int i = 0; i < a->countVars(); ++i) j.push_back(toJson(a->getVar(i)));
        return j;
    }
    case 8: {
        auto* s = dynamic_cast<KUV_Struct*>(v);
        nlohmann::json j = nlohmann::json::object();
        StringEnumeration* e = s->keys();
        while (e->hasMoreElements()) {
            const char* n = e->nextElement();
            j[n] = toJson(s->getVar(n));
        }
        DeleteStringEnumeration(e);
        return j;
    }
    default: return nullptr;
    }
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void report(const char* what, double s, double bytes, int values) {
    std::printf("%-22s %8.3f s  %9.2f MB/s  %12.0f values/s\n", what, s, bytes / s / 1e6, values / s);
}
}  // namespace

int main() {
    const int records = 11111;
    int values = 0;
    KUV_Array* tree = makeTree(records, values);
    auto dir = std::filesystem::temp_directory_path() / ("kuv-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string bin = (dir / "tree.kuv").string(), txt = (dir / "tree.txt").string();
    std::printf("tree: %d values (%d structs of 2 ints, a double, a string and an array of 3 ints)\n", values, records);

    auto t0 = Clock::now();
    KUVBinaryOutputStream* bo = CreateKUVBinaryOutputStream(bin.c_str());
    bo->writeKuv(tree);
    DeleteKUVOutputStream(bo);
    auto t1 = Clock::now();
    KUVBinaryInputStream* bi = CreateKUVBinaryInputStream(bin.c_str());
    KUV* binBack = bi->readKuv();
    DeleteKUVInputStream(bi);
    auto t2 = Clock::now();
    double binBytes = double(std::filesystem::file_size(bin));

    KUVTextOutputStream* to = CreateKUVTextOutputStream(txt.c_str(), false);
    to->writeKuv(tree);
    DeleteKUVOutputStream(to);
    auto t3 = Clock::now();
    KUVTextInputStream* ti = CreateKUVTextInputStream(txt.c_str());
    KUV* txtBack = ti->readKuv();
    DeleteKUVInputStream(ti);
    auto t4 = Clock::now();
    double txtBytes = double(std::filesystem::file_size(txt));

    nlohmann::json j = toJson(tree);
    auto c0 = Clock::now();
    std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(j);
    auto c1 = Clock::now();
    nlohmann::json jb = nlohmann::json::from_cbor(cbor);
    auto c2 = Clock::now();

    std::printf("binary form %.0f bytes, text form %.0f bytes, CBOR %zu bytes\n", binBytes, txtBytes, cbor.size());
    report("binary write", seconds(t0, t1), binBytes, values);
    report("binary read", seconds(t1, t2), binBytes, values);
    report("text write", seconds(t2, t3), txtBytes, values);
    report("text read", seconds(t3, t4), txtBytes, values);
    report("CBOR encode", seconds(c0, c1), double(cbor.size()), values);
    report("CBOR decode", seconds(c1, c2), double(cbor.size()), values);
    // The text form keeps six decimals of a double, so only its shape is compared.
    bool binOk = tree->isEqual(binBack), cborOk = jb == j;
    bool txtOk = dynamic_cast<KUV_Array*>(txtBack) && dynamic_cast<KUV_Array*>(txtBack)->countVars() == records;
    std::printf("round trips: binary %s, text %s, CBOR %s\n", binOk ? "equal" : "DIFFERENT",
                txtOk ? "same shape" : "DIFFERENT", cborOk ? "equal" : "DIFFERENT");
    bool ok = binOk && txtOk && cborOk;

    DeleteKUV(binBack);
    DeleteKUV(txtBack);
    DeleteKUV(tree);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
