// Writes and reads back a tree of about 100,000 values (structs of ints,
// doubles, strings and arrays) in the binary and the text value forms to and
// from a file, beside the same tree encoded and decoded as CBOR by the JSON
// library, in memory and through a file like ours. Best of 15 each; the ratios
// ours / CBOR through a file (aim: the binary form within 2x); beside them the
// plain write of the binary form's bytes, the floor of our write.
#include "KUV.h"
#include <nlohmann/json.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <algorithm>
#include <cstdlib>

namespace {
using Clock = std::chrono::steady_clock;

// Builds the benchmark tree: an array of records structs, each with five fields, the last of them
// an array. Sets values to the number of nodes, containers included: 1 for the outer array, then 9
// per record (the struct, its five fields and the three ints in pos). With 11111 records that is 1
// + 9 * 11111 = 100000.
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
        // The local handle is given up right after the add, here and for s below, so the tree
        // relies on the container keeping what it needs. The tree must be released by the caller.
        DeleteKUV(pos);
        top->appendVar(static_cast<KUV*>(s));
        DeleteKUV(s);
        values += 9;
    }
    return top;
}

// Converts a value tree to JSON by recursion, choosing by type code: 1 int, 3 double, 6 string, 7
// array, 8 struct. Any other type becomes JSON null. The JSON object keeps its keys sorted, so a
// record comes out as id, layer, name, opacity, pos whatever order the struct gives.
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
        // The enumeration belongs to this call and is released only after the loop, which still
        // uses it for each name.
        DeleteStringEnumeration(e);
        return j;
    }
    default: return nullptr;
    }
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The best of fifteen runs of f, in seconds.
double best(const std::function<void()>& f) {
    // Larger than any real run, so the first run always replaces it. Taking the minimum drops runs
    // slowed by cold caches or other processes.
    double b = 1e300;
    for (int i = 0; i < 15; ++i) {
        auto t = Clock::now();
        f();
        b = std::min(b, seconds(t, Clock::now()));
    }
    return b;
}

// Prints one result row; MB are decimal. For example 0.01 s for 2,000,000 bytes and 100000 values
// gives 200 MB/s and 10,000,000 values/s.
void report(const char* what, double s, double bytes, int values) {
    std::printf("%-22s %9.4f s  %9.2f MB/s  %12.0f values/s\n", what, s, bytes / s / 1e6, values / s);
}
}  // namespace

