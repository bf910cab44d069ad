// Passband and alias figures of the seven strategies on tones and sweeps, measured against libsamplerate's
// best converter on the same input and compared with the figures that each strategy's design gives.
//
// Design figures. Every strategy is a fixed interpolation kernel: the output at source position n + x
// (n whole, 0 <= x < 1) is sum_j w_j (x) p_j, where the points p_j start getStartFrame () frames before n and
// the weights w_j (x) are the design's (written out below from the formulas: Lagrange weights, the
// Catmull-Rom cubic, the six-point spline's coefficient table, the Kaiser-windowed sinc with its 512-interval
// window table). For a complex tone e^(2 pi i f n) at the input, the output divided by the tone at the output
// position is the periodic function
//     G (x) = sum_j w_j (x) e^(2 pi i f (j - start - x)),
// so the output holds the tone itself with the complex gain H (f) = integral_0^1 G (x) dx (the passband
// figure) and images of the tone at f + k (k != 0) whose powers sum to A (f) = integral_0^1 |G (x) - H (f)|^2 dx
// (the alias figure, relative to the tone's power). Its error to an ideal converter is
// E (f) = integral_0^1 |G (x) - 1|^2 dx = |H (f) - 1|^2 + A (f). The integrals are taken by Gauss-Legendre
// quadrature on subintervals on which every weight is smooth, so they are exact to rounding.
//
// Measured figures. libsamplerate's SRC_SINC_BEST_QUALITY converts the cosine input and its quadrature (sine)
// input at the same ratio; its output frame j lies at source position j x step, like ours, and stays within
// -139 dB of the ideal tones in the bands used here. The strategy's output y is fitted by least squares as
// a r + b q on the two reference outputs r (cosine) and q (sine): a - i b is the measured gain, what the fit
// leaves is the measured alias power, y - r the measured error.
//
// Tones are placed on exact frequency bins of the output block: with a step of p / 4096 and 65536 output
// frames, a tone of b / (65536 step) cycles per source frame puts the tone and every image on a whole bin,
// no two on the same one (except images 4096 apart), so the fit separates them exactly without a window.
// Sweeps are linear chirps, measured in Blackman-Harris-weighted windows.
#include "base/audiofiles/resampling/vsresampler.h"

#include <samplerate.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace Korvane {
namespace {

using Complex = std::complex<double>;

const double kPi = std::acos(-1.0);
const char* const kNames[7] = {"nearest", "linear", "quadratic", "cubic", "Hermite", "sinc", "spline"};

double decibels(double powerRatio) {
    return 10.0 * std::log10(std::max(powerRatio, 1e-30));
}

// --- The design ---

// Gauss-Legendre nodes and weights on [0, 1] (Newton's method on the Legendre polynomial).
void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights) {
    nodes.resize(n);
    weights.resize(n);
    for (int i = 0; i < n; ++i) {
        double z = std::cos(kPi * (i + 0.75) / (n + 0.5));
        double derivative = 0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p0 = 1.0, p1 = 0.0;
            for (int k = 1; k <= n; ++k) {
                const double p2 = p1;
                p1 = p0;
                p0 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p2) / k;
            }
            derivative = n * (z * p0 - p1) / (z * z - 1.0);
            const double next = z - p0 / derivative;
            const bool done = std::fabs(next - z) < 1e-15;
            z = next;
            if (done) break;
        }
        nodes[i] = 0.5 * (1.0 - z);
        weights[i] = 1.0 / ((1.0 - z * z) * derivative * derivative);
    }
}

// The Kaiser window (beta 8, 17 points) from the standard library's Bessel function, sampled every 9 / 512
// and interpolated linearly, as the sinc strategy's table holds it.
double tableWindow(double t) {
    const double delta = 9.0 / 512.0;
    auto kaiser = [](double x) {
        if (x >= 8.0) return 0.0;
        const double u = x / 8.0;
        return std::cyl_bessel_i(0.0, 8.0 * std::sqrt(1.0 - u * u)) / std::cyl_bessel_i(0.0, 8.0);
    };
    const double a = std::fabs(t) / delta;
    if (a >= 512.0) return 0.0;
    const int i = static_cast<int>(a);
    const double lower = kaiser(i * delta);
    return lower + (a - i) * (kaiser((i + 1) * delta) - lower);
}

