/*
 * Turns a wanted size into one of the given height-over-width ratio. The box is first trimmed to
 * that ratio, then the size is corrected from one leading side and cut to the trimmed box.
 */
#include "views/aspect_fit.h"

void AspectFitSize(double ratio, int boxWidth, int boxHeight, int availRight, int availBottom, int* w, int* h)
{
    if (!w || !h || ratio <= 0.0)
        return;
    // At ratio 0.75 a box of 1000 x 600 is trimmed to 800 x 600, since 600 is below 750.
    double W = boxWidth, H = boxHeight;
    const double r = ratio;
    // The box shaped to the ratio.
    if (H < W * r && int(H) != int(W * r))
        W = int(H / r);
    else if (W < H / r && int(W) != int(H / r))
        H = int(W * r);
    double fw = *w, fh = *h;
    // The 0.05 makes a product such as 599.97 count as 600, so a size already in shape is left
    // alone.
    if (int(fh) != int(fw * r + 0.05)) {
        if (int(fw) > availRight) {
            fh = fw * r;
            if (H < fh) {
                fw = H / r;
                if (W < fw) {
                    fh = W * r;
                    fw = W;
                } else {
                    fh = H;
                }
            }
        } else if (int(fh) > availBottom) {
            fw = fh / r;
            if (W < fw) {
                fh = W * r;
                fw = W;
            }
        } else {
            fh = fw * r;
            if (int(fh) > availBottom)
                fw = fh / r;
        }
    }
    if (W < fw) {
        fw = W;
        fh = W * r;
    }
    if (H < fh) {
        fh = H;
        fw = H / r;
    }
    *w = int(fw);
    *h = int(fh);
}
