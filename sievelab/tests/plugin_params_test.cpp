// Plug-in parameter definitions become a described parameter object and come
// back as plug-in values.
#include <gtest/gtest.h>

#include <cstring>

#include "kuv_pointer.h"
#include "plugin_params.h"

namespace {

// Makes a zeroed definition, so fields that a test leaves out are 0. strncpy adds no NUL to a name
// that fills the field; the names passed here are shorter.
PluginParamDef Def(int32_t type, const char* name) {
    PluginParamDef d{};
    d.type = type;
    std::strncpy(d.name, name, sizeof d.name);
    return d;
}

// 1.0 in 16.16 fixed point, the form of the fixed sliders, angles and points.
constexpr int32_t kOne = 65536;

TEST(PluginParams, DefaultsThereAndValuesBack) {
    PluginParamDef layer = Def(PLUGIN_PARAM_LAYER, "0th param: input image?");
    PluginParamDef slider = Def(PLUGIN_PARAM_SLIDER, "Amount");
    slider.u.slider.minimum = -10, slider.u.slider.maximum = 50, slider.u.slider.defaultValue = 20;
    PluginParamDef fixed = Def(PLUGIN_PARAM_FIXED_SLIDER, "Softness");
    // The range is 0 to 1.5 and the default 0.5, stored as 32768. The parameter object must show
    // 0.5, not the raw number.
    fixed.u.slider.minimum = 0, fixed.u.slider.maximum = kOne * 3 / 2, fixed.u.slider.defaultValue = kOne / 2;
    PluginParamDef angle = Def(PLUGIN_PARAM_ANGLE, "Angle");
    angle.u.angle.defaultValue = 45 * kOne;
    // Without a name, the checkbox goes by its label, so its variable is "Invert".
    PluginParamDef check = Def(PLUGIN_PARAM_CHECKBOX, "");
    check.u.checkbox.defaultValue = 1;
    check.u.checkbox.label = "Invert";
    PluginParamDef colour = Def(PLUGIN_PARAM_COLOR, "Tint");
    const uint8_t argb[4] = {0x11, 0x22, 0x33, 0x44};  // alpha, red, green, blue
    std::memcpy(colour.u.color.defaultValue, argb, 4);
    PluginParamDef point = Def(PLUGIN_PARAM_POINT, "Centre");
    point.u.point.defaultX = 3 * kOne, point.u.point.defaultY = kOne / 4, point.u.point.restrictBounds = 1;
    PluginParamDef popup = Def(PLUGIN_PARAM_POPUP, "Mode");
    // The default counts from 1, so 2 means "b".
    popup.u.popup.count = 3, popup.u.popup.defaultValue = 2, popup.u.popup.choices = "a|b|c";
    PluginParamDef full = Def(PLUGIN_PARAM_SLIDER, "");
    std::memset(full.name, 'N', sizeof full.name);  // no NUL inside the field
    full.u.slider.maximum = 9, full.u.slider.defaultValue = 4;

    // Build and store both get this same array; the definitions supply the names and receive the
    // values.
    PluginParamDef* defs[] = {&layer, &slider, &fixed, &angle, &check, &colour, &point, &popup, &full};
    const int n = int(std::size(defs));
    KUVPointer<MetaKuv> params(BuildPluginParams(defs, n));
    ASSERT_TRUE(params.isSet());
    // Borrowed from params, which stays the owner, so p must not outlive it.
    MetaKuv* p = params.get();

    // The layer is a picture and not a setting, so it gets no variable.
    EXPECT_FALSE(p->containsVar("0th param: input image?"));
    EXPECT_EQ(p->getVarAsInt("Amount"), 20);
    EXPECT_DOUBLE_EQ(p->getVarAsDouble("Softness"), 0.5);
    EXPECT_DOUBLE_EQ(p->getVarAsDouble("Angle"), 45.0);
    EXPECT_TRUE(p->getVarAsBoolean("Invert"));
    // Blue and green change places on the way in: bytes 11 22 33 44 become 11 22 44 33, which
    // reads as 0x33442211. The memcmp further down shows that storing swaps them back.
    EXPECT_EQ(uint32_t(p->getVarAsInt("Tint")), 0x33442211u);  // alpha, red, blue, green from low to high
    // A point becomes a nested struct, with its defaults kept apart from the current "X" and "Y"
    // that are edited later.
    auto* centre = dynamic_cast<KUV_Struct*>(p->getVar("Centre"));
    ASSERT_NE(centre, nullptr);
    EXPECT_DOUBLE_EQ(centre->getVarAsDouble("X default"), 3.0);
    EXPECT_DOUBLE_EQ(centre->getVarAsDouble("Y default"), 0.25);
    EXPECT_TRUE(centre->getVarAsBoolean("Restrict Bounds"));
    KUV* mode = p->getVar("Mode");
    ASSERT_NE(mode, nullptr);
    // A throwaway struct that turns "b" into a variable, so the two can be compared with isEqual.
    KUVPointer<KUV_Struct> probe(CreateKUVStruct());
    probe.get()->addVar("t", "b");
    EXPECT_TRUE(mode->isEqual(probe.get()->getVar("t")));
    // The name fills its 32 bytes, so the reader has to stop at the field's end and not look for a
    // NUL.
    EXPECT_EQ(p->getVarAsInt(std::string(32, 'N').c_str()), 4);

    // Back: the defaults give the plug-in its own values.
    StorePluginParams(p, defs, n);
    EXPECT_EQ(slider.u.slider.value, 20);
    EXPECT_EQ(fixed.u.slider.value, kOne / 2);
    EXPECT_EQ(angle.u.angle.value, 45 * kOne);
    EXPECT_EQ(check.u.checkbox.value, 1);
    EXPECT_EQ(0, std::memcmp(colour.u.color.value, argb, 4));
    EXPECT_EQ(popup.u.popup.value, 2);
    EXPECT_EQ(full.u.slider.value, 4);

    // Edited values: the pop-up's third text is 3; the point's X and Y come back in fixed point.
    p->setVar("Mode", "c");
    centre->setVar("X", 1.5);
    centre->setVar("Y", -2.0);
    p->setVar("Angle", 12.25);
    StorePluginParams(p, defs, n);
    EXPECT_EQ(popup.u.popup.value, 3);
    EXPECT_EQ(point.u.point.x, kOne * 3 / 2);
    EXPECT_EQ(point.u.point.y, -2 * kOne);
    // 12.25 * 65536 = 802816, so the quarter degree is kept.
    EXPECT_EQ(angle.u.angle.value, 12 * kOne + kOne / 4);
}

// The values come from a struct without ranges, so the limits can only be applied while storing.
// In the first case 2.0 drops to the maximum 1.5 and 9 to 8, while 400 degrees pass unchanged; in
// the second, -1.0 rises to 0 and -3 to 1.
TEST(PluginParams, SlidersAreLimitedAnglesAreNot) {
    PluginParamDef fixed = Def(PLUGIN_PARAM_FIXED_SLIDER, "F");
    fixed.u.slider.minimum = 0, fixed.u.slider.maximum = kOne * 3 / 2;
    PluginParamDef slider = Def(PLUGIN_PARAM_SLIDER, "I");
    slider.u.slider.minimum = 1, slider.u.slider.maximum = 8;
    PluginParamDef angle = Def(PLUGIN_PARAM_ANGLE, "A");
    PluginParamDef* defs[] = {&fixed, &slider, &angle};
    struct Case {
        double f;
        int i;
        double a;
        int32_t wantF, wantI, wantA;
    } cases[] = {
        {2.0, 9, 400.0, kOne * 3 / 2, 8, 400 * kOne},
        {-1.0, -3, -30.5, 0, 1, -30 * kOne - kOne / 2},
        {0.75, 5, 0.0, kOne * 3 / 4, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        KUVPointer<KUV_Struct> s(CreateKUVStruct());  // a plain struct: no ranges of its own
        s.get()->addVar("F", c.f);
        s.get()->addVar("I", c.i);
        s.get()->addVar("A", c.a);
        StorePluginParams(s.get(), defs, 3);
        EXPECT_EQ(fixed.u.slider.value, c.wantF);
        EXPECT_EQ(slider.u.slider.value, c.wantI);
        EXPECT_EQ(angle.u.angle.value, c.wantA);
    }
}

// With three choices the valid defaults are 1 to 3; the values tried lie just below, just above
// and below zero. The popup's value starts as 0, so the 1 found at the end must have been stored.
TEST(PluginParams, PopupDefaultOutOfRangePicksTheFirst) {
    for (int16_t def : {int16_t(0), int16_t(4), int16_t(-1)}) {
        SCOPED_TRACE(def);
        PluginParamDef popup = Def(PLUGIN_PARAM_POPUP, "Mode");
        popup.u.popup.count = 3, popup.u.popup.defaultValue = def, popup.u.popup.choices = "one|two|three";
        PluginParamDef* defs[] = {&popup};
        KUVPointer<MetaKuv> params(BuildPluginParams(defs, 1));
        StorePluginParams(params.get(), defs, 1);
        EXPECT_EQ(popup.u.popup.value, 1);
    }
}

}  // namespace
