// models.cpp - the machine's models and their textures.
//
// The machine's models are drawn at world (320, -300, 600), so their model
// space is world - (320, -300, 600); the figures below are the motion rules'
// geometry in that space (see the comments). Medals, balls, reels and the
// roulette are centred on their own origins.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assets/canvas.h"
#include "tools/assets/generators.h"
#include "tools/assets/mqo_writer.h"

namespace {

std::string U(const char8_t* text) { return reinterpret_cast<const char*>(text); }

MqoMaterial Mat(const std::string& name, double r, double g, double b, double dif = 0.8, double amb = 0.6, double emi = 0,
                double spc = 0, double power = 5, const std::string& texture = "", double alpha = 1)
{
    MqoMaterial m;
    m.name = name;
    m.r = r, m.g = g, m.b = b, m.a = alpha;
    m.dif = dif, m.amb = amb, m.emi = emi, m.spc = spc, m.power = power;
    m.texture = texture;
    return m;
}

MqoMaterial Gold() { return Mat("gold", 1.0, 0.78, 0.25, 0.85, 0.5, 0.15, 0.9, 30); }
MqoMaterial Chrome() { return Mat("chrome", 0.85, 0.88, 0.95, 0.75, 0.5, 0.2, 1.0, 40); }

// Surfaces whose look comes from a picture (the material's colour white):
// metals with a reflection baked across them, the felt, the cabinet's walls.
MqoMaterial Surface(const std::string& name, const std::string& texture, double dif = 0.8, double emi = 0.2)
{
    return Mat(name, 1, 1, 1, dif, 0.55, emi, 0.6, 25, texture);
}
constexpr BoxUv kFitted{BoxUv::kFitted, 64};
constexpr BoxUv kFelt{BoxUv::kTiled, 96};

// A repeatable grain: a value in [-1, 1] for a pixel.
double Grain(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 32767.5 - 1.0;
}

Rgba Mix(Rgba a, Rgba b, double t)
{
    auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * std::clamp(t, 0.0, 1.0))); };
    return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

Rgba Shade(Rgba c, double amount)
{
    auto m = [amount](uint8_t x) { return static_cast<uint8_t>(std::clamp(std::lround(x + amount), 0L, 255L)); };
    return Rgba{m(c.r), m(c.g), m(c.b), 255};
}

// A polished metal seen from the front: a bright top edge, the room's light
// reflected in a band, a dark middle and a lighter lower part; a fine
// brushed grain along the face. `dark` and `light` give the metal's tint.
bool MetalPicture(const std::string& path, Rgba dark, Rgba light)
{
    Canvas c(64, 128);
    for (int y = 0; y < 128; ++y) {
        const double v = (y + 0.5) / 128;
        double t = 0.55 - 0.35 * v;                                  // light from above
        t += 0.45 * std::exp(-std::pow((v - 0.05) / 0.04, 2));       // the edge
        t += 0.35 * std::exp(-std::pow((v - 0.32) / 0.08, 2));       // the reflected band
        t -= 0.25 * std::exp(-std::pow((v - 0.62) / 0.12, 2));       // the dark of the floor
        for (int x = 0; x < 64; ++x) c.At(x, y) = Shade(Mix(dark, light, t), 6 * Grain(x, y / 8, 3) + 3 * Grain(x, y, 4));
    }
    return c.WritePng(path, false);
}

// The playfield's cloth: deep blue with a woven grain, a faint diamond
// lattice and tiny gold stars at the lattice's crossings (repeats).
bool FeltPicture(const std::string& path)
{
    Canvas c(128, 128);
    const Rgba base{26, 58, 150, 255};
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const double weave = 5 * Grain(x, y, 7) + 3 * ((x + y) % 2 ? 1 : -1);
            const int dx = (x + y) % 64, dy = (x - y + 128) % 64;
            const double line = std::max(std::exp(-dx * dx / 2.0), std::exp(-dy * dy / 2.0));
            c.At(x, y) = Shade(Mix(base, Rgba{70, 110, 210, 255}, 0.55 * line), weave);
        }
    }
    c.Star(0, 0, 6, 2.5, Rgba{255, 220, 120, 200});
    c.Star(128, 0, 6, 2.5, Rgba{255, 220, 120, 200});
    c.Star(0, 128, 6, 2.5, Rgba{255, 220, 120, 200});
    c.Star(128, 128, 6, 2.5, Rgba{255, 220, 120, 200});
    c.Star(64, 64, 6, 2.5, Rgba{255, 220, 120, 200});
    return c.WritePng(path, false);
}

