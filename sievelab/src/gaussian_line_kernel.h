// The body of the line passes, written once over an entry type V that gives:
// Zero(), Load/Store (4 doubles), Broadcast(double), Add, Sub, Mul,
// Products(pixel), NoAlpha(entry) (alpha 0 or less), NoColour(entry), LoadCausal/StoreCausal (double or
// float storage) and Output(old pixel, causal, anticausal). Included by each
// instruction set's own file inside an unnamed namespace.

// The recurrence's weights as entries.
template <class V>
struct LineWeights {
    V n0, n1, n2, n3, m1, m2, m3, m4, d1, d2, d3, d4;
    V causalEdge[5], antiEdge[5];  // w_i - e_i of each pass
    explicit LineWeights(const RecursiveGaussian& g)
        : n0(V::Broadcast(g.n[0])), n1(V::Broadcast(g.n[1])), n2(V::Broadcast(g.n[2])), n3(V::Broadcast(g.n[3])),
          m1(V::Broadcast(g.m[1])), m2(V::Broadcast(g.m[2])), m3(V::Broadcast(g.m[3])), m4(V::Broadcast(g.m[4])),
          d1(V::Broadcast(g.d[1])), d2(V::Broadcast(g.d[2])), d3(V::Broadcast(g.d[3])), d4(V::Broadcast(g.d[4])) {
        for (int i = 0; i < 5; ++i) {
            causalEdge[i] = V::Broadcast(g.n[i] - g.ec[i]);
            antiEdge[i] = V::Broadcast(g.m[i] - g.ea[i]);
        }
    }
};

// Four positions of inputs and of results per line, by position & 3; the
// edge pixel of each line. Zero where a position lies outside the line.
struct LineRings {
    double in[4][kMaxBlurLines][4];
    double acc[4][kMaxBlurLines][4];
    double edge[kMaxBlurLines][4];
    void Clear() {
        for (auto& a : in)
            for (auto& b : a)
                for (double& v : b) v = 0;
        for (auto& a : acc)
            for (auto& b : a)
                for (double& v : b) v = 0;
    }
};

inline uint32_t* PixelAt(uint8_t* position, ptrdiff_t lineStep, int32_t j) {
    return reinterpret_cast<uint32_t*>(position + ptrdiff_t(j) * lineStep);
}