int main(int argc, char** argv) {
    const int records = 11111;
    int values = 0;
    KUV_Array* tree = makeTree(records, values);
    // The process id keeps the folders of runs going on at the same time apart.
    auto dir = std::filesystem::temp_directory_path() / ("kuv-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string bin = (dir / "tree.kuv").string(), txt = (dir / "tree.txt").string();
    std::printf("tree: %d values (%d structs of 2 ints, a double, a string and an array of 3 ints)\n", values, records);

    // "--repeat binary-write|binary-read|text-read N": that step alone, N times
    // (for a profiler).
    if (argc == 4 && std::string(argv[1]) == "--repeat") {
        const std::string what = argv[2];
        const int n = std::atoi(argv[3]);
        {
            // Both files are written first whatever the step, so that a read step has its input.
            KUVBinaryOutputStream* bo = CreateKUVBinaryOutputStream(bin.c_str());
            bo->writeKuv(tree);
            DeleteKUVOutputStream(bo);
            KUVTextOutputStream* to = CreateKUVTextOutputStream(txt.c_str(), false);
            to->writeKuv(tree);
            DeleteKUVOutputStream(to);
        }
        for (int i = 0; i < n; ++i) {
            // A step name other than binary-write or binary-read ends up as the text read. A count
            // that is not a number gives n = 0 and the loop does nothing.
            if (what == "binary-write") {
                KUVBinaryOutputStream* bo = CreateKUVBinaryOutputStream(bin.c_str());
                bo->writeKuv(tree);
                DeleteKUVOutputStream(bo);
            } else {
                // The casts give both branches the same type, which the conditional operator
                // needs.
                KUVInputStream* in = what == "binary-read" ? static_cast<KUVInputStream*>(CreateKUVBinaryInputStream(bin.c_str()))
                                                           : static_cast<KUVInputStream*>(CreateKUVTextInputStream(txt.c_str()));
                DeleteKUV(in->readKuv());
                DeleteKUVInputStream(in);
            }
        }
        DeleteKUV(tree);
        std::filesystem::remove_all(dir);
        return 0;
    }

    KUV* binBack = nullptr;
    const double binWrite = best([&] {
        KUVBinaryOutputStream* bo = CreateKUVBinaryOutputStream(bin.c_str());
        bo->writeKuv(tree);
        DeleteKUVOutputStream(bo);
    });
    const double binRead = best([&] {
        // Frees the tree of the run before, so one tree is held at a time and the last one is left
        // for the comparison at the end. From the second run on this freeing is part of the
        // measured time, as it is for CBOR, where assigning to jb destroys the old value.
        if (binBack) DeleteKUV(binBack);
        KUVBinaryInputStream* bi = CreateKUVBinaryInputStream(bin.c_str());
        binBack = bi->readKuv();
        DeleteKUVInputStream(bi);
    });
    double binBytes = double(std::filesystem::file_size(bin));

    KUV* txtBack = nullptr;
    const double txtWrite = best([&] {
        KUVTextOutputStream* to = CreateKUVTextOutputStream(txt.c_str(), false);
        to->writeKuv(tree);
        DeleteKUVOutputStream(to);
    });
    const double txtRead = best([&] {
        if (txtBack) DeleteKUV(txtBack);
        KUVTextInputStream* ti = CreateKUVTextInputStream(txt.c_str());
        txtBack = ti->readKuv();
        DeleteKUVInputStream(ti);
    });
    double txtBytes = double(std::filesystem::file_size(txt));

    // Converted once, outside the timing, so the CBOR figures cover encoding and decoding alone.
    nlohmann::json j = toJson(tree);
    std::vector<std::uint8_t> cbor;
    nlohmann::json jb;
    const double cborEncode = best([&] { cbor = nlohmann::json::to_cbor(j); });
    // Needs the bytes left in cbor by the last encode run.
    const double cborDecode = best([&] { jb = nlohmann::json::from_cbor(cbor); });
    const std::string cborPath = (dir / "tree.cbor").string();
    const double cborWrite = best([&] {
        std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(j);
        // The stream is closed when the lambda ends, so flushing it to the file is inside the
        // measured time.
        std::ofstream f(cborPath, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    });
    const double cborRead = best([&] {
        std::ifstream f(cborPath, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        jb = nlohmann::json::from_cbor(bytes);
    });

    // The floor of the binary write: the same bytes written to a file in one block.
    std::vector<char> binImage;
    {
        // Loaded outside the timing from the file the last binary write left, so the raw write
        // measures file output only.
        std::ifstream f(bin, std::ios::binary);
        binImage.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    const std::string rawPath = (dir / "raw.kuv").string();
    const double rawWrite = best([&] {
        std::ofstream f(rawPath, std::ios::binary | std::ios::trunc);
        f.write(binImage.data(), std::streamsize(binImage.size()));
    });

    std::printf("binary form %.0f bytes, text form %.0f bytes, CBOR %zu bytes\n", binBytes, txtBytes, cbor.size());
    report("binary write", binWrite, binBytes, values);
    report("binary read", binRead, binBytes, values);
    report("text write", txtWrite, txtBytes, values);
    report("text read", txtRead, txtBytes, values);
    report("binary bytes to file", rawWrite, binBytes, values);
    report("CBOR encode", cborEncode, double(cbor.size()), values);
    report("CBOR decode", cborDecode, double(cbor.size()), values);
    report("CBOR encode + file", cborWrite, double(cbor.size()), values);
    report("CBOR file + decode", cborRead, double(cbor.size()), values);
    // Each ratio divides by the CBOR time that includes the file, not the one in memory. Above 1
    // means slower than CBOR: 0.020 s against 0.010 s prints 2.00.
    std::printf("ours / CBOR through a file: binary write %.2f, binary read %.2f (aim 2); text write %.2f, "
                "text read %.2f\n", binWrite / cborWrite, binRead / cborRead, txtWrite / cborWrite, txtRead / cborRead);
    // The text form keeps six decimals of a double, so only its shape is compared.
    bool binOk = tree->isEqual(binBack), cborOk = jb == j;
    // If the text came back as something other than an array, the cast gives null and the check
    // fails before countVars is called.
    bool txtOk = dynamic_cast<KUV_Array*>(txtBack) && dynamic_cast<KUV_Array*>(txtBack)->countVars() == records;
    std::printf("round trips: binary %s, text %s, CBOR %s\n", binOk ? "equal" : "DIFFERENT",
                txtOk ? "same shape" : "DIFFERENT", cborOk ? "equal" : "DIFFERENT");
    bool ok = binOk && txtOk && cborOk;

    DeleteKUV(binBack);
    DeleteKUV(txtBack);
    DeleteKUV(tree);
    std::filesystem::remove_all(dir);
    // The exit code reports the round trips only; missing the speed aim does not change it.
    return ok ? 0 : 1;
}
