// guide.cpp - the guide screen and its payout table.
#include "game/show/guide.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/input/devices.h"
#include "engine/text/font.h"
#include "engine/text/string.h"
#include "game/rules/bonus.h"
#include "game/show/overlay.h"
#include "game/rules/slot.h"
#include "game/show/language.h"

namespace {


// A line of the payout table as drawn: the reels' symbols and rarity on the
// first line of a row, its effect wrapped beside them.
struct TableLine {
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
    int leftSize = 16, rightSize = 16;   // the columns' font sizes
};
GuideState g_guide;

// The words on the reels' symbols, by symbol (the asset generator paints them).
constexpr const char* kSymbolWords[15] = {"JP", "FEVER", "?", "UP", "STEP", "BALL", "90", "80", "7",
                                          "60", "50", "40", "30", "20", "10"};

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
    case kClassBallLift: return Tr("ボーナスボールが台に出る");
    case kClassBoardStep: return Tr("すごろくが1マス進む");
    case kClassOddsShuffle: return Tr("当たりやすさが変わる");
    case kClassFever: return Tr("フィーバーゲーム");
    default: return "";
    }
}

// The left column: the controls and how the machine works.
constexpr const char* kControlsAndRules[] = {
    N_("#操作"),
    N_("キー: ←→ 狙い  Z・X 1枚投入  A・S 押し続けて連続投入  Space 押す  P 一時停止  M 消音  -・+ 音量  "
       "F1・H このガイド  F11・Alt+Enter 全画面  F12 セーブして終了"),
    N_("マウス・タッチ: 台の上で狙い、クリック(タップ)で投入、押し続けて連続投入。右クリックで Space"),
    N_("コントローラー: スティック・十字キーで狙い、A 投入、X・B 左右のレールから、Y が Space、Start 一時停止、"
       "Back+Start セーブして終了"),
    N_("#しくみ"),
    N_("メダルを落とすとプッシャーが押し出し、手前に落ちたメダルがクレジットに戻ります。"),
    N_("奥の3つのポケットに入るとストックが1つ増え(4つまで)、ストック1つでスロットが1回まわります。"),
    N_("スロットの配当は右上の赤いカウンター(払い出し残り)から台に出ます。左上のカウンターはジャックポットプールです。"),
    N_("STEP がそろうと下のすごろくが1マス進み、止まったマスの枚数がもらえます。最後の JACKPOT のマスでジャックポットモードです。"),
    N_("BALL がそろうとリフトからボーナスボールが台に出ます。手前に落とすとボールが1つ増えます。"),
    N_("ジャックポットモードでは持っているボールをルーレットに転がします。JP のポケットでプールを全部もらえます。"),
    N_("FEVER がそろうとフィーバーゲーム: 37.5秒間にポケットに入れたメダルの数で払い出し、最後の倍率は Space で止めます。"),
    N_("リーチのあと画面がふるえたら Space を連打: 決められた回数押せば当たりです。"),
};

// The columns' room: from below their titles to the boxes' foot.
constexpr int kColumnTop = 106, kColumnBottom = 720;

// The left column at a font size; its height.
int LayOutLeft(int size)
{
    SetDefaultFontSize(size);
    g_guide.left.clear();
    int height = 0;
    for (const char* paragraph : kControlsAndRules) {
        const char* text = Tr(paragraph);
        if (text[0] == '#') {
            g_guide.left.push_back(text);
            height += 28;
            continue;
        }
        for (const std::string& line : WrapText(text, 470)) {
            g_guide.left.push_back(line);
            height += size + 5;
        }
    }
    return height;
}

// The payout table at a font size; its height.
int LayOutRight(int size)
{
    SetDefaultFontSize(size);
    g_guide.right.clear();
    const std::vector<GuideLine> rows = GuidePayoutLines();
    int symbolWidth = 0, rarityWidth = 0;
    for (const GuideLine& row : rows) {
        const size_t split = row.symbol.find("  ");
        if (split == std::string::npos) continue;
        symbolWidth = std::max(symbolWidth, TextWidth(row.symbol.substr(0, split).c_str()));
        rarityWidth = std::max(rarityWidth, TextWidth(row.symbol.substr(split + 2).c_str()));
    }
    g_guide.rarityX = 536 + symbolWidth + 10;
    g_guide.effectX = g_guide.rarityX + rarityWidth + 10;
    int height = 0;
    for (const GuideLine& row : rows) {
        const bool reels = !row.symbol.empty();
        const size_t rarity = row.symbol.find("  ");
        bool first = true;
        for (const std::string& part : WrapText(row.effect, reels ? 996 - g_guide.effectX : 460)) {
            TableLine line{"", "", part, first, reels};
            if (first && reels) {
                line.symbol = row.symbol.substr(0, rarity);
                line.rarity = rarity == std::string::npos ? "" : row.symbol.substr(rarity + 2);
            }
            g_guide.right.push_back(line);
            height += size + 4 + (first ? (reels ? 2 : 6) : 0);
            first = false;
        }
    }
    return height;
}