// The cabinet's painted walls: lit from above, with thin vertical pinstripes
// and a sparkle of metal flakes in the paint.
bool WallPicture(const std::string& path)
{
    Canvas c(64, 256);
    for (int y = 0; y < 256; ++y) {
        const double v = (y + 0.5) / 256;
        const Rgba paint = Mix(Rgba{150, 60, 190, 255}, Rgba{40, 10, 70, 255}, v * 1.1);
        for (int x = 0; x < 64; ++x) {
            Rgba p = Shade(paint, 4 * Grain(x, y, 9));
            if (x % 32 == 0) p = Shade(p, 30 - 40 * v);
            if (Grain(x, y, 11) > 0.985) p = Shade(p, 70);
            c.At(x, y) = p;
        }
    }
    return c.WritePng(path, false);
}

// The pusher's top: brushed steel with raised ridges in pairs, the tread of
// a metal plate (repeats).
bool TreadPicture(const std::string& path)
{
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            Rgba p = Shade(Rgba{168, 176, 192, 255}, 7 * Grain(x / 6, y, 13) + 3 * Grain(x, y, 14));
            // Ridges: short bars, alternately slanted, on a 32-pixel grid.
            const int cx = x % 32 - 16, cy = y % 32 - 16;
            const bool odd = ((x / 32) + (y / 32)) % 2 != 0;
            const double along = odd ? (cx + cy) * 0.7071 : (cx - cy) * 0.7071;
            const double across = odd ? (cx - cy) * 0.7071 : (cx + cy) * 0.7071;
            if (std::fabs(along) < 10 && std::fabs(across) < 2.5) p = Shade(p, across < 0 ? 45 : -35);
            c.At(x, y) = p;
        }
    }
    return c.WritePng(path, false);
}

bool SurfacePictures(const std::string& folder)
{
    if (!TreadPicture(folder + "/tread.png")) return false;
    return MetalPicture(folder + "/chrome.png", Rgba{70, 78, 95, 255}, Rgba{250, 252, 255, 255}) &&
           MetalPicture(folder + "/goldbar.png", Rgba{170, 110, 25, 255}, Rgba{255, 240, 170, 255}) && FeltPicture(folder + "/felt.png") &&
           WallPicture(folder + "/wall.png");
}

// ---- Table: surface y 97 (world -203); lane x -141..142 behind z 78; front
// field x -255..255 from the front edge z -85 to z 78; side wells beyond
// x +-240; corner blocks x <= -195 / >= 192 for z <= -28; the ball guide V
// x = z + 40 and x = -z - 40 for z >= -40; the rail at y 182, z 386.
bool Table(const std::string& folder)
{
    if (!SurfacePictures(folder)) return false;
    MqoModel m;
    const int felt = m.Material(Surface("felt", "felt.png", 0.9, 0.15));
    const int lane = m.Material(Surface("lane", "felt.png", 1.0, 0.3));
    const int gold = m.Material(Gold());
    const int chrome = m.Material(Chrome());
    const int polished = m.Material(Surface("polished", "chrome.png"));
    const int goldBar = m.Material(Surface("goldbar", "goldbar.png"));
    const int well = m.Material(Mat("well", 0.02, 0.02, 0.05, 0.6, 0.3));
    const int paint = m.Material(Surface("paint", "wall.png", 0.8, 0.35));
    MqoObject& o = m.Object("table");
    // The front field and the lane.
    o.Box({-240, 80, -85}, {240, 97, 78}, felt, 8 | 16, kFelt);
    o.Box({-141, 80, 78}, {142, 97, 420}, lane, 8, kFelt);
    // Side wells: dark gutters outside x +-240 across the front field.
    o.Box({-255, 60, -85}, {-240, 80, 78}, well, 8);
    o.Box({240, 60, -85}, {255, 80, 78}, well, 8);
    // The field's side walls and the front corner blocks.
    o.Box({-275, 60, -85}, {-255, 125, 78}, polished, 2 | 8 | 16, kFitted);
    o.Box({255, 60, -85}, {275, 125, 78}, polished, 1 | 8 | 16, kFitted);
    o.Box({-255, 97, -85}, {-195, 112, -28}, goldBar, 2 | 8 | 16 | 32, kFitted);
    o.Box({192, 97, -85}, {255, 112, -28}, goldBar, 1 | 8 | 16 | 32, kFitted);
    // The back of the front field, beside the lane: walls up to the stage.
    o.Box({-255, 97, 78}, {-141, 150, 95}, paint, 2 | 8 | 16, BoxUv{BoxUv::kFitted, 128});
    o.Box({142, 97, 78}, {255, 150, 95}, paint, 1 | 8 | 16, BoxUv{BoxUv::kFitted, 128});
    // Lane walls along x -141 and 142 behind z 78.
    o.Box({-160, 97, 78}, {-141, 200, 420}, polished, 2 | 8, kFitted);
    o.Box({142, 97, 78}, {161, 200, 420}, polished, 1 | 8, kFitted);
    // The ball guide: two low chrome rails meeting on the centre line.
    for (int side = -1; side <= 1; side += 2) {
        const P3 a{side * 0.0, 97, -40}, b{side * 118.0, 97, 78};
        const P3 along = b - a;
        const double length = std::hypot(along.x, along.z);
        const P3 across{-along.z / length * 2.5, 0, along.x / length * 2.5};
        o.Quad(a - across + P3{0, 4, 0}, a + across + P3{0, 4, 0}, b + across + P3{0, 4, 0}, b - across + P3{0, 4, 0}, chrome, {0, 1, 0});
        o.Quad(a - across, b - across, b - across + P3{0, 4, 0}, a - across + P3{0, 4, 0}, chrome, {-across.x, 0, -across.z});
    }
    // The rail medals enter by: a channel behind the stage, x -180..180.
    o.Box({-190, 160, 372}, {190, 178, 400}, gold, 8 | 16);
    o.Box({-190, 178, 398}, {190, 205, 404}, chrome, 8 | 16);
    return m.Write(folder + "/dai.mqo");
}

