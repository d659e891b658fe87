// The blurs: the recursive Gaussian with the exported layer blur, the motion
// blur and the radial blur.
#pragma once
#include <cstdint>

#include "sievelab_internal.h"

// One direction of the fourth-order recursive Gaussian: causal input weights
// n (n[4] = 0), feedback weights d (d[0] = 0), anticausal input weights m
// (m[0] = 0) and the edge corrections of both passes.
struct RecursiveGaussian {
    double n[5], d[5], m[5], ec[5], ea[5];
};
RecursiveGaussian RecursiveGaussianCoefficients(double sigma);

KUV* GaussianBlurCreateParams(FilterImage* image, FilterHeader* header);
int32_t GaussianBlurEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t GaussianBlurApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t GaussianBlurPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int GaussianBlurRegister(FilterHeader* header);

// Smears each pixel along a segment of the given length (pixels, limited to
// 0..128) and direction (radians); rows `stride` bytes apart in each image.
// 0 when finished, -1 when stopped.
int32_t MotionBlurImage(double angle, double distance, int32_t width, int32_t height, const uint8_t* source,
                        int32_t sourceStride, uint8_t* target, int32_t targetStride, FilterProgress* progress);
KUV* MotionBlurCreateParams(FilterImage* image, FilterHeader* header);
int32_t MotionBlurEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t MotionBlurApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t MotionBlurPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int MotionBlurRegister(FilterHeader* header);

// Blurs along circles around (centreX, centreY) over a total arc of `angle`
// radians. The centre is limited to -w..2w, -h..2h (not finite: the middle).
int32_t RadialBlurImage(double angle, double centreX, double centreY, int32_t width, int32_t height,
                        const uint8_t* source, int32_t sourceStride, uint8_t* target, int32_t targetStride,
                        FilterProgress* progress);
KUV* RadialBlurCreateParams(FilterImage* image, FilterHeader* header);
int32_t RadialBlurEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t RadialBlurApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t RadialBlurPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int RadialBlurRegister(FilterHeader* header);

// Degrees to radians as the blurs convert their angles.
constexpr double kRadiansPerDegree = 0.017453292519943295;
// A value that is not a finite number counts as `otherwise`.
double FiniteOr(double value, double otherwise);
