// Outlines against the components of the image labelled by flood fill
// (tests/vectorize/OutlineBorders.h): every border with a start pixel is
// traced once, from its first start, and rooms walled all round get theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "OutlineBorders.h"

using namespace outline_borders;

namespace {

// Paper components other than the outside that no outline rings.
int RoomsWithoutOutline(const Components &parts)
{
    std::vector<char> ringed(static_cast<size_t>(parts.PaperCount()), 0);
    for (const auto &[border, start] : parts.Borders())
        ringed[static_cast<size_t>(border & 0xffffffffu)] = 1;
    int missing = 0;
    for (int i = 1; i < parts.PaperCount(); i++)
        missing += !ringed[static_cast<size_t>(i)];
    return missing;
}

} // namespace

TEST(EdgeTraceRooms, TheBuildingWithAVaultedRoomHasFourOutlines)
{
    // The walls two pixels wide round the right-hand room: the outer
    // outline passes their outer pixels, the room's their inner ones.
    const char *rows[] = {
        "............................................",
        "............................................",
        "...#####################################....",
        "...#####################################....",
        "...#####################################....",
        "...######........................#######....",
        "...########.....................########....",
        "...##..#####..................######..##....",
        "...##...######...............#####....##....",
        "...##.....#####............######.....##....",
        "...##......######.........#####.......##....",
        "...##.......######......######........##....",
        "...##.........######...#####..........##....",
        "...##..........############...........##....",
        "...##............########.............##....",
        "...##.............######..............##....",
        "...##...............###...............##....",
    };
    auto img = Sheet(44, 30);
    for (int y = 0; y < 30; y++) {
        // The stem's row nine times more, then the floor.
        const char *row = y < 17 ? rows[y] : y < 26 ? rows[16] : y < 28 ? rows[2] : rows[0];
        for (int x = 0; x < 44; x++)
            img->SetPixel1(x, y, row[x] == '#');
    }
    const Components parts(*img);
    ASSERT_EQ(parts.InkCount(), 1);
    ASSERT_EQ(parts.PaperCount(), 4); // the outside and three rooms
    for (Way way : kWays) {
        const auto lines = Outlines(*img, way);
        EXPECT_EQ(lines.size(), 4u) << static_cast<int>(way);
        ExpectEveryBorderOnce(parts, lines, "way " + std::to_string(static_cast<int>(way)));
    }
}

// Buildings walled 2 to 5 pixels wide, each parted by a V of walls as wide
// at 20 to 70 degrees from the floor (hanging from the ceiling in every
// other building) into three rooms, the arms meeting the straight walls.
TEST(EdgeTraceRooms, EveryRoomOfWallsTwoToFivePixelsWideHasItsOutline)
{
    const int cell = 72, angles[] = {20, 30, 40, 50, 60, 70};
    auto img = Sheet(6 * cell + 3, 4 * cell + 3);
    for (int row = 0; row < 4; row++) {
        const int wall = 2 + row;
        for (int col = 0; col < 6; col++) {
            const int left = col * cell + 3 + row, top = row * cell + 3 + col, right = left + cell - 8,
                      bottom = top + cell - 9;
            const double a = angles[col] * M_PI / 180, hanging = (row + col) % 2;
            const double cx = (left + right) / 2.0 + col - 2, cy = hanging ? top : bottom;
            for (int y = top; y <= bottom; y++)
                for (int x = left; x <= right; x++) {
                    bool ink = x < left + wall || x > right - wall || y < top + wall || y > bottom - wall;
                    // Distance from each arm's centre line through (cx, cy).
                    const double dx = x - cx, dy = hanging ? y - cy : cy - y;
                    for (double side : {-1.0, 1.0})
                        ink = ink || (dy >= 0 && std::fabs(side * dx * std::sin(a) - dy * std::cos(a)) <= wall / 2.0);
                    if (ink)
                        img->SetPixel1(x, y, 1);
                }
        }
    }
    const Components parts(*img);
    EXPECT_EQ(parts.InkCount(), 24);
    EXPECT_GE(parts.PaperCount(), 1 + 24 * 3);
    EXPECT_EQ(RoomsWithoutOutline(parts), 0);
    for (Way way : kWays)
        ExpectEveryBorderOnce(parts, Outlines(*img, way), "way " + std::to_string(static_cast<int>(way)));
}

// Noise and a generated map put walls of one and two pixels, pinholes and
// pixels meeting at corners everywhere.
TEST(EdgeTraceRooms, EveryBorderOnceOnNoiseAndAMap)
{
    auto noise = Sheet(150, 97);
    std::mt19937 random(5);
    for (int y = 0; y < noise->height; y++)
        for (int x = 0; x < noise->width; x++)
            noise->SetPixel1(x, y, random() % 5 < 2);
    auto map = Sheet(1, 1);
    ASSERT_TRUE(GenerateMap(*map, 500, 400, MapPixels::Bilevel, 7));
    for (int y = 0; y < map->height; y++)
        for (int x = 0; x < map->width; x++)
            if (random() % 16 == 0)
                map->SetPixel1(x, y, map->GetPixel1(x, y) ^ 1);
    for (const CRasterImage *img : {noise.get(), map.get()}) {
        const Components parts(*img);
        EXPECT_GT(parts.Borders().size(), 250u);
        for (Way way : kWays)
            ExpectEveryBorderOnce(parts, Outlines(*img, way),
                                  std::to_string(img->width) + " way " + std::to_string(static_cast<int>(way)));
    }
}
