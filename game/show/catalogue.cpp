// catalogue.cpp - the .mo reader.
#include "game/show/catalogue.h"

#include <cstdint>

namespace {

// Finds a message in a compiled catalogue held in memory, by binary search over its sorted ids.
// Word puts each number together from single bytes, so the data needs no alignment, and
// LookUpCatalogue checks offsets and lengths against the size before it follows them. An id that
// is not there still gives true, with an empty translation.
uint32_t Word(const unsigned char* p, bool swapped)
{
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                       static_cast<uint32_t>(p[3]) << 24;
    return swapped ? __builtin_bswap32(v) : v;
}

}  // namespace

// The .mo layout: magic, revision, N, the offset of the ids' table and of
// the translations' table (each N pairs of length and offset), sorted by id.
bool LookUpCatalogue(const unsigned char* mo, size_t size, const std::string& id, std::string& translation)
{
    translation.clear();
    if (size < 28) return false;
    const uint32_t magic = Word(mo, false);
    if (magic != 0x950412deu && magic != 0xde120495u) return false;
    const bool swapped = magic == 0xde120495u;
    const uint32_t count = Word(mo + 8, swapped), ids = Word(mo + 12, swapped), texts = Word(mo + 16, swapped);
    // Dividing avoids the overflow that 8 * count could have: with size 100 and ids at 28, at most
    // 9 pairs fit.
    if (ids > size || texts > size || count > (size - ids) / 8 || count > (size - texts) / 8) return false;
    auto piece = [&](uint32_t table, uint32_t i, std::string& out) {
        const uint32_t length = Word(mo + table + 8 * i, swapped), offset = Word(mo + table + 8 * i + 4, swapped);
        // The offset is tested first, so the subtraction cannot wrap.
        if (offset > size || length > size - offset) return false;
        out.assign(reinterpret_cast<const char*>(mo + offset), length);
        return true;
    };
    uint32_t low = 0, high = count;
    std::string candidate;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (!piece(ids, middle, candidate)) return false;
        const int order = candidate.compare(id);
        if (order == 0) return piece(texts, middle, translation);
        if (order < 0) low = middle + 1;
        else high = middle;
    }
    return true;
}
