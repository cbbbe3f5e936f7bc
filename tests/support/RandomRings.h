// Random closed rings on a small grid, where vertices fall on edges and
// edges on edges all the time, for the overlay and region repair tests.
#ifndef ZEL_TESTS_RANDOMRINGS_H
#define ZEL_TESTS_RANDOMRINGS_H

#include <random>
#include <vector>

// A ring of fewest to most vertices on a 5 x 5 grid of step, its corner at
// dx, dy: x, y pairs, no vertex repeated in a row, the first repeated at
// the end.
inline std::vector<double> RandomGridRing(std::mt19937_64 &random, int fewest, int most, double step, double dx,
                                          double dy)
{
    std::uniform_int_distribution<int> node(0, 4), count(fewest, most);
    std::vector<double> xy;
    const int n = count(random);
    while (static_cast<int>(xy.size()) < 2 * n) {
        const double x = dx + node(random) * step, y = dy + node(random) * step;
        if (!xy.empty() && xy[xy.size() - 2] == x && xy.back() == y)
            continue;
        xy.push_back(x);
        xy.push_back(y);
    }
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    return xy;
}

#endif