// ---- Pusher (drawn at z = pusherPosition + 600): stage top y 164 from the
// front edge z 155 back to z 420, x -141..142; the slope down at 37.5 degrees
// to y 119 at z 96; the face at z 95 from the table (97) up to the slope;
// pockets at x -89, 0, 86 near the slope's bottom; lamps on the face below
// each pocket (frames 1-6: left off, left lit, centre off, centre lit, right
// off, right lit).
bool Pusher(const std::string& folder)
{
    MqoModel m;
    const int stage = m.Material(Surface("stage", "tread.png", 0.85, 0.2));
    const int slope = m.Material(Surface("slope", "goldbar.png", 0.85, 0.25));
    const int face = m.Material(Surface("face", "wall.png", 0.8, 0.3));
    const int hole = m.Material(Mat("pocket", 0.0, 0.0, 0.0, 0.5, 0.2));
    const int off = m.Material(Mat("lampoff", 0.35, 0.12, 0.05, 0.8, 0.6, 0.05));
    const int lit = m.Material(Mat("lamplit", 1.0, 0.95, 0.4, 0.8, 0.6, 1.0, 0.5, 20));
    MqoObject& body = m.Object("body");
    body.Box({-141, 119, 155}, {142, 164, 420}, stage, 8, BoxUv{BoxUv::kTiled, 64});
    const double pockets[3] = {-89, 0, 86};
    // The slope from (y 164, z 155) down to (y 119, z 96), with pocket holes
    // near its bottom; its metal picture runs from the top edge (v 0) down.
    const P3 normal{0, std::cos(37.5 * M_PI / 180), -std::sin(37.5 * M_PI / 180)};
    auto onSlope = [](double x, double t) { return P3{x, 119 + 45 * t, 96 + 59 * t}; };
    auto slopeQuad = [&](double x0, double x1, double t0, double t1) {
        body.Quad(onSlope(x0, t0), onSlope(x1, t0), onSlope(x1, t1), onSlope(x0, t1), slope, normal,
                  {{x0 / 64, 1 - t0}, {x1 / 64, 1 - t0}, {x1 / 64, 1 - t1}, {x0 / 64, 1 - t1}});
    };
    double x = -141;
    for (int p = 0; p <= 3; ++p) {
        const double right = p < 3 ? pockets[p] - 18 : 142;
        slopeQuad(x, right, 0, 1);
        if (p < 3) {
            slopeQuad(right, right + 36, 0.35, 1);
            body.Quad(onSlope(right, 0) + normal * 0.4, onSlope(right + 36, 0) + normal * 0.4, onSlope(right + 36, 0.35) + normal * 0.4,
                      onSlope(right, 0.35) + normal * 0.4, hole, normal);
            x = right + 36;
        }
    }
    body.Quad({-141, 97, 95}, {142, 97, 95}, {142, 119, 95}, {-141, 119, 95}, face, {0, 0, -1},
              {{-141.0 / 64, 1}, {142.0 / 64, 1}, {142.0 / 64, 0}, {-141.0 / 64, 0}});
    for (int p = 0; p < 3; ++p) {
        for (int state = 0; state < 2; ++state) {
            MqoObject& lamp = m.Object(std::string(p == 0 ? "left" : p == 1 ? "centre" : "right") + (state ? "_on" : "_off"));
            lamp.Box({pockets[p] - 12, 101, 93}, {pockets[p] + 12, 113, 95}, state ? lit : off, 1 | 2 | 8 | 16);
        }
    }
    return m.Write(folder + "/push.mqo");
}

