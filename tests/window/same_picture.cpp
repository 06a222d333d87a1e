// Compares two PNG pictures pixel for pixel, whatever their files' bytes: the snapshots of
// the same replay made by two builds of the program (tests/stages/80-windows.sh).
//
//   same_picture A.png B.png
//
// Exit status: 0 the pictures are the same, 1 they differ (the first differing pixel is
// named), 2 a file could not be read.
#include <cstdio>
#include <string>

#include "support/png_read.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: same_picture A.png B.png\n");
        return 2;
    }
    zumplek::RgbImage a;
    zumplek::RgbImage b;
    std::string error;
    if (!zumplek::read_png(argv[1], a, error) || !zumplek::read_png(argv[2], b, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "%s is %dx%d, %s is %dx%d\n", argv[1], a.width, a.height, argv[2],
                     b.width, b.height);
        return 1;
    }
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const zumplek::Rgb p = a.at(x, y);
            const zumplek::Rgb q = b.at(x, y);
            if (p == q) continue;
            std::fprintf(stderr, "pixel (%d, %d): #%02x%02x%02x against #%02x%02x%02x\n", x, y, p.r,
                         p.g, p.b, q.r, q.g, q.b);
            return 1;
        }
    }
    return 0;
}
