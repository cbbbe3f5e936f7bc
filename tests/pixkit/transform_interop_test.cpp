// The least-squares control-point fit checked against numpy's lstsq.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pixkit.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

using testcmd::FindNumpyPython;
using testcmd::RunCapture;

namespace {

// Solves the fit with numpy: design rows (x, y, x y, 1) or (x, y, 1).
std::vector<double> NumpyFit(const std::string &python, const TempDir &dir, const std::vector<TransformPair> &p,
                             int order)
{
    const std::string data = dir.File("pairs.txt"), script = dir.File("fit.py");
    {
        std::ofstream f(data);
        f.precision(17);
        for (const TransformPair &q : p)
            f << q.sourceX << " " << q.targetX << " " << q.sourceY << " " << q.targetY << "\n";
    }
    {
        std::ofstream f(script);
        f << "import sys, numpy as np\n"
             "d = np.loadtxt(sys.argv[1], ndmin=2)\n"
             "x, tx, y, ty = d[:, 0], d[:, 1], d[:, 2], d[:, 3]\n"
             "one = np.ones_like(x)\n"
             "A = np.column_stack([x, y, x * y, one] if int(sys.argv[2]) == 4 else [x, y, one])\n"
             "for t in (tx, ty):\n"
             "    c = np.linalg.lstsq(A, t, rcond=None)[0]\n"
             "    print(' '.join(repr(float(v)) for v in c))\n";
    }
    std::istringstream in(RunCapture(python + " " + script + " " + data + " " + std::to_string(order)));
    std::vector<double> c;
    double v;
    while (in >> v)
        c.push_back(v);
    return c;
}

// Fitted values of the bilinear (order 4) or affine (order 3) coefficients at a source point.
double Evaluate(const double *c, int order, double x, double y)
{
    return order == 4 ? c[0] * x + c[1] * y + c[2] * x * y + c[3] : c[0] * x + c[1] * y + c[2];
}

// 150 noisy pairs of a scan of 3000 x 3000 pixels mapped onto map
// coordinates around (originX, originY).
std::vector<TransformPair> NoisyPairs(unsigned seed, double originX, double originY)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0, 3000);
    std::normal_distribution<double> noise(0, 0.75);
    std::vector<TransformPair> p;
    for (int i = 0; i < 150; i++) {
        const double x = coord(rng), y = coord(rng);
        const double mx = originX + 0.5 * x - 0.02 * y + 2e-6 * x * y + noise(rng);
        const double my = originY - 0.03 * x - 0.5 * y - 1e-6 * x * y + noise(rng);
        p.push_back(TransformPair{x, mx, y, my});
    }
    return p;
}

} // namespace

TEST(PixkitTransformInterop, LeastSquaresAgreesWithNumpy)
{
    const std::string python = FindNumpyPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy is not installed";
    TempDir dir;

    // Map coordinates near the origin: the coefficients themselves are well
    // determined and agree to 1e-9 of their size.
    const std::vector<TransformPair> local = NoisyPairs(2024, 1500, 2500);
    for (int order : {3, 4}) {
        double cx[4], cy[4];
        ASSERT_EQ(GetTransform(local.data(), (int)local.size(), cx, cy, &order), 1);
        const std::vector<double> ref = NumpyFit(python, dir, local, order);
        ASSERT_EQ(ref.size(), (size_t)(2 * order)) << "numpy gave no answer";
        for (int i = 0; i < order; i++) {
            EXPECT_NEAR(cx[i], ref[i], 1e-9 * std::fabs(ref[i])) << "order " << order << " x " << i;
            EXPECT_NEAR(cy[i], ref[order + i], 1e-9 * std::fabs(ref[order + i])) << "order " << order << " y " << i;
        }
    }

    // UTM-like map coordinates (millions of metres): the coefficients of the
    // raw form are ill-conditioned for any solver, so the two fits are
    // compared where it matters, at the control points, to 1e-9 of the
    // coordinates' size.
    const std::vector<TransformPair> utm = NoisyPairs(99, 512000, 4100000);
    for (int order : {3, 4}) {
        double cx[4], cy[4];
        ASSERT_EQ(GetTransform(utm.data(), (int)utm.size(), cx, cy, &order), 1);
        const std::vector<double> ref = NumpyFit(python, dir, utm, order);
        ASSERT_EQ(ref.size(), (size_t)(2 * order)) << "numpy gave no answer";
        for (const TransformPair &q : utm) {
            EXPECT_NEAR(Evaluate(cx, order, q.sourceX, q.sourceY), Evaluate(ref.data(), order, q.sourceX, q.sourceY),
                        1e-9 * std::fabs(q.targetX));
            EXPECT_NEAR(Evaluate(cy, order, q.sourceX, q.sourceY),
                        Evaluate(ref.data() + order, order, q.sourceX, q.sourceY), 1e-9 * std::fabs(q.targetY));
        }
    }
}