// ---- Medals: radius 15, thickness 6, lying flat on the origin.
bool Medals(const std::string& folder)
{
    Canvas face(128, 128);
    face.Ball(64, 64, 63, Rgba{240, 180, 40, 255}, Rgba{255, 250, 200, 255});
    face.Disc(64, 64, 50, Rgba{200, 130, 20, 255});
    face.Ball(64, 64, 47, Rgba{250, 200, 60, 255}, Rgba{255, 245, 190, 255});
    face.Star(64, 62, 34, 14, Rgba{190, 110, 10, 255});
    face.Star(62, 60, 32, 13, Rgba{255, 235, 120, 255});
    if (!face.WritePng(folder + "/coin.png")) return false;

    // One material for the whole medal (the rim samples the picture's gold
    // border), so that consecutive medals reach the device as one draw. The
    // detailed medal has 24 sides; the same medal with 12 and 8 sides is
    // drawn where it covers fewer pixels (its level of detail). The bottom
    // face is an object of its own: a medal lying flat shows it to no camera
    // above the table, and is drawn without it.
    auto detailedMedal = [](int sides) {
        MqoModel detailed;
        const int gold = detailed.Material(Mat("medal", 1, 1, 1, 0.9, 0.6, 0.15, 0.9, 30, "coin.png"));
        MqoObject& coin = detailed.Object("coin");
        MqoObject& bottom = detailed.Object("bottom");
        const std::vector<UV> rimUv(4, UV{0.5, 0.02});
        for (int i = 0; i < sides; ++i) {
            const double a0 = 2 * M_PI * i / sides, a1 = 2 * M_PI * (i + 1) / sides, am = (a0 + a1) / 2;
            auto ring = [](double r, double a, double y) { return P3{r * std::cos(a), y, r * std::sin(a)}; };
            auto uv = [](double r, double a) { return UV{0.5 + r / 30 * std::cos(a), 0.5 - r / 30 * std::sin(a)}; };
            coin.Quad(ring(15, a0, -3), ring(15, a1, -3), ring(15, a1, 2), ring(15, a0, 2), gold, {std::cos(am), 0, std::sin(am)}, rimUv);
            coin.Quad(ring(15, a0, 2), ring(15, a1, 2), ring(13.5, a1, 3), ring(13.5, a0, 3), gold, {std::cos(am), 1.2, std::sin(am)}, rimUv);
            coin.Face({{0, 3, 0}, ring(13.5, a0, 3), ring(13.5, a1, 3)}, gold, {0, 1, 0}, {{0.5, 0.5}, uv(13.5, a0), uv(13.5, a1)});
            bottom.Face({{0, -3, 0}, ring(15, a0, -3), ring(15, a1, -3)}, gold, {0, -1, 0}, {{0.5, 0.5}, uv(15, a0), uv(15, a1)});
        }
        return detailed;
    };
    MqoModel detailed = detailedMedal(24);
    MqoModel detailed12 = detailedMedal(12);
    MqoModel detailed8 = detailedMedal(8);
    MqoModel cheap;
    const int plain = cheap.Material(Mat("medal", 0.95, 0.72, 0.2, 0.85, 0.6, 0.15, 0.8, 25));
    cheap.Object("coin").Cylinder(0, 0, -3, 3, 15, 10, plain);
    MqoModel ball;
    const int blue = ball.Material(Mat("ball", 0.2, 0.45, 1.0, 0.85, 0.5, 0.2, 1.0, 40));
    ball.Object("ball").Sphere({0, 0, 0}, 15, 10, 16, blue);
    MqoModel tama;
    const int silver = tama.Material(Mat("ball", 0.95, 0.95, 1.0, 0.8, 0.6, 0.25, 1.0, 50));
    tama.Object("ball").Sphere({0, 0, 0}, 8, 8, 12, silver);
    return detailed.Write(folder + "/coin.mqo") && detailed12.Write(folder + "/coin12.mqo") &&
           detailed8.Write(folder + "/coin8.mqo") && cheap.Write(folder + "/coin3.mqo") && ball.Write(folder + "/coin2.mqo") &&
           tama.Write(folder + "/tama.mqo");
}

// ---- Dropper (drawn at x = aim + 320): a funnel over the drop window
// x -30..30 at y 185, z 386.
bool Dropper(const std::string& folder)
{
    MqoModel m;
    const int gold = m.Material(Gold());
    const int glow = m.Material(Mat("arrow", 1.0, 0.3, 0.2, 0.8, 0.6, 0.9));
    MqoObject& o = m.Object("dropper");
    o.Box({-36, 185, 366}, {-30, 222, 406}, gold, 1 | 2 | 8 | 16);
    o.Box({30, 185, 366}, {36, 222, 406}, gold, 1 | 2 | 8 | 16);
    o.Box({-36, 205, 400}, {36, 222, 406}, gold, 8 | 16);
    o.Face({{-10, 226, 380}, {10, 226, 380}, {0, 226, 364}}, glow, {0, 1, 0});
    return m.Write(folder + "/at.mqo");
}