// The design's weights of the points at fraction x.
std::vector<double> designWeights(int index, double x, double ratio) {
    switch (index) {
    case 0:
        return {1.0};
    case 1:
        return {1.0 - x, x};
    case 2: // the parabola through positions 0, 1, 2
        return {(x - 1.0) * (x - 2.0) / 2.0, -x * (x - 2.0), x * (x - 1.0) / 2.0};
    case 3:
    case 4: { // Catmull-Rom
        const double x2 = x * x, x3 = x2 * x;
        return {-0.5 * x3 + x2 - 0.5 * x, 1.5 * x3 - 2.5 * x2 + 1.0, -1.5 * x3 + 2.0 * x2 + 0.5 * x,
                0.5 * x3 - 0.5 * x2};
    }
    case 5: {
        const double cutoff = ratio > 1.0 ? 1.0 / ratio : 1.0;
        std::vector<double> w(17);
        for (int k = -8; k <= 8; ++k) {
            const double t = x - k;
            const double sinc = std::fabs(t) <= 1e-8 ? cutoff : std::sin(cutoff * kPi * t) / (kPi * t);
            w[k + 8] = sinc * tableWindow(t);
        }
        return w;
    }
    default: { // six-point spline: p2 + K sum_n x^n (coefficients of the points)
        const double coefficients[5][6] = {{2, -16, 0, 16, -2, 0},
                                           {-1, 16, -30, 16, -1, 0},
                                           {-9, 39, -70, 66, -33, 7},
                                           {13, -64, 126, -124, 61, -12},
                                           {-5, 25, -50, 50, -25, 5}};
        std::vector<double> w(6, 0.0);
        w[2] = 1.0;
        double power = 1.0;
        for (int n = 0; n < 5; ++n) {
            power *= x;
            for (int j = 0; j < 6; ++j)
                w[j] += 0.04166666666 * coefficients[n][j] * power;
        }
        return w;
    }
    }
}

struct DesignFigures {
    Complex gain;
    double alias;
    double error;
};

// The point at which a strategy's interval starts.
int startFrameOf(int index) {
    const int starts[7] = {0, 0, 0, 1, 1, 8, 2};
    return starts[index];
}

// A strategy's design at one ratio, with its weights tabulated on the quadrature nodes.
class Design {
public:
    // The integrals over x; with grid > 0 instead the means over the fractions q / grid (q = 0 ... grid - 1),
    // which is what a block whose positions visit exactly those fractions equally often measures.
    Design(int index, double ratio, int grid = 0) : index(index), ratio(ratio), start(startFrameOf(index)) {
        gaussLegendre(16, nodes, nodeWeights);
        if (grid > 0) {
            for (int q = 0; q < grid; ++q) {
                xs.push_back(static_cast<double>(q) / grid);
                gs.push_back(1.0 / grid);
                ws.push_back(designWeights(index, xs.back(), ratio));
            }
            return;
        }
        // The sinc's weights bend where a tap distance meets a window-table point: every 1 / 512 of x.
        const int pieces = index == 5 ? 512 : 1;
        std::vector<double> nodes, weights;
        gaussLegendre(index == 5 ? 6 : 16, nodes, weights);
        for (int piece = 0; piece < pieces; ++piece) {
            for (size_t i = 0; i < nodes.size(); ++i) {
                const double x = (piece + nodes[i]) / pieces;
                xs.push_back(x);
                gs.push_back(weights[i] / pieces);
                ws.push_back(designWeights(index, x, ratio));
            }
        }
    }

    // The complex gain alone, also far above the band: the polynomial designs' weights are integrated on
    // pieces of x short enough for the oscillation at f (the sinc's 512 pieces suffice for |f| < 5).
    Complex gainAt(double f) const {
        if (index == 5) return at(f).gain;
        // The nearest neighbour's kernel is one frame of 1: its transform in closed form.
        if (index == 0)
            return f == 0.0 ? Complex(1.0) : (1.0 - std::polar(1.0, -2.0 * kPi * f)) / Complex(0, 2.0 * kPi * f);
        Complex gain = 0;
        const int pieces = 1 + static_cast<int>(std::fabs(f));
        for (int piece = 0; piece < pieces; ++piece) {
            for (size_t i = 0; i < nodes.size(); ++i) {
                const double x = (piece + nodes[i]) / pieces;
                gain += nodeWeights[i] / pieces * g(designWeights(index, x, ratio), f, x);
            }
        }
        return gain;
    }

