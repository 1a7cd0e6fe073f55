// guide.cpp - the guide screen and its payout table.
#include "game/guide.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/input/devices.h"
#include "engine/input/keyboard.h"
#include "engine/text/font.h"
#include "engine/text/string.h"
#include "game/bonus.h"
#include "game/controls.h"
#include "game/overlay.h"
#include "game/slot.h"

namespace {

// Builds, lays out and draws the guide screen, and decides when key presses open or close it.
// GuidePayoutLines makes the payout rows from the same tables and constants the game exposes,
// LayOut wraps them with the rules text into g_guide, and DrawGuide paints the result. Layout
// happens once, on the first draw while open, and is kept for the rest of the run. Text is
// measured at the current default font size, so the sizes set in LayOut and DrawGuide must agree.
constexpr int kVkH = 'H';
constexpr int kVkT = 'T';

// A line of the payout table as drawn: the reels' symbols and rarity on the
// first line of a row, its effect wrapped beside them.
struct TableLine {
    // The symbol and rarity are filled only on the first line of a reel row; wrapped continuation
    // lines carry the effect alone.
    std::string symbol, rarity, effect;
    bool rowStart;
    bool reels;   // a result of the reels (else a line of the board, the roulette, the fever game)
};

struct GuideState {
    bool open = false;
    bool laidOut = false;
    std::vector<std::string> left;    // the left column's lines, wrapped ("#" starts a heading)
    std::vector<TableLine> right;     // the payout table's
    int rarityX = 0, effectX = 0;     // its columns, after the widest symbols and rarity
};
GuideState g_guide;

// The words on the reels' symbols, by symbol (the asset generator paints them).
constexpr const char* kSymbolWords[15] = {"JP", "FEVER", "?", "UP", "STEP", "BALL", "90", "80", "7",
                                          "60", "50", "40", "30", "20", "10"};

// The format must take exactly one int. Text beyond 95 bytes is cut off, and Japanese characters
// take several bytes each.
std::string Format(const char* format, int value)
{
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// What a result class does besides its medals and its jackpot feed.
std::string ClassWork(int slotClass)
{
    switch (slotClass) {
    case kClassBallLift: return "ボーナスボールが台に出る";
    case kClassBoardStep: return "すごろくが1マス進む";
    case kClassOddsShuffle: return "当たりやすさが変わる";
    case kClassFever: return "フィーバーゲーム";
    // An empty result is dropped by the caller's add, so such a class shows no extra text and no
    // stray separator.
    default: return "";
    }
}

// The left column: the controls and how the machine works.
constexpr const char* kControlsAndRules[] = {
    "#操作",
    "キー: ←→ 狙い  Z・X 1枚投入  A・S 押し続けて連続投入  Space 押す  P 一時停止  M 消音  -・+ 音量  "
    "F1・H このガイド  F11・Alt+Enter 全画面  F12 セーブして終了",
    "マウス・タッチ: 台の上で狙い、クリック(タップ)で投入、押し続けて連続投入。右クリックで Space",
    "コントローラー: スティック・十字キーで狙い、A 投入、X・B 左右のレールから、Y が Space、Start 一時停止、"
    "Back+Start セーブして終了",
    "#しくみ",
    "メダルを落とすとプッシャーが押し出し、手前に落ちたメダルがクレジットに戻ります。",
    "奥の3つのポケットに入るとストックが1つ増え(4つまで)、ストック1つでスロットが1回まわります。",
    "スロットの配当は右上の赤いカウンター(払い出し残り)から台に出ます。左上のカウンターはジャックポットプールです。",
    "STEP がそろうと下のすごろくが1マス進み、止まったマスの枚数がもらえます。最後の JACKPOT のマスでジャックポットモードです。",
    "BALL がそろうとリフトからボーナスボールが台に出ます。手前に落とすとボールが1つ増えます。",
    "ジャックポットモードでは持っているボールをルーレットに転がします。JP のポケットでプールを全部もらえます。",
    "FEVER がそろうとフィーバーゲーム: 37.5秒間にポケットに入れたメダルの数で払い出し、最後の倍率は Space で止めます。",
    "リーチのあと画面がふるえたら Space を連打: 決められた回数押せば当たりです。",
};

void LayOut()
{
    // Wrapping and column widths are measured at 16, the size DrawGuide uses for body text;
    // changing one without the other would make lines overrun their columns.
    SetDefaultFontSize(16);
    g_guide.left.clear();
    for (const char* paragraph : kControlsAndRules) {
        if (paragraph[0] == '#') {
            // The heading keeps its # because DrawGuide uses it to choose the heading style, then
            // skips it when drawing.
            g_guide.left.push_back(paragraph);
            continue;
        }
        for (const std::string& line : WrapText(paragraph, 470)) g_guide.left.push_back(line);
    }
    g_guide.right.clear();
    const std::vector<GuideLine> rows = GuidePayoutLines();
    // A first pass finds the widest symbols and rarity, because the effect column's start, and so
    // its wrap width, depends on both. Widths of 120 and 48 put rarity at 666 and the effect at
    // 724, leaving 272 pixels up to 996.
    int symbolWidth = 0, rarityWidth = 0;
    for (const GuideLine& row : rows) {
        // The words are joined by single spaces and the rarity follows two, so the first double
        // space is the split. In a row starting "JP JP JP" it is found at 8 and the rarity begins
        // at 10. The separator here must match the one GuidePayoutLines writes.
        const size_t split = row.symbol.find("  ");
        if (split == std::string::npos) continue;
        symbolWidth = std::max(symbolWidth, TextWidth(row.symbol.substr(0, split).c_str()));
        rarityWidth = std::max(rarityWidth, TextWidth(row.symbol.substr(split + 2).c_str()));
    }
    g_guide.rarityX = 536 + symbolWidth + 10;
    g_guide.effectX = g_guide.rarityX + rarityWidth + 10;
    for (const GuideLine& row : rows) {
        const bool reels = !row.symbol.empty();
        const size_t rarity = row.symbol.find("  ");
        bool first = true;
        // Rows without symbols start at 536 and wrap at 460, which ends them at the same right
        // edge, 996.
        for (const std::string& part : WrapText(row.effect, reels ? 996 - g_guide.effectX : 460)) {
            TableLine line{"", "", part, first, reels};
            if (first && reels) {
                line.symbol = row.symbol.substr(0, rarity);
                line.rarity = rarity == std::string::npos ? "" : row.symbol.substr(rarity + 2);
            }
            g_guide.right.push_back(line);
            first = false;
        }
    }
    SetDefaultFontSize(15);
    g_guide.laidOut = true;
}

}  // namespace

std::vector<GuideLine> GuidePayoutLines()
{
    std::vector<GuideLine> lines;
    // The reels: the classes from the rarest draw up, as the reels show them.
    for (int k = 0; k < kClassCount; ++k) {
        const ClassPayoutRow row = ClassPayoutOf(k);
        std::string effect;
        // Joins the non-empty parts with two spaces, so the order of the calls below is the order
        // on screen.
        auto add = [&](const std::string& part) {
            if (part.empty()) return;
            effect += (effect.empty() ? "" : "  ") + part;
        };
        if (row.medals > 0) add(Format("%d枚", row.medals));
        if (row.jackpotFeed > 0) add(Format("JP+%d", row.jackpotFeed));
        add(ClassWork(k));
        // The stronger test must come first, since a change of -60 is also below zero. -60 gives
        // the strong wording, -10 the mild one, 20 the harder one, and 0 adds nothing.
        if (row.rangeChange <= -50) add("とても当たりやすく");
        else if (row.rangeChange < 0) add("当たりやすく");
        else if (row.rangeChange > 0) add("当たりにくく");
        // Both ends of the draw range count: draws 4 to 9 are 6 draws, which gives two stars.
        const int draws = row.lastDraw - row.firstDraw + 1;
        const char* rarity = draws <= 3 ? "★★★" : draws <= 9 ? "★★" : "★";
        // The remainder keeps the index inside the 15 words, so symbol 17 shows the word of symbol
        // 2.
        const std::string word = kSymbolWords[row.symbol % 15];
        lines.push_back(GuideLine{word + " " + word + " " + word + "  " + rarity, effect});
    }
    // The board track's squares.
    std::string board;
    for (int i = 0; i < BoardPrizeCount(); ++i) {
        const BoardPrizeRow prize = BoardPrizeAt(i);
        char part[48];
        std::snprintf(part, sizeof part, "%s%dマス目 %d枚", i == 0 ? "" : "  ", prize.square, prize.medals);
        board += part;
    }
    lines.push_back(GuideLine{"", "すごろく: " + board});
    lines.push_back(GuideLine{"", Format("すごろく: %dマス目 ジャックポットモード", kBoardJackpotSquareNumber)});
    // The roulette's pockets, by what they pay.
    std::map<int, int, std::greater<int>> pockets;   // medals (kJackpotPocket last) -> pockets
    // A missing key starts at 0, so pockets with equal wins gather into one count.
    for (int pocket = 0; pocket < kRoulettePockets; ++pocket) pockets[RoulettePocketWin(pocket)] += 1;
    std::string roulette;
    for (const auto& [medals, count] : pockets) {
        char part[64];
        // The map runs from the largest key down and kJackpotPocket is -1, so this part comes
        // after the medal wins and can begin with its separator.
        if (medals == kJackpotPocket) std::snprintf(part, sizeof part, "  JP×%d プール全部", count);
        else std::snprintf(part, sizeof part, "%s%d枚×%d", roulette.empty() ? "" : "  ", medals, count);
        roulette += part;
    }
    lines.push_back(GuideLine{"", "ルーレット: " + roulette});
    lines.push_back(GuideLine{"", Format("ルーレットの最後に %d枚", kFinalBonusMedals)});
    char fever[96];
    std::snprintf(fever, sizeof fever, "フィーバー: 入れた数×%d枚×倍率(1～%d倍)", kFeverMedalsPerCatch, kFeverMultiplierSteps);
    lines.push_back(GuideLine{"", fever});
    return lines;
}

void OpenGuide()
{
    // Only sets the flag; the layout waits for DrawGuide.
    g_guide.open = true;
}

bool IsGuideOpen()
{
    return g_guide.open;
}

// Returns true when the guide took this pass: while it is open, when a press closes it, and when a
// press opens it. False means that it was closed and stays closed.
bool StepGuide()
{
    const PassPresses& presses = GetPassPresses();
    if (g_guide.open) {
        if (!presses.Any()) return true;
        g_guide.open = false;
        HoldPlayerKeysUntilReleased();
        return true;
    }
    // F1 is left alone while T is held; H opens the guide either way.
    const bool f1 = presses.keyPressed[kVkF1] && !presses.Held(kVkT);
    if (!f1 && !presses.keyPressed[kVkH]) return false;
    OpenGuide();
    return true;
}

void DrawGuide()
{
    if (!g_guide.open) return;
    if (!g_guide.laidOut) LayOut();
    const ColorValue white = MakeColor(255, 255, 255), gold = MakeColor(255, 215, 90), edge = MakeColor(10, 10, 40);
    DrawBox(0, 0, 1024, 768, 8, 10, 40, 225);
    DrawBox(16, 62, 496, 664, 30, 40, 110, 160);
    DrawBox(524, 62, 484, 664, 60, 20, 80, 160);
    SetDefaultFontSize(30);
    DrawCentredText(512, 16, "遊び方ガイド", gold, edge);
    SetDefaultFontSize(16);
    int y = 74;
    for (const std::string& line : g_guide.left) {
        if (line[0] == '#') {
            // Headings are drawn at 20 and the size goes back to 16 at once, because the body
            // lines were wrapped for 16.
            SetDefaultFontSize(20);
            DrawTextAt(28, y + 2, line.c_str() + 1, gold, edge);
            SetDefaultFontSize(16);
            y += 28;
            continue;
        }
        DrawTextAt(28, y, line.c_str(), white, 0);
        y += 21;
    }
    SetDefaultFontSize(20);
    DrawTextAt(536, 76, "配当表", gold, edge);
    SetDefaultFontSize(14);
    DrawTextAt(640, 82, "JP+n: ジャックポットプールに加算  ★: 出やすさ", MakeColor(200, 200, 220), 0);
    SetDefaultFontSize(16);
    y = 106;
    for (const TableLine& line : g_guide.right) {
        // Adds a gap before each new row except the first, and none inside a wrapped row. After a
        // first line at 106, y is 126: a reel row then starts at 128, another kind at 132.
        if (line.rowStart && y > 106) y += line.reels ? 2 : 6;
        // Rows without symbols can start at the left edge because their symbol and rarity strings
        // are empty.
        const int x = line.reels ? g_guide.effectX : 536;
        DrawTextAt(536, y, line.symbol.c_str(), MakeColor(140, 220, 255), 0);
        DrawTextAt(g_guide.rarityX, y, line.rarity.c_str(), MakeColor(255, 200, 80), 0);
        DrawTextAt(x, y, line.effect.c_str(), white, 0);
        y += 20;
    }
    SetDefaultFontSize(17);
    DrawCentredText(512, 738, "キー・クリック・タップのどれかで閉じます (F1・H でまた開きます)", MakeColor(255, 255, 160), edge);
    // Leaves the default size at 15, as LayOut does, so later text that sets no size is not drawn
    // at 17.
    SetDefaultFontSize(15);
}