// ---- Front panel: the machine's front below the table's front edge (z -85),
// down to the tray the won medals fall into.
bool FrontPanel(const std::string& folder)
{
    Canvas logo(512, 128);
    logo.VerticalGradient(0, 0, 512, 128, Rgba{30, 10, 70, 255}, Rgba{5, 0, 20, 255});
    // A row of lamps under the front edge (the screen's bottom panel covers the rest).
    for (int i = 0; i < 16; ++i) logo.Ball(16 + i * 32, 22, 11, i % 2 ? Rgba{255, 80, 120, 255} : Rgba{255, 220, 80, 255}, Rgba{255, 255, 255, 255});
    logo.CentredText(256, 80, U(u8"★ JACKPOT ★ FEVER ★ BONUS BALL ★"), 30, Rgba{120, 230, 255, 255}, Rgba{0, 40, 120, 255}, 3);
    if (!logo.WritePng(folder + "/ban.png", false)) return false;
    MqoModel m;
    const int sign = m.Material(Mat("sign", 1, 1, 1, 0.6, 0.4, 0.6, 0.2, 10, "ban.png"));
    const int chrome = m.Material(Chrome());
    const int tray = m.Material(Mat("tray", 0.3, 0.3, 0.35, 0.8, 0.6, 0.05, 0.6, 20));
    MqoObject& o = m.Object("front");
    o.Quad({-255, 10, -88}, {255, 10, -88}, {255, 95, -88}, {-255, 95, -88}, sign, {0, 0, -1}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    o.Box({-275, 95, -92}, {275, 101, -84}, chrome, 4 | 8 | 16);
    o.Box({-275, 0, -140}, {275, 10, -88}, tray, 8 | 16);
    return m.Write(folder + "/ban.mqo");
}

// ---- Lift (drawn at y = liftHeight - 320): a glass tube at x 0, z 110.
bool Lift(const std::string& folder)
{
    MqoModel m;
    const int glass = m.Material(Mat("glass", 0.6, 0.85, 1.0, 0.8, 0.6, 0.3, 1.0, 40, "", 0.45));
    const int gold = m.Material(Gold());
    MqoObject& o = m.Object("lift");
    o.Cylinder(0, 110, 20, 112, 18, 16, glass, 0);
    o.Cylinder(0, 110, 112, 117, 20, 16, gold, 2);
    return m.Write(folder + "/bs.mqo");
}

// ---- Reels: drums about x, width 60, 15 symbols 24 degrees apart; symbol k
// faces the camera when the reel's angle is -24 k.
bool Reels(const std::string& folder)
{
    const std::u8string symbols[15] = {u8"JP", u8"FEVER", u8"?", u8"UP", u8"STEP", u8"BALL", u8"90", u8"80", u8"7",
                                       u8"60", u8"50", u8"40", u8"30", u8"20", u8"10"};
    const bool jackpotLit[15] = {false, false, false, false, false, false, false, true, false, true, false, true, false, true, false};
    Canvas strip(256, 1024, Rgba{250, 250, 245, 255});
    for (int k = 0; k < 15; ++k) {
        const double centre = (1 - k / 15.0) * 1024;   // up the drum is up the picture
        for (const double c : {centre, centre - 1024, centre + 1024}) {
            if (c < -70 || c > 1094) continue;
            Rgba colour = k == 0 ? Rgba{220, 20, 30, 255} : k == 1 ? Rgba{230, 0, 150, 255} : k == 8 ? Rgba{230, 20, 20, 255}
                          : k <= 5 ? Rgba{20, 90, 220, 255} : Rgba{20, 20, 30, 255};
            const int size = symbols[k].size() > 3 ? 44 : 60;
            strip.CentredText(128, c - 4, U(symbols[k].c_str()), size, colour, Rgba{255, 255, 255, 255}, 2);
            if (jackpotLit[k]) strip.CentredText(212, c + 22, "+JP", 20, Rgba{220, 20, 30, 255});
            strip.Fill(0, static_cast<int>(c + 1024 / 30.0) - 1, 256, 2, Rgba{200, 200, 210, 255});
        }
    }
    if (!strip.WritePng(folder + "/lool.png", false)) return false;
    MqoModel m;
    const int face = m.Material(Mat("symbols", 1, 1, 1, 0.7, 0.5, 0.45, 0.3, 20, "lool.png"));
    const int side = m.Material(Chrome());
    m.Object("reel").Drum(-30, 30, 0, 0, 32, 30, face, side);
    return m.Write(folder + "/lool.mqo");
}

// ---- Digit wheels: frames 0-9, each a glowing digit at model x 200, the
// reels' height (y 290) and depth (z 485).
bool DigitWheels(const std::string& folder)
{
    Canvas atlas(512, 64, Rgba{20, 0, 0, 255});
    for (int d = 0; d <= 9; ++d) atlas.CentredText(25.6 + 51.2 * d, 32, std::to_string(d), 56, Rgba{255, 70, 40, 255}, Rgba{120, 0, 0, 255}, 2);
    if (!atlas.WritePng(folder + "/suuzi.png", false)) return false;
    MqoModel m;
    const int led = m.Material(Mat("digit", 1, 1, 1, 0.4, 0.3, 0.9, 0, 5, "suuzi.png"));
    const int frame = m.Material(Gold());
    for (int d = 0; d <= 9; ++d) {
        MqoObject& o = m.Object(std::to_string(d));
        const double u0 = d / 10.0 + 0.004, u1 = (d + 1) / 10.0 - 0.004;
        o.Quad({187, 270, 485}, {213, 270, 485}, {213, 310, 485}, {187, 310, 485}, led, {0, 0, -1}, {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}});
        o.Box({184, 266, 486}, {216, 270, 492}, frame, 8 | 16);
        o.Box({184, 310, 486}, {216, 314, 492}, frame, 8 | 16);
    }
    return m.Write(folder + "/suuzi.mqo");
}