    DesignFigures at(double f) const {
        std::vector<Complex> values(xs.size());
        Complex gain = 0;
        for (size_t q = 0; q < xs.size(); ++q) {
            values[q] = g(ws[q], f, xs[q]);
            gain += gs[q] * values[q];
        }
        DesignFigures figures{gain, 0.0, 0.0};
        for (size_t q = 0; q < xs.size(); ++q) {
            figures.alias += gs[q] * std::norm(values[q] - gain);
            figures.error += gs[q] * std::norm(values[q] - 1.0);
        }
        return figures;
    }

private:
    // G (x) = sum_j w_j e^(2 pi i f (j - start - x)), the powers of e^(2 pi i f) taken by multiplication.
    Complex g(const std::vector<double>& w, double f, double x) const {
        const Complex turn = std::polar(1.0, 2.0 * kPi * f);
        Complex phase = std::polar(1.0, -2.0 * kPi * f * (start + x));
        Complex sum = 0;
        for (double weight : w) {
            sum += weight * phase;
            phase *= turn;
        }
        return sum;
    }

    int index;
    double ratio;
    int start;
    std::vector<double> nodes, nodeWeights; // 16-point rule on [0, 1]
    std::vector<double> xs, gs;
    std::vector<std::vector<double>> ws;
};

// --- The measurement ---

std::vector<float> convertWithLibsamplerate(const std::vector<float>& input, double step) {
    std::vector<float> output(static_cast<size_t>(input.size() / step) + 16);
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.data_out = output.data();
    data.output_frames = static_cast<long>(output.size());
    data.src_ratio = 1.0 / step;
    data.end_of_input = 1;
    EXPECT_EQ(src_simple(&data, SRC_SINC_BEST_QUALITY, 1), 0);
    output.resize(static_cast<size_t>(data.output_frames_gen));
    return output;
}

struct Measured {
    Complex gain;
    double alias;
    double error;
};

// Fits y by least squares (weighted by window, or evenly without one) over n frames: as a r + b q, or with
// order 2 as (a + a1 u + a2 u^2) r + (b + b1 u + b2 u^2) q with u the time from the middle in windows, so that
// a gain that changes with the sweep's frequency across the window is followed. The gain is a - i b (at the
// middle).
Measured measure(const float* y, const float* r, const float* q, size_t n, const std::vector<double>* window,
                 int order = 0) {
    const int size = 2 * (order + 1);
    auto basis = [&](size_t m, double* out) {
        const double u = (static_cast<double>(m) + 0.5) / n - 0.5;
        double power = 1.0;
        for (int k = 0; k <= order; ++k, power *= u) {
            out[2 * k] = power * r[m];
            out[2 * k + 1] = power * q[m];
        }
    };
    double normal[6][7] = {};
    double rr = 0;
    for (size_t m = 0; m < n; ++m) {
        const double w = window ? (*window)[m] : 1.0;
        double v[6];
        basis(m, v);
        for (int i = 0; i < size; ++i) {
            for (int j = 0; j < size; ++j)
                normal[i][j] += w * v[i] * v[j];
            normal[i][size] += w * v[i] * y[m];
        }
        rr += w * r[m] * r[m];
    }
    // Gaussian elimination with partial pivoting.
    for (int c = 0; c < size; ++c) {
        int pivot = c;
        for (int i = c + 1; i < size; ++i)
            if (std::fabs(normal[i][c]) > std::fabs(normal[pivot][c])) pivot = i;
        for (int j = 0; j <= size; ++j)
            std::swap(normal[c][j], normal[pivot][j]);
        for (int i = 0; i < size; ++i) {
            if (i == c) continue;
            const double factor = normal[i][c] / normal[c][c];
            for (int j = c; j <= size; ++j)
                normal[i][j] -= factor * normal[c][j];
        }
    }
    double coefficients[6];
    for (int i = 0; i < size; ++i)
        coefficients[i] = normal[i][size] / normal[i][i];
    double residual = 0, difference = 0;
    for (size_t m = 0; m < n; ++m) {
        const double w = window ? (*window)[m] : 1.0;
        double v[6];
        basis(m, v);
        double fit = 0;
        for (int i = 0; i < size; ++i)
            fit += coefficients[i] * v[i];
        residual += w * (y[m] - fit) * (y[m] - fit);
        difference += w * (y[m] - r[m]) * (y[m] - r[m]);
    }
    return {Complex(coefficients[0], -coefficients[1]), residual / rr, difference / rr};
}

// The strategy's output of count frames from source position start (a multiple of 1 / 4096).
std::vector<float> render(int index, const std::vector<float>& input, double start, float step, size_t count) {
    const VsIResampleStrategy<float>* strategy = VsResampler<float>::instance()->getStrategy(index);
    const double whole = std::floor(start);
    std::vector<float> out(count);
    strategy->resampleMono(input.data() + static_cast<size_t>(whole) - strategy->getStartFrame(), out.data(),
                           static_cast<float>(start - whole), step, static_cast<int32>(count));
    return out;
}

