// A plug-in describes its parameters as definitions in 16.16 fixed point; the
// filter library keeps them as a parameter object with a type description, so
// the parameter editor can show ranges, check boxes and choice lists.
#include "plugin_params.h"

#include <cstring>
#include <vector>

#include "kuv_pointer.h"

namespace {

// One whole unit in 16.16. A double holds every int32 exactly, so dividing a definition's value by
// this loses nothing: 98304 becomes 1.5.
constexpr double kFixed = 65536.0;

// With the limits reversed only the lower one counts: for lo 10 and hi 0, a value of 3 becomes 10
// while 50 stays 50.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
    if (lo > hi) return int32_t(v < lo ? lo : v);
    return int32_t(v < lo ? lo : v > hi ? hi : v);
}

int32_t ToFixed(double v) {
    // 1.5 gives 98304, and 40000.0 would give 2621440000, which is pinned to INT32_MAX.
    const double f = v * kFixed;  // truncated towards 0, kept inside int32
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // and never reaches the cast.
    if (!(f > -2147483648.0)) return INT32_MIN;
    if (f >= 2147483647.0) return INT32_MAX;
    return int32_t(f);
}

// Colour bytes travel as alpha, red, green, blue; the int keeps them from low
// to high as alpha, red, blue, green.
int32_t ColorToInt(const uint8_t* c) {
    // Bytes 255, 16, 32, 48 become 0x203010FF. The casts to unsigned keep a high byte shifted by
    // 24 from running into the sign bit.
    return int32_t(uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[3]) << 16 | uint32_t(c[2]) << 24);
}
// Exact inverse of ColorToInt, so a colour that nobody edits returns to the plug-in byte for byte:
// 0x203010FF gives 255, 16, 32, 48.
void IntToColor(int32_t v, uint8_t* c) {
    const uint32_t u = uint32_t(v);
    c[0] = uint8_t(u), c[1] = uint8_t(u >> 8), c[3] = uint8_t(u >> 16), c[2] = uint8_t(u >> 24);
}

// Yields at most count texts and fewer when the bars run out: "A|B|C" with count 2 gives A and B,
// "A|B" with count 5 also gives A and B. Empty texts between two bars are kept, so positions still
// match the plug-in's numbering.
std::vector<std::string> SplitChoices(const char* text, int count) {
    std::vector<std::string> out;
    if (!text || count <= 0) return out;
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        const char* bar = std::strchr(p, '|');
        if (!bar) {
            out.emplace_back(p);
            break;
        }
        out.emplace_back(p, size_t(bar - p));
        p = bar + 1;
    }
    return out;
}

}  // namespace

std::string PluginParamName(const PluginParamDef& def) {
    // The field may be filled to its last byte with no NUL, so the length is bounded by the field.
    std::string name(def.name, strnlen(def.name, sizeof def.name));
    if (name.empty() && def.type == PLUGIN_PARAM_CHECKBOX && def.u.checkbox.label)
        name.assign(def.u.checkbox.label, strnlen(def.u.checkbox.label, 1023));
    return name;
}

MetaKuv* BuildPluginParams(PluginParamDef* const* defs, int count) {
    // Most types are described in the descriptor, which the parameter object was created with; a
    // point is added to the object itself. Definitions that are null or end up nameless are
    // skipped, and StorePluginParams skips the same ones.
    KUVPointer<MetaKuvDescriptor> desc(CreateMetaKuvDescriptor());
    if (desc.isEmpty()) return nullptr;
    KUVPointer<MetaKuv> params(CreateMetaKuv(desc.get()));
    if (params.isEmpty()) return nullptr;
    for (int i = 0; i < count; ++i) {
        const PluginParamDef* d = defs[i];
        if (!d) continue;
        const std::string name = PluginParamName(*d);
        if (name.empty()) continue;
        const char* n = name.c_str();
        switch (d->type) {
            case PLUGIN_PARAM_SLIDER:
                desc.get()->describeIntRange(n, d->u.slider.minimum, d->u.slider.maximum, d->u.slider.defaultValue);
                break;
            case PLUGIN_PARAM_FIXED_SLIDER:
                desc.get()->describeDoubleRange(n, d->u.slider.minimum / kFixed, d->u.slider.maximum / kFixed,
                                          d->u.slider.defaultValue / kFixed);
                break;
            case PLUGIN_PARAM_ANGLE: desc.get()->describeDoubleRange(n, 0.0, 359.0, d->u.angle.defaultValue / kFixed); break;
            case PLUGIN_PARAM_CHECKBOX: desc.get()->addVar(n, d->u.checkbox.defaultValue != 0); break;
            case PLUGIN_PARAM_COLOR: desc.get()->addVar(n, int(ColorToInt(d->u.color.defaultValue))); break;
            case PLUGIN_PARAM_POINT: {
                // X and Y start at 0 and are the two members StorePluginParams reads back; the
                // other three only carry the definition's defaults and its bounds flag.
                KUVPointer<KUV_Struct> pt(CreateKUVStruct());
                if (pt.isEmpty()) break;
                pt.get()->addVar("X default", d->u.point.defaultX / kFixed);
                pt.get()->addVar("Y default", d->u.point.defaultY / kFixed);
                pt.get()->addVar("Restrict Bounds", d->u.point.restrictBounds != 0);
                pt.get()->addVar("X", 0.0);
                pt.get()->addVar("Y", 0.0);
                params.get()->addVar(n, static_cast<KUV*>(pt.get()));
                break;
            }
            case PLUGIN_PARAM_POPUP: {
                const std::vector<std::string> texts = SplitChoices(d->u.popup.choices, d->u.popup.count);
                if (texts.empty()) break;
                // These pointers borrow the characters of texts, which must stay unchanged until
                // the enumeration has been described.
                std::vector<const char*> ptrs;
                for (const std::string& t : texts) ptrs.push_back(t.c_str());
                // One-based default; out of range picks the first text.
                const int def = d->u.popup.defaultValue;
                const char* defText = def >= 1 && size_t(def) <= texts.size() ? ptrs[size_t(def - 1)] : ptrs[0];
                desc.get()->describeStringEnumeration(n, ptrs.data(), int(ptrs.size()), defText);
                break;
            }
            default: break;  // the layer and unknown types have no variable
        }
    }
    // Hands the reference to the caller; the early returns above leave the smart pointers to
    // release theirs.
    return params.detach();
}

