// icon_picture.cpp - the icon picture, drawn from its description: a gold
// medal with a bright rim, a darker inner ring and a raised star.
#include "game/shell/icon_picture.h"

#include <cmath>
#include <numbers>

namespace {

uint32_t Argb(double a, double r, double g, double b)
{
    auto channel = [](double v) { return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255)); };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// Inside a five-pointed star of outer radius 1 centred on the origin, point up.
bool InStar(double x, double y)
{
    constexpr double kInner = 0.45;   // the notches' radius
    // Folded into one half-point: the angle from the nearest point's axis.
    const double angle = std::atan2(x, -y);
    const double half = std::numbers::pi / 5;
    const double a = std::fabs(std::fmod(angle + 2 * std::numbers::pi + half, 2 * half) - half);
    const double r = std::hypot(x, y);
    const double qx = r * std::cos(a), qy = r * std::sin(a);
    // The straight edge from the point (1, 0) to the notch; the centre is on its inside.
    const double ex = kInner * std::cos(half) - 1, ey = kInner * std::sin(half);
    return ex * qy - ey * (qx - 1) >= 0;
}

}  // namespace

void DrawProgramIcon(int size, uint32_t* argb)
{
    const double centre = (size - 1) / 2.0;
    const double outer = size / 2.0 - 0.5;
    const double ring = std::fmax(0.08, 1.2 / outer);   // the inner ring, at least a pixel wide
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x - centre) / outer, dy = (y - centre) / outer;
            const double r = std::hypot(dx, dy);
            uint32_t colour = 0;
            if (r <= 1.0) {
                const double light = 0.75 + 0.25 * (-dx - dy) / 1.5;   // lit from the top left
                double red = 1.0, green = 0.78, blue = 0.2;
                if (r > 0.86) {
                    red = 1.0; green = 0.9; blue = 0.45;            // bright rim
                } else if (r > 0.86 - ring) {
                    red = 0.7; green = 0.48; blue = 0.08;           // inner ring
                } else if (InStar(dx / 0.62, dy / 0.62)) {
                    red = 1.0; green = 0.95; blue = 0.6;            // the star
                }
                const double edge = std::fmin(1.0, (1.0 - r) * outer + 0.5);   // soft outline
                colour = Argb(edge, red * light, green * light, blue * light);
            }
            argb[y * size + x] = colour;
        }
    }
}