// Tolerances (see the file's head for the method):
// - The tone block's positions visit the fractions q / 4096 equally often (16 times each), so what it measures
//   is the design's mean over those fractions in place of the integral: the images 4096 bins away fall onto
//   the tone's own bin. The measured gain may differ from that mean by 2e-5 (-94 dB of the tone): besides
//   the strategy, the fit sees libsamplerate's deviation from the ideal tone (below -139 dB, 1e-7) and the
//   rounding of the float input and output (about 1e-7).
// - alias and error: within 0.5 dB of the design where the design is above -110 dB. The measurement's own
//   noise (float rounding and libsamplerate's error, both below -135 dB) moves a -110 dB figure by less
//   than 0.1 dB. Below -110 dB only the bound is checked: the measurement stays below -105 dB.
// - The mean over the 4096 fractions is the design's integral within 1e-3 in gain (the nearest neighbour's
//   steps give the largest difference, pi f / 4096 < 3e-4) and within the figures' 0.5 dB.
constexpr double kGainTolerance = 2e-5;
constexpr double kGridGainTolerance = 1e-3;
constexpr double kFigureToleranceDb = 0.5;
constexpr double kNoiseFloorDb = -110.0;
constexpr double kNoiseBoundDb = -105.0;

void expectFigure(double measured, double design, const char* what, int index, double f) {
    const double measuredDb = decibels(measured), designDb = decibels(design);
    if (designDb > kNoiseFloorDb)
        EXPECT_NEAR(measuredDb, designDb, kFigureToleranceDb) << what << ", " << kNames[index] << " at f " << f;
    else
        EXPECT_LT(measuredDb, kNoiseBoundDb) << what << ", " << kNames[index] << " at f " << f;
}

struct StepCase {
    int numerator; // step = numerator / 4096
    std::vector<int> bins;
};

TEST(VsResampleQuality, TonesHaveTheDesignsPassbandAndAliasFigures) {
    const size_t frames = 65536;
    // Pitch down by about 3 semitones less than a half, and up by half an octave; tones from low to near
    // the output's band edge.
    const StepCase cases[] = {{2897, {1001, 4635, 11587, 17383}}, {5793, {1001, 4635, 11587, 17383}}};
    for (const StepCase& c : cases) {
        const double step = c.numerator / 4096.0;
        const double start = 2.0 * c.numerator; // output frame 8192 of libsamplerate
        const size_t startFrame = 8192;
        std::vector<Design> designs, grids;
        for (int index = 0; index < 7; ++index) {
            designs.emplace_back(index, step);
            grids.emplace_back(index, step, 4096);
        }
        for (int bin : c.bins) {
            // b / (65536 step) cycles per source frame = b / (16 p); the phase is kept exact as a fraction.
            const long period = 16L * c.numerator;
            const double f = static_cast<double>(bin) / period;
            const size_t inputFrames = static_cast<size_t>(start + frames * step) + 256;
            std::vector<float> cosine(inputFrames), sine(inputFrames);
            for (size_t n = 0; n < inputFrames; ++n) {
                const double phase = 2.0 * kPi * static_cast<double>((static_cast<long>(n) * bin) % period) / period;
                cosine[n] = static_cast<float>(std::cos(phase));
                sine[n] = static_cast<float>(std::sin(phase));
            }
            const std::vector<float> reference = convertWithLibsamplerate(cosine, step);
            const std::vector<float> quadrature = convertWithLibsamplerate(sine, step);
            ASSERT_GE(reference.size(), startFrame + frames);
            ASSERT_GE(quadrature.size(), startFrame + frames);
            // libsamplerate itself is within its figures of the ideal tone here.
            const Measured ideal = measure(reference.data() + startFrame, reference.data() + startFrame,
                                           quadrature.data() + startFrame, frames, nullptr);
            EXPECT_NEAR(std::abs(ideal.gain), 1.0, 1e-9);
            for (int index = 0; index < 7; ++index) {
                const std::vector<float> y = render(index, cosine, start, static_cast<float>(step), frames);
                const Measured m =
                    measure(y.data(), reference.data() + startFrame, quadrature.data() + startFrame, frames, nullptr);
                const DesignFigures d = designs[index].at(f);
                const DesignFigures g = grids[index].at(f);
                std::printf("tone  %-9s step %.4f f %.4f: gain %8.4f dB (design %8.4f), alias %7.1f dB (design "
                            "%7.1f), error to best %7.1f dB (design %7.1f)\n",
                            kNames[index], step, f, 20 * std::log10(std::abs(m.gain)),
                            20 * std::log10(std::abs(d.gain)), decibels(m.alias), decibels(d.alias), decibels(m.error),
                            decibels(d.error));
                EXPECT_LT(std::abs(m.gain - g.gain), kGainTolerance)
                    << kNames[index] << " at f " << f << ": " << m.gain << " against " << g.gain;
                expectFigure(m.alias, g.alias, "alias", index, f);
                expectFigure(m.error, g.error, "error", index, f);
                EXPECT_LT(std::abs(g.gain - d.gain), kGridGainTolerance) << kNames[index] << " at f " << f;
                expectFigure(g.alias, d.alias, "alias over the fractions", index, f);
                expectFigure(g.error, d.error, "error over the fractions", index, f);
            }
        }
    }
}