namespace {

// Position of value in the enumeration of the parameter object's variable, or -1.
int EnumerationIndex(KUV* params, const char* name, KUV* value) {
    // A plain struct carries no type description, so it has no list to search and the popup keeps
    // its value.
    auto* meta = dynamic_cast<MetaKuv*>(params);
    if (!meta) return -1;
    KUVPointer<MetaKuvDescriptor> desc(meta->getDescriptor());
    if (desc.isEmpty()) return -1;
    auto* var = dynamic_cast<MetaKuvVarDescriptor*>(desc.get()->getVar(name));
    if (!var) return -1;
    KUVPointer<KUV_Array> list(var->getEnumeration());
    if (list.isEmpty()) return -1;
    const int index = list.get()->indexOfVar(value);
    if (index >= 0) return index;
    // The index operation matches the very object; a value copied from the
    // default is matched by its text.
    for (int i = 0, n = list.get()->countVars(); i < n; ++i)
        if (value->isEqual(list.get()->getVar(i))) return i;
    return -1;
}

}  // namespace

// Finds each variable by the name BuildPluginParams gave it and writes only the current value,
// never limits or defaults. A definition whose variable is absent keeps the value it had.
void StorePluginParams(KUV* params, PluginParamDef* const* defs, int count) {
    auto* s = dynamic_cast<KUV_Struct*>(params);
    if (!s) return;
    for (int i = 0; i < count; ++i) {
        PluginParamDef* d = defs[i];
        if (!d) continue;
        const std::string name = PluginParamName(*d);
        if (name.empty() || !s->containsVar(name.c_str())) continue;
        KUV* v = s->getVar(name.c_str());
        if (!v) continue;
        switch (d->type) {
            case PLUGIN_PARAM_SLIDER:
                d->u.slider.value = Clamp(v->asInt(), d->u.slider.minimum, d->u.slider.maximum);
                break;
            case PLUGIN_PARAM_FIXED_SLIDER:
                // Converted before clamping because the limits are in 16.16 as well: 12.5 becomes
                // 819200, and a maximum of 10.0, stored as 655360, brings it down to that.
                d->u.slider.value = Clamp(ToFixed(v->asDouble()), d->u.slider.minimum, d->u.slider.maximum);
                break;
            case PLUGIN_PARAM_ANGLE: d->u.angle.value = ToFixed(v->asDouble()); break;
            case PLUGIN_PARAM_CHECKBOX: d->u.checkbox.value = v->asBoolean() ? 1 : 0; break;
            case PLUGIN_PARAM_COLOR: IntToColor(v->asInt(), d->u.color.value); break;
            case PLUGIN_PARAM_POINT:
                // A variable that is not a struct leaves both coordinates as they were.
                if (auto* pt = dynamic_cast<KUV_Struct*>(v)) {
                    d->u.point.x = ToFixed(pt->getVarAsDouble("X"));
                    d->u.point.y = ToFixed(pt->getVarAsDouble("Y"));
                }
                break;
            case PLUGIN_PARAM_POPUP: {
                const int index = EnumerationIndex(params, name.c_str(), v);
                // The list counts from 0 and the plug-in from 1, so the third text, index 2, is
                // stored as 3. A text not found leaves the old choice.
                if (index >= 0) d->u.popup.value = index + 1;
                break;
            }
            default: break;
        }
    }
}