// ---- Roulette (at world (320, -60, 1300)): the ball rolls with its centre
// at y 25 from radius 172 in to 112; 16 pockets on the ring 90..125, pocket n
// at model angle 11.5 + 22.5 n degrees, (x, z) = (R sin a, -R cos a).
bool Roulette(const std::string& folder)
{
    Canvas top(512, 512, Rgba{30, 10, 50, 255});
    const double scale = 512 / 260.0;   // the texture covers radius 130
    auto pixel = [&](double radius, double degrees) {
        const double a = degrees * M_PI / 180;
        return std::pair<double, double>{256 + radius * std::sin(a) * scale, 256 + radius * std::cos(a) * scale};
    };
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const double dx = (x + 0.5 - 256) / scale, dy = (y + 0.5 - 256) / scale, r = std::hypot(dx, dy);
            double a = std::atan2(dx, dy) * 180 / M_PI - 11.5 + 11.25;
            while (a < 0) a += 360;
            const int n = static_cast<int>(a / 22.5) % 16;
            if (r > 90 && r < 128) {
                const bool jackpot = n == 7 || n == 15;
                const int pays = (n == 1 || n == 4 || n == 10 || n == 13) ? 100 : (n == 2 || n == 5 || n == 9 || n == 12) ? 200 : 50;
                top.At(x, y) = jackpot ? Rgba{220, 20, 30, 255} : pays == 200 ? Rgba{140, 30, 200, 255} : pays == 100 ? Rgba{20, 150, 60, 255}
                                                                                                                       : Rgba{30, 80, 210, 255};
                if (std::fmod(a, 22.5) < 0.8 || std::fmod(a, 22.5) > 21.7) top.At(x, y) = Rgba{255, 220, 100, 255};
            } else if (r <= 90) {
                const double shine = 0.6 + 0.4 * std::cos(r / 90 * M_PI / 2);
                top.At(x, y) = Rgba{static_cast<uint8_t>(230 * shine), static_cast<uint8_t>(170 * shine), static_cast<uint8_t>(40 * shine), 255};
            }
        }
    }
    top.Star(256, 256, 60, 25, Rgba{255, 245, 200, 255});
    for (int n = 0; n < 16; ++n) {
        const bool jackpot = n == 7 || n == 15;
        const int pays = (n == 1 || n == 4 || n == 10 || n == 13) ? 100 : (n == 2 || n == 5 || n == 9 || n == 12) ? 200 : 50;
        Canvas label(72, 30);
        label.CentredText(36, 15, jackpot ? "JP" : std::to_string(pays), jackpot ? 26 : 22, Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 255}, 2);
        const double degrees = 11.5 + 22.5 * n;
        const auto [px, py] = pixel(108, degrees);
        top.DrawRotated(label, px, py, -degrees * M_PI / 180);
    }
    if (!top.WritePng(folder + "/boolt2.png", false)) return false;

    MqoModel disc;
    const int face = disc.Material(Mat("disc", 1, 1, 1, 0.8, 0.6, 0.35, 0.8, 30, "boolt2.png"));
    const int gold = disc.Material(Gold());
    const int hub = disc.Material(Mat("hub", 0.9, 0.65, 0.2, 0.007, 0.001, 0.6, 0, 5));
    MqoObject& d = disc.Object("disc");
    const int segments = 64;
    auto uvAt = [](double x, double z) { return UV{0.5 + x / 260, 0.5 - z / 260}; };
    // The centre at model y 12; the ring of pockets sunk to y 2 (world -58,
    // where the resting ball, centre -50 and radius 8, lies) between a wall
    // up to the centre and a wall up to the track (y 17) at its outer edge.
    const double floor = 2;
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments, am = (a0 + a1) / 2;
        auto at = [](double r, double a, double y) { return P3{r * std::sin(a), y, -r * std::cos(a)}; };
        const P3 c{0, 12, 0};
        d.Face({c, at(90, a0, 12), at(90, a1, 12)}, face, {0, 1, 0}, {uvAt(0, 0), uvAt(at(90, a0, 0).x, at(90, a0, 0).z), uvAt(at(90, a1, 0).x, at(90, a1, 0).z)});
        d.Quad(at(90, a0, floor), at(90, a1, floor), at(90, a1, 12), at(90, a0, 12), gold, {std::sin(am), 0, -std::cos(am)});
        d.Quad(at(128, a0, floor), at(128, a1, floor), at(128, a1, 17), at(128, a0, 17), gold, {-std::sin(am), 0, std::cos(am)});
        d.Quad(at(90, a0, floor), at(128, a0, floor), at(128, a1, floor), at(90, a1, floor), face, {0, 1, 0},
               {uvAt(at(90, a0, 0).x, at(90, a0, 0).z), uvAt(at(128, a0, 0).x, at(128, a0, 0).z), uvAt(at(128, a1, 0).x, at(128, a1, 0).z),
                uvAt(at(90, a1, 0).x, at(90, a1, 0).z)});
    }
    for (int n = 0; n < 16; ++n) {   // pocket separators, low enough for the rolling ball to pass over
        const double a = (11.5 + 22.5 * n + 11.25) * M_PI / 180;
        const P3 in{90 * std::sin(a), floor, -90 * std::cos(a)}, out{128 * std::sin(a), floor, -128 * std::cos(a)};
        const P3 side{std::cos(a) * 1.5, 0, std::sin(a) * 1.5}, up{0, 6, 0};
        d.Quad(in - side + up, in + side + up, out + side + up, out - side + up, gold, {0, 1, 0});
        d.Quad(in - side, out - side, out - side + up, in - side + up, gold, side * -1);
        d.Quad(in + side, out + side, out + side + up, in + side + up, gold, side);
    }
    // The spindle: a low hub under the spot light above the disc. The light is
    // some 300 times full strength there, so the hub's diffuse part is tiny
    // and its gold mostly emissive: the top shows lit, the sides darker,
    // instead of both burnt white.
    d.Cylinder(0, 0, 12, 22, 10, 12, hub, 2);

    MqoModel base;
    const int track = base.Material(Mat("track", 0.12, 0.05, 0.25, 0.85, 0.6, 0.15, 0.7, 30));
    const int rim = base.Material(Gold());
    const int wood = base.Material(Mat("bowl", 0.5, 0.08, 0.12, 0.85, 0.6, 0.15, 0.6, 25));
    MqoObject& b = base.Object("base");
    b.Ring(0, 0, 17, 128, 182, 64, track);
    b.Cylinder(0, 0, 17, 45, 182, 64, rim, 0);
    b.Ring(0, 0, 45, 182, 196, 64, rim);
    b.Cylinder(0, 0, -40, 45, 196, 64, wood, 0);
    return disc.Write(folder + "/boolt2.mqo") && base.Write(folder + "/booltb.mqo");
}