// Blackman-Harris window (four terms): side lobes below -92 dB.
std::vector<double> blackmanHarris(size_t n) {
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) {
        const double phase = 2.0 * kPi * (i + 0.5) / n;
        w[i] = 0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase) - 0.01168 * std::cos(3 * phase);
    }
    return w;
}

// Whether an image of the tone that is strong enough to move the fitted gain by 5e-4 passes through the
// window's main lobe around the tone. span is what the tone's output frequency moves across the window (in
// output cycles per frame).
// - An image that rises with the tone keeps its distance: it matters when it lies within 8 bins (the
//   Blackman-Harris main lobe) and its amplitude is above 5e-4.
// - An image folded from the upper half of the output band falls while the tone rises; it matters when it
//   meets the tone inside the window (within 8 bins plus the span). Two such chirps overlap only for a
//   stationary-phase stretch of 1 / sqrt (rate) frames (rate = 2 span / window, the rate at which they close
//   in), so its share of the window's weight, 1 / (sqrt (rate) 0.35875 window), scales its amplitude.
bool imageCrossesTone(const Design& design, int index, double f, double step, double span, size_t window) {
    // Images farther out are weaker than 5e-4 by the design: the nearest neighbour's fall as 1 / (pi k), the
    // other polynomials' at least as 1 / (pi k)^2, the sinc's lie in its stop band from k = 2 on.
    const int reach = index == 0 ? 700 : index == 5 ? 4 : 64;
    const double tone = f * step; // below half the output rate: it rises with the sweep
    const double overlap = std::min(1.0, 1.0 / (std::sqrt(2.0 * span / window) * 0.35875 * window));
    for (int k = -reach; k <= reach; ++k) {
        if (k == 0) continue;
        double image = (f + k) * step;
        image -= std::floor(image);
        const bool falls = image > 0.5;
        if (falls) image = 1.0 - image;
        const double lobe = 8.0 / window + (falls ? span : 0.0);
        if (std::fabs(image - tone) >= lobe) continue;
        if (std::abs(design.gainAt(f + k)) * (falls ? overlap : 1.0) > 5e-4) return true;
    }
    return false;
}

