// pictures.cpp - the game's 2D pictures: the bottom panel, the board track,
// counters' digits, labels, result messages, the challenge and jackpot
// screens and the fever game's screens. Text is the game's gothic face.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/assets/canvas.h"
#include "tools/assets/generators.h"

namespace {

constexpr Rgba kGoldTop{255, 240, 140, 255}, kGoldBottom{230, 150, 20, 255}, kDarkOutline{60, 20, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kRed{235, 35, 45, 255};
constexpr Rgba kNavy{16, 20, 60, 255}, kPurple{70, 20, 110, 255};

std::string U(const char8_t* text) { return reinterpret_cast<const char*>(text); }

bool Save(const Canvas& c, const std::string& folder, const std::string& name) { return c.WritePng(folder + "/" + name); }

// A banner of big gold text on a clear background.
void GoldText(Canvas& c, double cx, double cy, const std::string& text, int size, int outline = 6)
{
    c.CentredText(cx + 4, cy + 5, text, size, Rgba{0, 0, 0, 140}, Rgba{0, 0, 0, 110}, outline);   // drop shadow
    c.CentredText(cx, cy, text, size, kGoldTop, kDarkOutline, outline, kGoldBottom);
}

bool BottomPanel(const std::string& folder)
{
    Canvas c(1024, 188, kBlack);
    c.VerticalGradient(0, 0, 1024, 188, Rgba{40, 30, 90, 255}, Rgba{8, 6, 30, 255});
    // Chrome rails at the top and the bottom, and stars.
    c.VerticalGradient(0, 0, 1024, 10, Rgba{250, 250, 255, 255}, Rgba{120, 130, 150, 255});
    c.VerticalGradient(0, 178, 1024, 10, Rgba{180, 190, 210, 255}, Rgba{70, 80, 100, 255});
    for (int i = 0; i < 24; ++i) c.Star(25 + i * 43.5, 20 + (i % 3) * 3, 4, 1.7, Rgba{255, 230, 120, 160});
    // The board strip scrolls across y 20-66 (screen 600-646), so everything
    // else stays below it: the credit window (the digits are drawn 60 px high
    // about y 100, x 27-273) with its label beside the digits, the spin stock
    // plate under it, and the message window right of the square marker
    // (x 457-567).
    c.Panel(16, 68, 344, 60, 12, Rgba{0, 0, 0, 255}, Rgba{20, 20, 40, 255}, Rgba{230, 190, 80, 255}, 3);
    c.CentredText(318, 98, "CREDIT", 16, Rgba{255, 220, 120, 255}, Rgba{60, 30, 0, 255}, 2);
    c.Panel(16, 130, 470, 54, 10, Rgba{10, 40, 20, 200}, Rgba{0, 10, 5, 220}, Rgba{120, 220, 120, 255}, 2);
    c.Panel(570, 74, 442, 100, 14, Rgba{20, 10, 50, 255}, Rgba{0, 0, 0, 255}, Rgba{200, 200, 230, 255}, 3);
    return c.WriteJpeg(folder + "/ban.jpg", 92);
}

// The board track: square s is centred 286 + 256 s pixels from the left, in a
// strip 46 px high (drawn at y 600, above the credit window).
bool BoardTrack(const std::string& folder)
{
    const char* labels[11] = {"START", "+100", "", "", "+80", "", "+300", "", "+100", "+100", "JACKPOT"};
    Canvas c(286 + 256 * 10 + 128, 46);
    c.Fill(0, 19, c.Width(), 8, Rgba{200, 170, 60, 255});   // the path between the squares
    for (int s = 0; s <= 10; ++s) {
        const int cx = 286 + 256 * s;
        const bool jackpot = s == 10, start = s == 0, blank = labels[s][0] == 0;
        const Rgba top = jackpot ? Rgba{255, 80, 80, 255} : start ? Rgba{80, 200, 255, 255} : blank ? Rgba{90, 90, 120, 255} : Rgba{255, 210, 80, 255};
        const Rgba bottom = jackpot ? Rgba{150, 0, 20, 255} : start ? Rgba{20, 80, 200, 255} : blank ? Rgba{40, 40, 70, 255} : Rgba{200, 110, 10, 255};
        c.Panel(cx - 100, 2, 200, 42, 10, top, bottom, kWhite, 3);
        if (!blank) c.CentredText(cx, 23, labels[s], 28, kWhite, Rgba{40, 10, 0, 255}, 3);
        else c.Star(cx, 23, 14, 6, Rgba{255, 255, 255, 90});
    }
    return Save(c, folder, "sugo.png");
}

bool BoardFrame(const std::string& folder)
{
    Canvas c(110, 36);
    // An upward arrow under the current square.
    for (int y = 0; y < 36; ++y) {
        const double half = y < 20 ? y * 1.6 : 14;
        for (int x = 0; x < 110; ++x) {
            const double d = std::fabs(x + 0.5 - 55) - half;
            c.Blend(x, y, y < 20 ? Rgba{255, 240, 90, 255} : Rgba{255, 170, 30, 255}, std::clamp(0.5 - d, 0.0, 1.0));
        }
    }
    return Save(c, folder, "sugo2.png");
}

bool BallIcon(const std::string& folder)
{
    Canvas c(44, 44);
    c.Ball(22, 22, 20, Rgba{40, 120, 255, 255}, Rgba{255, 255, 255, 255});
    return Save(c, folder, "bol.png");
}

bool Digits(const std::string& folder)
{
    for (int d = 0; d <= 9; ++d) {
        Canvas c(150, 200);
        GoldText(c, 75, 100, std::to_string(d), 210, 8);
        if (!Save(c, folder, std::to_string(d) + ".png")) return false;
    }
    return true;
}

bool Labels(const std::string& folder)
{
    // Drawn at (500, 10) beside four big digits at a 150 px pitch from x 0:
    // the word starts clear of the last digit (which ends near x 585).
    Canvas win(420, 150);
    GoldText(win, 260, 75, "WIN", 130, 7);
    // Drawn at (20, 500) with the pool's half-size digits centred from x 340:
    // the label ends before x 300.
    Canvas pool(270, 70);
    pool.Panel(0, 0, 270, 70, 18, Rgba{200, 20, 40, 255}, Rgba{90, 0, 20, 255}, Rgba{255, 220, 120, 255}, 4);
    const std::string poolLabel = T(u8"JACKPOT プール");
    pool.CentredText(135, 35, poolLabel, Fit(pool, poolLabel, 30, 240), kWhite, Rgba{60, 0, 0, 255}, 3);
    Canvas bonus(640, 220);
    bonus.Panel(10, 20, 620, 180, 40, Rgba{255, 60, 90, 255}, Rgba{150, 0, 60, 255}, Rgba{255, 240, 160, 255}, 6);
    for (int i = 0; i < 8; ++i) bonus.Star(50 + i * 77, 30, 14, 6, Rgba{255, 250, 190, 255});
    GoldText(bonus, 320, 118, "+500 BONUS", 96, 6);
    return Save(win, folder, "win.png") && Save(pool, folder, "win2.png") && Save(bonus, folder, "win3.png");
}

bool Messages(const std::string& folder)
{
    const std::string texts[8] = {T(u8"チャンス！"), T(u8"オッズアップ！"), T(u8"ジャックポットアップ！"), T(u8"リーチ！"),
                                  T(u8"ボーナスボール！"), T(u8"ビッグオッズアップ！"), T(u8"オッズシャッフル！"), T(u8"フィーバー！")};
    // Drawn at (512, 660): the left 62 px stay clear, so the current-square
    // marker (x 457-567) shows beside the message.
    for (int m = 0; m < 8; ++m) {
        Canvas c(496, 90);
        c.Panel(62, 2, 432, 86, 16, Rgba{255, 90, 30, 235}, Rgba{170, 20, 60, 235}, Rgba{255, 240, 150, 255}, 3);
        c.CentredText(278, 45, texts[m], Fit(c, texts[m], 34, 400), kWhite, Rgba{80, 0, 20, 255}, 3);
        if (!Save(c, folder, "m" + std::to_string(m + 1) + ".png")) return false;
    }
    return true;
}

bool ChallengeAndJackpot(const std::string& folder)
{
    // Drawn trembling about (0, 0): the reels (screen y up to about 100) stay
    // in sight above the banner, and an arrow points at the middle one.
    Canvas renda(1044, 260);
    renda.Panel(60, 126, 924, 128, 32, Rgba{255, 220, 40, 225}, Rgba{255, 120, 0, 225}, Rgba{255, 255, 255, 255}, 5);
    const std::string mash = T(u8"スペースキーを連打！"), stop = T(u8"リールを止めろ！");
    renda.CentredText(522, 170, mash, Fit(renda, mash, 64, 880), kRed, kWhite, 5);
    renda.CentredText(522, 228, stop, Fit(renda, stop, 36, 880), kWhite, Rgba{120, 30, 0, 255}, 3);
    for (int y = 108; y < 126; ++y) {   // the arrow, pointing up
        const double half = (y - 108) * 1.1;
        for (int x = 0; x < renda.Width(); ++x) {
            const double d = std::fabs(x + 0.5 - 522) - half;
            renda.Blend(x, y, Rgba{255, 255, 255, 255}, std::clamp(0.5 - d, 0.0, 1.0));
        }
    }
    Canvas intro(1024, 768);
    intro.Fill(0, 0, 1024, 150, Rgba{0, 0, 0, 170});
    intro.Fill(0, 618, 1024, 150, Rgba{0, 0, 0, 170});
    GoldText(intro, 512, 75, "JACKPOT CHANCE!", 96, 6);
    const std::string aim = T(u8"ルーレットでジャックポットを狙え！");
    intro.CentredText(512, 693, aim, Fit(intro, aim, 50, 980), kWhite, Rgba{120, 0, 30, 255}, 4);
    for (int i = 0; i < 12; ++i) intro.Star(42 + i * 85, 150 + (i % 2) * 468, 16, 7, Rgba{255, 230, 100, 255});
    return Save(renda, folder, "renda.png") && Save(intro, folder, "renda2.png");
}

// A velvet curtain: vertical folds, a gold fringe at the bottom, a title.
Canvas Curtain(Rgba colour, const std::string& title)
{
    Canvas c(512, 768);
    for (int x = 0; x < 512; ++x) {
        const double fold = 0.65 + 0.35 * std::cos(x / 512.0 * 2 * M_PI * 6);
        for (int y = 0; y < 768; ++y) {
            const double light = fold * (0.75 + 0.25 * (1 - y / 768.0));
            c.At(x, y) = Rgba{static_cast<uint8_t>(colour.r * light), static_cast<uint8_t>(colour.g * light), static_cast<uint8_t>(colour.b * light), 255};
        }
    }
    c.VerticalGradient(0, 700, 512, 68, Rgba{255, 230, 120, 255}, Rgba{180, 110, 10, 255});
    if (!title.empty()) GoldText(c, 256, 384, title, 100, 6);
    return c;
}

bool Fever(const std::string& folder)
{
    bool ok = Curtain(Rgba{220, 20, 40, 255}, "FEVER").WritePng(folder + "/b1.png");
    ok = ok && Curtain(Rgba{150, 10, 90, 255}, "").WritePng(folder + "/b2.png");
    Canvas title(1024, 768);
    title.Fill(0, 240, 1024, 290, Rgba{0, 0, 0, 150});
    GoldText(title, 512, 330, "FEVER GAME!", 130, 8);
    const std::string drop = T(u8"37.5秒間メダルをたくさん入れよう！");
    title.CentredText(512, 460, drop, Fit(title, drop, 44, 980), kWhite, Rgba{100, 0, 40, 255}, 4);
    ok = ok && Save(title, folder, "b3.png");
    Canvas opening(1024, 768);
    opening.VerticalGradient(0, 0, 1024, 768, Rgba{255, 250, 200, 255}, Rgba{255, 140, 40, 255});
    GoldText(opening, 512, 384, "START!", 180, 9);
    ok = ok && Save(opening, folder, "b4.png");
    Canvas count(300, 200);
    const std::string medals = T(u8"枚");
    count.CentredText(150, 100, medals, Fit(count, medals, 170, 280), kWhite, Rgba{0, 60, 140, 255}, 8);
    ok = ok && Save(count, folder, "b5.png");
    ok = ok && Curtain(Rgba{30, 60, 200, 255}, "FINISH").WritePng(folder + "/b6.png");
    Canvas chance(1024, 768);
    chance.Fill(0, 250, 1024, 270, Rgba{0, 0, 0, 150});
    const std::string chanceTitle = T(u8"倍率チャンス！"), stopIt = T(u8"スペースキーで倍率を止めろ！");
    GoldText(chance, 512, 330, chanceTitle, Fit(chance, chanceTitle, 110, 980), 8);
    chance.CentredText(512, 450, stopIt, Fit(chance, stopIt, 48, 980), kWhite, Rgba{0, 40, 120, 255}, 4);
    ok = ok && Save(chance, folder, "b7.png");
    // The multiplier roulette: five boxes; b8..b12 light one of them.
    const int boxX[5] = {92, 262, 432, 602, 772};
    Canvas roulette(1024, 768);
    roulette.VerticalGradient(0, 0, 1024, 768, kPurple, kNavy);
    const std::string rouletteTitle = T(u8"倍率ルーレット");
    GoldText(roulette, 512, 160, rouletteTitle, Fit(roulette, rouletteTitle, 90, 980), 7);
    for (int i = 0; i < 5; ++i) {
        roulette.Panel(boxX[i], 300, 160, 160, 24, Rgba{60, 60, 90, 255}, Rgba{25, 25, 45, 255}, Rgba{180, 180, 220, 255}, 4);
        roulette.CentredText(boxX[i] + 80, 380, U(u8"×") + std::to_string(i + 1), 64, Rgba{200, 200, 230, 255}, kBlack, 3);
    }
    ok = ok && Save(roulette, folder, "b13.png");
    for (int i = 0; i < 5; ++i) {
        Canvas lit(1024, 768);
        lit.Panel(boxX[i] - 10, 290, 180, 180, 30, Rgba{255, 250, 150, 255}, Rgba{255, 150, 20, 255}, kWhite, 6);
        lit.CentredText(boxX[i] + 80, 380, U(u8"×") + std::to_string(i + 1), 72, kRed, kWhite, 4);
        ok = ok && Save(lit, folder, "b" + std::to_string(8 + i) + ".png");
    }
    return ok;
}

}  // namespace

// White, tinted and stretched by the game for the boxes behind its guide and notices.
bool Plain(const std::string& folder)
{
    return Save(Canvas(8, 8, kWhite), folder, "plain.png");
}

bool WriteTranslatedPictures(const std::string& folder, const std::string& catalogue)
{
    if (!CanvasFontReady()) return false;
    DrawWordsFrom(&catalogue);
    const bool ok = Labels(folder) && Messages(folder) && ChallengeAndJackpot(folder) && Fever(folder);
    DrawWordsFrom(nullptr);
    return ok;
}

bool WritePictures(const std::string& folder)
{
    if (!CanvasFontReady()) return false;
    return BottomPanel(folder) && BoardTrack(folder) && BoardFrame(folder) && BallIcon(folder) && Digits(folder) && Labels(folder) &&
           Messages(folder) && ChallengeAndJackpot(folder) && Fever(folder) && Plain(folder);
}
