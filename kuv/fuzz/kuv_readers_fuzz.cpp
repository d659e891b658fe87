// Fuzz target for both value readers: the input is read as the binary form
// (over a FILE in memory) and as the text form (over a string stream); every
// refusal must be one of the library's exceptions, never a crash or a leak.
#include "KUV.h"
#include "JString.h"
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>
#include <cstring>
#include <string>

namespace {
// The binary form can describe a container that holds itself; such a tree is a
// cycle of counts that its reader must break before letting go, as any caller
// of self-containing values does.
void breakCycles(KUV* v, std::vector<KUV*>& path, std::set<KUV*>& done) {
    if (!v || done.count(v)) return;
    int type = v->getType();
    if (type != 7 && type != 8) return;
    path.push_back(v);
    auto onPath = [&](KUV* m) { return std::find(path.begin(), path.end(), m) != path.end(); };
    if (type == 7) {
        auto* a = dynamic_cast<KUV_Array*>(v);
        for (int i = 0; i < a->countVars();) {
            KUV* m = a->getVar(i);
            if (onPath(m)) {
                a->removeVar(i);
                continue;
            }
            breakCycles(m, path, done);
            ++i;
        }
    } else {
        auto* s = dynamic_cast<KUV_Struct*>(v);
        std::vector<std::string> names;
        StringEnumeration* e = s->keys();
        while (e->hasMoreElements()) names.emplace_back(e->nextElement());
        DeleteStringEnumeration(e);
        for (const std::string& n : names) {
            KUV* m = s->getVar(n.c_str());
            if (onPath(m)) s->removeVar(n.c_str());
            else breakCycles(m, path, done);
        }
    }
    path.pop_back();
    done.insert(v);
}

template <class S>
void drain(S* in) {
    for (int i = 0; i < 64; ++i) {
        try {
            KUV* v = in->readKuv();
            std::vector<KUV*> path;
            std::set<KUV*> done;
            breakCycles(v, path, done);
            DeleteKUV(v);
        } catch (KUVException* e) {
            DeleteKUVException(e);
            return;
        } catch (JException&) {
            return;
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0) {
        FILE* f = fmemopen(bytes.data(), size, "rb");
        if (f) {
            try {
                KUVBinaryInputStream* in = CreateKUVBinaryInputStream(f);
                drain(in);
                DeleteKUVInputStream(in);
            } catch (KUVException* e) {
                DeleteKUVException(e);
            }
            fclose(f);
        }
        try {
            KUVStringInputStream* in = CreateKUVStringInputStream(bytes.c_str(), int(size));
            drain(in);
            DeleteKUVInputStream(in);
        } catch (KUVException* e) {
            DeleteKUVException(e);
        }
    }
    return 0;
}