// Both passes of every line. The causal pass: y(t) = n0 x(t) + n1 x(t-1) +
// n2 x(t-2) + n3 x(t-3) - d1 y(t-1) - ... - d4 y(t-4); the anticausal pass:
// z(t) = m1 x(t+1) + ... + m4 x(t+4) - d1 z(t+1) - ... - d4 z(t+4); with
// extended edges the end pixel's terms for the positions beyond the line; an
// alpha of 0 or less zeroes the colours; the pixel becomes Output(y + z).
// The zero terms of the plain form (n4 x(t-4), m0 x(t)) are left out: they
// can change only the sign of an exact zero, never a byte. Each position
// runs in three loops over the lines: the input terms, then the feedback
// (the only serial part, kept short so many lines are under way at once),
// then the output.
template <class V, class C>
bool RunLines(const BlurLines& l, const RecursiveGaussian& g, bool extend, C* causal, BlurLineCheck check,
              void* context) {
    const LineWeights<V> w(g);
    LineRings ring;
    double inputs[kMaxBlurLines][4];
    uint32_t olds[kMaxBlurLines];
    const int32_t n = l.length, lines = l.lines;
    const ptrdiff_t step = l.lineStep;
    ring.Clear();
    for (int32_t t = 0; t < n; ++t) {
        if (check && check(context, t, true)) return false;
        const int s0 = t & 3, s1 = (t - 1) & 3, s2 = (t - 2) & 3, s3 = (t - 3) & 3;
        uint8_t* const at = l.base + ptrdiff_t(t) * l.positionStep;
        if (step == 4 && t + 2 < n)
            for (int32_t b = 0; b < lines * 4; b += 64) __builtin_prefetch(at + 2 * l.positionStep + b);
        for (int32_t j = 0; j < lines; ++j) {
            const V p = V::Products(*PixelAt(at, step, j));
            V u = V::Mul(w.n0, p);
            u = V::Add(u, V::Mul(w.n1, V::Load(ring.in[s1][j])));
            u = V::Add(u, V::Mul(w.n2, V::Load(ring.in[s2][j])));
            u = V::Add(u, V::Mul(w.n3, V::Load(ring.in[s3][j])));
            V::Store(inputs[j], u);
            V::Store(ring.in[s0][j], p);
            if (t == 0) V::Store(ring.edge[j], p);
        }
        C* out = causal + size_t(t) * size_t(lines) * 4;
        for (int32_t j = 0; j < lines; ++j) {
            V e = V::Load(inputs[j]);
            e = V::Sub(e, V::Mul(w.d1, V::Load(ring.acc[s1][j])));
            e = V::Sub(e, V::Mul(w.d2, V::Load(ring.acc[s2][j])));
            e = V::Sub(e, V::Mul(w.d3, V::Load(ring.acc[s3][j])));
            e = V::Sub(e, V::Mul(w.d4, V::Load(ring.acc[s0][j])));  // y(t-4)'s slot
            if (extend && t < 4) {
                const V edge = V::Load(ring.edge[j]);
                for (int i = t + 1; i <= 4; ++i) e = V::Add(e, V::Mul(edge, w.causalEdge[i]));
            }
            if (V::NoAlpha(e)) e = V::NoColour(e);
            V::Store(ring.acc[s0][j], e);
            V::StoreCausal(out + size_t(j) * 4, e);
        }
    }
    ring.Clear();
    for (int32_t t = n - 1; t >= 0; --t) {
        if (check && check(context, t, false)) return false;
        const int s0 = t & 3, s1 = (t + 1) & 3, s2 = (t + 2) & 3, s3 = (t + 3) & 3;
        uint8_t* const at = l.base + ptrdiff_t(t) * l.positionStep;
        const int32_t fromLast = n - 1 - t;
        if (step == 4 && t >= 2)
            for (int32_t b = 0; b < lines * 4; b += 64) __builtin_prefetch(at - 2 * l.positionStep + b);
        for (int32_t j = 0; j < lines; ++j) {
            const uint32_t old = olds[j] = *PixelAt(at, step, j);
            const V p = V::Products(old);
            V u = V::Mul(w.m1, V::Load(ring.in[s1][j]));
            u = V::Add(u, V::Mul(w.m2, V::Load(ring.in[s2][j])));
            u = V::Add(u, V::Mul(w.m3, V::Load(ring.in[s3][j])));
            u = V::Add(u, V::Mul(w.m4, V::Load(ring.in[s0][j])));  // x(t+4)'s slot
            V::Store(inputs[j], u);
            V::Store(ring.in[s0][j], p);
            if (fromLast == 0) V::Store(ring.edge[j], p);
        }
        for (int32_t j = 0; j < lines; ++j) {
            V e = V::Load(inputs[j]);
            e = V::Sub(e, V::Mul(w.d1, V::Load(ring.acc[s1][j])));
            e = V::Sub(e, V::Mul(w.d2, V::Load(ring.acc[s2][j])));
            e = V::Sub(e, V::Mul(w.d3, V::Load(ring.acc[s3][j])));
            e = V::Sub(e, V::Mul(w.d4, V::Load(ring.acc[s0][j])));
            if (extend && fromLast < 4) {
                const V edge = V::Load(ring.edge[j]);
                for (int i = fromLast + 1; i <= 4; ++i) e = V::Add(e, V::Mul(edge, w.antiEdge[i]));
            }
            if (V::NoAlpha(e)) e = V::NoColour(e);
            V::Store(ring.acc[s0][j], e);
        }
        const C* in = causal + size_t(t) * size_t(lines) * 4;
        for (int32_t j = 0; j < lines; ++j)
            *PixelAt(at, step, j) = V::Output(olds[j], V::LoadCausal(in + size_t(j) * 4), V::Load(ring.acc[s0][j]));
    }
    return true;
}

template <class V>
void RunRows(const BlurLines& l, const RecursiveGaussian& g, bool extend, double* causal) {
    RunLines<V>(l, g, extend, causal, nullptr, nullptr);
}

template <class V>
bool RunColumns(const BlurLines& l, const RecursiveGaussian& g, bool extend, float* causal, BlurLineCheck check,
                void* context) {
    return RunLines<V>(l, g, extend, causal, check, context);
}
