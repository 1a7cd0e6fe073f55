// program_icon.cpp - the icon picture, drawn once from its description: a
// gold medal with a bright rim, a darker inner ring and a raised star.
#include "game/program_icon.h"

#include <cmath>
#include <cstdint>

#include "engine/core/window.h"

namespace {

constexpr int kSize = 48;

uint32_t Argb(double a, double r, double g, double b)
{
    auto channel = [](double v) { return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255)); };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// Inside a five-pointed star of outer radius 1 centred on the origin.
bool InStar(double x, double y)
{
    const double angle = std::atan2(x, -y);
    const double sector = std::fmod(angle + 2 * M_PI, 2 * M_PI / 5) - M_PI / 5;
    const double radius = std::hypot(x, y);
    const double inner = 0.45;
    // The edge between an outer point (sector 0 at radius 1) and an inner notch (sector pi/5 at inner).
    const double t = std::fabs(sector) / (M_PI / 5);
    return radius <= (1 - t) * 1.0 + t * inner;
}

}  // namespace

void RegisterProgramIcon()
{
    static uint32_t pixels[kSize * kSize];
    const double centre = (kSize - 1) / 2.0;
    const double outer = kSize / 2.0 - 0.5;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double dx = (x - centre) / outer, dy = (y - centre) / outer;
            const double r = std::hypot(dx, dy);
            uint32_t colour = 0;
            if (r <= 1.0) {
                const double light = 0.75 + 0.25 * (-dx - dy) / 1.5;   // lit from the top left
                double red = 1.0, green = 0.78, blue = 0.2;
                if (r > 0.86) {
                    red = 1.0; green = 0.9; blue = 0.45;            // bright rim
                } else if (r > 0.78) {
                    red = 0.7; green = 0.48; blue = 0.08;           // inner ring
                } else if (InStar(dx / 0.62, dy / 0.62)) {
                    red = 1.0; green = 0.95; blue = 0.6;            // the star
                }
                const double edge = std::fmin(1.0, (1.0 - r) * outer + 0.5);   // soft outline
                colour = Argb(edge, red * light, green * light, blue * light);
            }
            pixels[y * kSize + x] = colour;
        }
    }
    RegisterIconResource(kProgramIconId, pixels, kSize, kSize);
}