// Each column at the largest size (16 down to 12) that fits its box: a
// language whose words take more room gets smaller text, not an overflow.
void LayOut()
{
    g_guide.leftSize = 16;
    while (g_guide.leftSize > 12 && LayOutLeft(g_guide.leftSize) > kColumnBottom - 74) g_guide.leftSize -= 1;
    LayOutLeft(g_guide.leftSize);
    g_guide.rightSize = 16;
    while (g_guide.rightSize > 12 && LayOutRight(g_guide.rightSize) > kColumnBottom - kColumnTop) g_guide.rightSize -= 1;
    LayOutRight(g_guide.rightSize);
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
        auto add = [&](const std::string& part) {
            if (part.empty()) return;
            effect += (effect.empty() ? "" : "  ") + part;
        };
        if (row.medals > 0) add(Format(Tr("%d枚"), row.medals));
        if (row.jackpotFeed > 0) add(Format(Tr("JP+%d"), row.jackpotFeed));
        add(ClassWork(k));
        if (row.rangeChange <= -50) add(Tr("とても当たりやすく"));
        else if (row.rangeChange < 0) add(Tr("当たりやすく"));
        else if (row.rangeChange > 0) add(Tr("当たりにくく"));
        const int draws = row.lastDraw - row.firstDraw + 1;
        const std::string rarity = Untranslated(draws <= 3 ? "★★★" : draws <= 9 ? "★★" : "★");
        const std::string word = kSymbolWords[row.symbol % 15];
        lines.push_back(GuideLine{word + " " + word + " " + word + "  " + rarity, effect});
    }
    // The board track's squares.
    std::string board;
    for (int i = 0; i < BoardPrizeCount(); ++i) {
        const BoardPrizeRow prize = BoardPrizeAt(i);
        char part[48];
        std::snprintf(part, sizeof part, Tr("%s%dマス目 %d枚"), i == 0 ? "" : "  ", prize.square, prize.medals);
        board += part;
    }
    lines.push_back(GuideLine{"", Tr("すごろく: ") + board});
    lines.push_back(GuideLine{"", Format(Tr("すごろく: %dマス目 ジャックポットモード"), kBoardJackpotSquareNumber)});
    // The roulette's pockets, by what they pay.
    std::map<int, int, std::greater<int>> pockets;   // medals (kJackpotPocket last) -> pockets
    for (int pocket = 0; pocket < kRoulettePockets; ++pocket) pockets[RoulettePocketWin(pocket)] += 1;
    std::string roulette;
    for (const auto& [medals, count] : pockets) {
        char part[64];
        if (medals == kJackpotPocket) std::snprintf(part, sizeof part, Tr("  JP×%d プール全部"), count);
        else std::snprintf(part, sizeof part, Tr("%s%d枚×%d"), roulette.empty() ? "" : "  ", medals, count);
        roulette += part;
    }
    lines.push_back(GuideLine{"", Tr("ルーレット: ") + roulette});
    lines.push_back(GuideLine{"", Format(Tr("ルーレットの最後に %d枚"), kFinalBonusMedals)});
    char fever[96];
    std::snprintf(fever, sizeof fever, Tr("フィーバー: 入れた数×%d枚×倍率(1～%d倍)"), kFeverMedalsPerCatch, kFeverMultiplierSteps);
    lines.push_back(GuideLine{"", fever});
    return lines;
}

void OpenGuide()
{
    g_guide.open = true;
}

bool IsGuideOpen()
{
    return g_guide.open;
}

ScreenStep StepGuide()
{
    const InputSnapshot& presses = GetInputSnapshot();
    if (g_guide.open) {
        if (!presses.Any()) return ScreenStep{true, false, false};
        g_guide.open = false;
        return ScreenStep{true, true, false};
    }
    const bool f1 = presses.keyPressed[kVkF1] && !presses.Held(kVkT);
    if (!f1 && !presses.keyPressed[kVkH]) return ScreenStep{};
    OpenGuide();
    return ScreenStep{true, false, false};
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
    DrawCentredText(512, 16, Tr("遊び方ガイド"), gold, edge);
    SetDefaultFontSize(g_guide.leftSize);
    int y = 74;
    for (const std::string& line : g_guide.left) {
        if (line[0] == '#') {
            SetDefaultFontSize(20);
            DrawTextAt(28, y + 2, line.c_str() + 1, gold, edge);
            SetDefaultFontSize(g_guide.leftSize);
            y += 28;
            continue;
        }
        DrawTextAt(28, y, line.c_str(), white, 0);
        y += g_guide.leftSize + 5;
    }
    SetDefaultFontSize(20);
    DrawTextAt(536, 76, Tr("配当表"), gold, edge);
    const int titleWidth = TextWidth(Tr("配当表"));
    SetDefaultFontSize(13);
    DrawTextAt(536 + titleWidth + 16, 83, Tr("JP+n: ジャックポットプールに加算  ★: 出やすさ"), MakeColor(200, 200, 220), 0);
    SetDefaultFontSize(g_guide.rightSize);
    y = kColumnTop;
    for (const TableLine& line : g_guide.right) {
        if (line.rowStart && y > kColumnTop) y += line.reels ? 2 : 6;
        const int x = line.reels ? g_guide.effectX : 536;
        DrawTextAt(536, y, line.symbol.c_str(), MakeColor(140, 220, 255), 0);
        DrawTextAt(g_guide.rarityX, y, line.rarity.c_str(), MakeColor(255, 200, 80), 0);
        DrawTextAt(x, y, line.effect.c_str(), white, 0);
        y += g_guide.rightSize + 4;
    }
    SetDefaultFontSize(17);
    DrawCentredText(512, 738, Tr("キー・クリック・タップのどれかで閉じます (F1・H でまた開きます)"), MakeColor(255, 255, 160), edge);
    SetDefaultFontSize(15);
}