// ---- Cabinet: side walls outside the field, the reel housing, the payout
// chutes, the back wall with the marquee; nothing in front of either camera.
// `shared` is where the textures
// other than the marquee's lie, from `folder` ("" for data/ itself, "../"
// for a language's copy in data/<language>/).
bool Cabinet(const std::string& folder, const std::string& shared = "")
{
    Canvas marquee(1024, 256);
    marquee.VerticalGradient(0, 0, 1024, 256, Rgba{90, 0, 60, 255}, Rgba{20, 0, 40, 255});
    for (int i = 0; i < 20; ++i) marquee.Ball(26 + i * 51.5, 18, 9, Rgba{255, 220, 80, 255}, Rgba{255, 255, 255, 255});
    for (int i = 0; i < 20; ++i) marquee.Ball(26 + i * 51.5, 238, 9, Rgba{255, 220, 80, 255}, Rgba{255, 255, 255, 255});
    marquee.CentredText(512, 105, U(u8"vaduvadoz！"), 120, Rgba{255, 240, 150, 255}, Rgba{140, 40, 0, 255}, 6, Rgba{240, 140, 20, 255});
    const std::string subtitle = T(u8"＜グランフォルテ＞");
    marquee.CentredText(512, 195, subtitle, Fit(marquee, subtitle, 56, 900), Rgba{140, 230, 255, 255}, Rgba{0, 40, 120, 255}, 4);
    if (!marquee.WritePng(folder + "/dis.png", false)) return false;

    MqoModel m;
    const int wall = m.Material(Mat("wall", 0.35, 0.08, 0.45, 0.85, 0.6, 0.15, 0.8, 30));
    const int paint = m.Material(Surface("paint", shared + "wall.png", 0.8, 0.35));
    const int gold = m.Material(Gold());
    const int goldBar = m.Material(Surface("goldbar", shared + "goldbar.png"));
    const int neon = m.Material(Mat("neon", 0.3, 0.9, 1.0, 0.5, 0.3, 1.0));
    const int pink = m.Material(Mat("neon2", 1.0, 0.3, 0.7, 0.5, 0.3, 1.0));
    const int sign = m.Material(Mat("marquee", 1, 1, 1, 0.5, 0.4, 0.75, 0.2, 10, "dis.png"));
    const int dark = m.Material(Mat("housing", 0.08, 0.08, 0.14, 0.85, 0.6, 0.1, 0.8, 30));
    const int chrome = m.Material(Chrome());
    MqoObject& o = m.Object("cabinet");
    // Side walls (their inner faces), gold front edges and neon tubes.
    o.Box({-300, 0, -100}, {-275, 470, 300}, paint, 2 | 8 | 32, BoxUv{BoxUv::kFitted, 256});
    o.Box({275, 0, -100}, {300, 470, 300}, paint, 1 | 8 | 32, BoxUv{BoxUv::kFitted, 256});
    o.Box({-360, 0, 300}, {-335, 470, 920}, paint, 2 | 8 | 16, BoxUv{BoxUv::kFitted, 256});
    o.Box({335, 0, 300}, {360, 470, 920}, paint, 1 | 8 | 16, BoxUv{BoxUv::kFitted, 256});
    o.Box({-305, 0, -110}, {-275, 470, -100}, goldBar, 2 | 8 | 16, kFitted);
    o.Box({275, 0, -110}, {305, 470, -100}, goldBar, 1 | 8 | 16, kFitted);
    o.Box({-275, 440, -100}, {-268, 448, 300}, neon, 2 | 4 | 8);
    o.Box({268, 440, -100}, {275, 448, 300}, neon, 1 | 4 | 8);
    o.Box({-275, 205, -100}, {-270, 211, 560}, pink, 2 | 8);
    o.Box({270, 205, -100}, {275, 211, 560}, pink, 1 | 8);
    // Payout chutes at (x -160 / 160, y 209, z 289): openings over the stage's sides.
    o.Box({-200, 200, 296}, {-140, 240, 310}, gold, 8 | 16);
    o.Box({140, 200, 296}, {200, 240, 310}, gold, 8 | 16);
    // The floor behind the stage, the reel housing and its frame. The frame's
    // top (world y 0) stays under the jackpot camera's line of sight to the
    // roulette ball resting in the front pocket (world (320, -50, 1188)).
    o.Box({-335, 180, 420}, {335, 200, 920}, dark, 8);
    o.Box({-160, 200, 505}, {160, 294, 520}, dark, 8 | 16);
    o.Box({-165, 294, 500}, {165, 300, 520}, gold, 8 | 16);
    o.Box({-165, 262, 500}, {-150, 294, 506}, chrome, 8 | 16);
    o.Box({150, 262, 500}, {165, 294, 506}, chrome, 8 | 16);
    // The back wall with the marquee.
    o.Box({-360, 0, 920}, {360, 520, 940}, wall, 16);
    o.Quad({-260, 330, 918}, {260, 330, 918}, {260, 460, 918}, {-260, 460, 918}, sign, {0, 0, -1}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    o.Box({-270, 322, 914}, {270, 330, 920}, gold, 8 | 16);
    o.Box({-270, 460, 914}, {270, 468, 920}, gold, 4 | 16);
    return m.Write(folder + "/dis.mqo");
}

}  // namespace

bool WriteModels(const std::string& folder)
{
    if (!CanvasFontReady()) return false;
    return Table(folder) && Pusher(folder) && Medals(folder) && Dropper(folder) && FrontPanel(folder) && Lift(folder) && Reels(folder) &&
           DigitWheels(folder) && Roulette(folder) && Cabinet(folder);
}

bool WriteTranslatedModels(const std::string& folder, const std::string& catalogue)
{
    if (!CanvasFontReady()) return false;
    DrawWordsFrom(&catalogue);
    const bool translated = T(u8"＜グランフォルテ＞") != U(u8"＜グランフォルテ＞");
    const bool ok = !translated || Cabinet(folder, "../");
    DrawWordsFrom(nullptr);
    return ok;
}