// A linear sweep through the band; per window of 8192 output frames the gain and alias against the design
// at the window's centre frequency, and over the whole sweep the error against the design's mean error.
//
// Tolerances: the images of a chirp sweep past the tone, so an image can pass through the window's main
// lobe around the tone and disturb that window's fit by up to its own amplitude. Windows where an image
// of more than 5e-4 does so are left out of the per-window checks (at most a quarter of them, but for the
// nearest neighbour, whose images are strong and many); in the others
// the Blackman-Harris side lobes (-92 dB) and the weak images keep the fitted gain within 2e-3 (0.02 dB) of
// the design's and the alias figure within 1 dB of it. Over the whole sweep, where crossings weigh little,
// the mean alias and the error hold to the tone tests' 0.5 dB.
TEST(VsResampleQuality, SweepsHaveTheDesignsPassbandAndAliasFigures) {
    const size_t inputFrames = size_t(1) << 19;
    const size_t window = 8192;
    const std::vector<double> weights = blackmanHarris(window);
    for (int numerator : {2897, 5793}) {
        const double step = numerator / 4096.0;
        const double top = 0.42 * std::min(1.0, 1.0 / step);
        const double bottom = 0.005;
        std::vector<float> cosine(inputFrames), sine(inputFrames);
        for (size_t n = 0; n < inputFrames; ++n) {
            const double t = static_cast<double>(n);
            const double phase = 2.0 * kPi * (bottom * t + (top - bottom) * t * t / (2.0 * inputFrames));
            cosine[n] = static_cast<float>(std::cos(phase));
            sine[n] = static_cast<float>(std::sin(phase));
        }
        const std::vector<float> reference = convertWithLibsamplerate(cosine, step);
        const std::vector<float> quadrature = convertWithLibsamplerate(sine, step);
        const size_t firstFrame = 256;
        const size_t frames = ((static_cast<size_t>((inputFrames - 512) / step) - firstFrame) / window) * window;
        ASSERT_GE(reference.size(), firstFrame + frames);
        for (int index = 0; index < 7; ++index) {
            const Design design(index, step);
            const std::vector<float> y = render(index, cosine, firstFrame * step, static_cast<float>(step), frames);
            // What the tone's frequency moves across a window, at the source and at the output.
            const double sweepSpan = (top - bottom) * window * step / inputFrames;
            const double span = sweepSpan * step;
            int windows = 0, clear = 0, gainsWithin = 0, aliasesWithin = 0;
            double aliasMeasured = 0, aliasDesign = 0;
            for (size_t begin = 0; begin + window <= frames; begin += window) {
                const size_t at = firstFrame + begin;
                const Measured m =
                    measure(y.data() + begin, reference.data() + at, quadrature.data() + at, window, &weights, 2);
                const double centre = (at + window / 2.0) * step;
                const double f = bottom + (top - bottom) * centre / inputFrames;
                const DesignFigures d = design.at(f);
                // The alias figure can change fast with frequency (the sinc's stop band has nulls): the
                // design's figure for the window is its mean over the frequencies the window spans, weighted
                // like the window.
                double alias = 0, weightSum = 0;
                for (int i = 0; i < 9; ++i) {
                    const double u = (i + 0.5) / 9.0;
                    const double w = weights[static_cast<size_t>(u * window)];
                    alias += w * design.at(f + (u - 0.5) * sweepSpan).alias;
                    weightSum += w;
                }
                alias /= weightSum;
                ++windows;
                aliasMeasured += m.alias;
                aliasDesign += alias;
                if (imageCrossesTone(design, index, f, step, span, window)) continue;
                ++clear;
                gainsWithin += std::abs(std::abs(m.gain) - std::abs(d.gain)) < 2e-3;
                aliasesWithin += alias < 1e-11 ? decibels(m.alias) < kNoiseBoundDb
                                               : std::fabs(decibels(m.alias) - decibels(alias)) < 1.0;
            }
            // The error over the whole sweep against the design's error averaged over the swept band (the
            // sweep spends equal time at every frequency).
            double difference = 0, power = 0;
            for (size_t m = 0; m < frames; ++m) {
                const double r = reference[firstFrame + m];
                difference += (y[m] - r) * (y[m] - r);
                power += r * r;
            }
            const double f0 = bottom + (top - bottom) * firstFrame * step / inputFrames;
            const double f1 = bottom + (top - bottom) * (firstFrame + frames) * step / inputFrames;
            double errorDesign = 0;
            const int points = 200;
            for (int i = 0; i < points; ++i)
                errorDesign += design.at(f0 + (f1 - f0) * (i + 0.5) / points).error / points;
            std::printf("sweep %-9s step %.4f, %.3f to %.3f: of %d windows %d clear of images, gain within 0.02 dB "
                        "in %d, alias within 1 dB in %d; mean alias %7.1f dB (design %7.1f), error to best %7.1f dB "
                        "(design %7.1f)\n",
                        kNames[index], step, f0, f1, windows, clear, gainsWithin, aliasesWithin,
                        decibels(aliasMeasured / windows), decibels(aliasDesign / windows),
                        decibels(difference / power), decibels(errorDesign));
            // The nearest neighbour's images are strong and many: at the higher step few windows are free of
            // them. The others' are free in most windows.
            EXPECT_GE(clear, index == 0 ? windows / 10 : windows * 3 / 4) << kNames[index] << ", step " << step;
            EXPECT_EQ(gainsWithin, clear) << kNames[index] << ", step " << step;
            EXPECT_EQ(aliasesWithin, clear) << kNames[index] << ", step " << step;
            expectFigure(aliasMeasured / windows, aliasDesign / windows, "mean alias", index, step);
            expectFigure(difference / power, errorDesign, "sweep error", index, step);
        }
    }
}

} // namespace
} // namespace Korvane
