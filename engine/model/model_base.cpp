// model_base.cpp - conversion of a loose model into drawable model data, the
// table of model data and the loading of model textures.
#include "engine/model/model_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <vector>

#include "engine/core/log.h"
#include "engine/file/stream.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_decode.h"
#include "engine/model/mqo_reader.h"

namespace {

// Turns a parsed model into the shared data that instances draw, and keeps that data in a global
// table under counted handles. Conversion runs in a fixed order: textures, then the materials that
// depend on their transparency, then frames, then meshes stored into those frames, and last the
// bounding boxes. Each mesh is cut into triangles, given smoothed normals, split by material,
// stripped of repeated vertices and divided into lists for 16-bit indices. A new entry starts with
// no holds; it is freed when its last hold is released or when the whole table is cleared. Texture
// paths are kept so that the pictures can be decoded again later.
constexpr int kBaseHandleType = 0x08000000;
// 21845 triangles have 65535 corners. Even if no two share a vertex, the local numbers run from 0
// to 65534 and fit 16 bits.
constexpr int kTrianglesPerList = 65535 / 3;

struct BaseTable {
    TrackedVector<ModelBaseData*> slots;
    // Where TakeSlot begins its next search: the slot it filled last.
    size_t last = 0;
};

BaseTable g_bases;

// A triangle of the triangulated mesh: per corner its position, colour and
// UV index, and the mesh material number.
struct Triangle {
    int position[3];
    int color[3];
    int uv[3];
    // A place in the mesh's own material list, not in the model's; AddMaterialMesh translates it.
    int material;
};

// Splits each face of k corners into k - 2 triangles. The first triangles of all faces come first
// and the remaining ones follow them, so a face's triangles are not neighbours in the result.
// Faces need at least three corners.
std::vector<Triangle> Triangulate(const IntermediateMesh& mesh)
{
    std::vector<Triangle> out;
    std::vector<Triangle> appended;
    for (const IntermediateFace& f : mesh.faces) {
        auto corner = [&](Triangle& t, int slot, int c) {
            t.position[slot] = f.position[c];
            t.color[slot] = f.color[c];
            t.uv[slot] = f.uv[c];
        };
        Triangle t{};
        t.material = f.material;
        const int k = f.cornerCount;
        // For a five-cornered face this takes corners (0, 1, 4), and the loop adds (4, 1, 2) and
        // (4, 2, 3). A triangle gives (0, 1, 2) and skips the loop.
        corner(t, 0, 0), corner(t, 1, 1), corner(t, 2, k - 1);
        out.push_back(t);
        for (int c = 1; c <= k - 3; ++c) {   // (k - 1, c, c + 1)
            Triangle extra{};
            extra.material = f.material;
            corner(extra, 0, k - 1), corner(extra, 1, c), corner(extra, 2, c + 1);
            appended.push_back(extra);
        }
    }
    out.insert(out.end(), appended.begin(), appended.end());
    return out;
}

// The unit normal is the cross product of the sides from corner 0 to corners 1 and 2, so the
// corner order decides which way it points.
Vector3 FaceNormal(const std::vector<Vector3>& positions, const Triangle& t)
{
    Vector3 a, b, n;
    Vector3Subtract(&a, &positions[static_cast<size_t>(t.position[1])], &positions[static_cast<size_t>(t.position[0])]);
    Vector3Subtract(&b, &positions[static_cast<size_t>(t.position[2])], &positions[static_cast<size_t>(t.position[0])]);
    Vector3Cross(&n, &a, &b);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The zero vector also serves as a marker: JoinAroundEdge recognises degenerate triangles by
    // it.
    if (length == 0) return Vector3{0, 0, 0};   // a degenerate triangle adds nothing
    return Vector3{n.x / length, n.y / length, n.z / length};
}

// Finds the root that stands for the group of corner i. A root is its own parent.
int Find(std::vector<int>& parent, int i)
{
    while (parent[static_cast<size_t>(i)] != i) {
        // Points each visited entry at its grandparent, which keeps later searches short without
        // changing any group.
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i = parent[static_cast<size_t>(i)];
    }
    return i;
}

// Joins the corners in `list` (each of another triangle, all at one end of the
// edge from -> to) whose face normals meet within the limit. The normals of
// triangles sharing an edge are square to it, so they lie on a circle: sorted
// by their angle about the edge, the pairs within the limit join exactly the
// runs of neighbours within it, in n log n instead of comparing every pair.
// A degenerate triangle's zero normal meets every other at 90 degrees.
void JoinAroundEdge(const std::vector<Vector3>& positions, int from, int to, const std::vector<int>& list,
                    const std::vector<Vector3>& faceNormals, float limit, std::vector<int>& parent)
{
    // Links the two roots, not the corners themselves, so whole groups merge. Joining corners of
    // the same group changes nothing.
    auto join = [&](int a, int b) { parent[static_cast<size_t>(Find(parent, a))] = Find(parent, b); };
    Vector3 e;
    Vector3Subtract(&e, &positions[static_cast<size_t>(to)], &positions[static_cast<size_t>(from)]);
    Vector3Normalize(&e, &e);
    // Two axes square to the edge.
    const Vector3 helper = std::fabs(e.x) < 0.6f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    Vector3 u, v;
    // The helper is x unless the edge leans strongly along x, and then it is y. Either way it is
    // never parallel to the edge, so the cross product has a length to normalise.
    Vector3Cross(&u, &e, &helper);
    Vector3Normalize(&u, &u);
    Vector3Cross(&v, &e, &u);
    std::vector<std::pair<float, int>> around;   // angle, corner
    std::vector<int> zero;
    for (const int corner : list) {
        // Corners are numbered triangle * 3 + corner, so dividing by 3 gives the triangle.
        const Vector3& n = faceNormals[static_cast<size_t>(corner / 3)];
        if (n.x == 0 && n.y == 0 && n.z == 0) {
            zero.push_back(corner);
        } else {
            around.emplace_back(std::atan2(Vector3Dot(&n, &v), Vector3Dot(&n, &u)), corner);
        }
    }
    std::sort(around.begin(), around.end());
    // Three or more normals need one extra step, joining the last to the first across the point
    // where atan2 jumps from pi to -pi. With three the pairs are 0-1, 1-2 and 2-0; with two, 0-1
    // already is the only pair.
    for (size_t i = 0; i + 1 < around.size() + (around.size() > 2 ? 1 : 0); ++i) {
        const int a = around[i].second, b = around[(i + 1) % around.size()].second;
        if (Vector3Dot(&faceNormals[static_cast<size_t>(a / 3)], &faceNormals[static_cast<size_t>(b / 3)]) >= limit) join(a, b);
    }
    // A zero normal has the dot product 0 with every other, which reaches the limit only when that
    // is 0 or less, meaning a crease angle of 90 degrees or more. Such a corner then links the
    // whole list.
    if (!zero.empty() && limit <= 0) {
        for (size_t i = 1; i < list.size(); ++i) join(list[0], list[i]);
    }
}

// Crease-angle normals: around each position the corners of triangles that
// share an edge through it and whose face normals meet within the angle form
// one group with the normalised sum of their face normals. Returns the normal
// of every corner (3 per triangle) as an index into `normals`.
std::vector<int> MakeNormals(const std::vector<Vector3>& positions, const std::vector<Triangle>& triangles, float angle,
                             std::vector<Vector3>& normals)
{
    // Comparing dot products with a cosine avoids an arc cosine per pair. For 60 degrees the limit
    // is 0.5: faces 45 degrees apart have 0.707 and are smoothed, faces at right angles have 0 and
    // stay sharp.
    const float limit = std::cos(angle);
    const size_t corners = triangles.size() * 3;
    std::vector<Vector3> faceNormals;
    faceNormals.reserve(triangles.size());
    for (const Triangle& t : triangles) faceNormals.push_back(FaceNormal(positions, t));
    std::vector<int> parent(corners);
    // Every corner starts as a group of its own, so one that is never joined ends up with its
    // plain face normal.
    std::iota(parent.begin(), parent.end(), 0);
    // Corners by edge through their position: (position, other end) -> corners.
    std::map<std::pair<int, int>, std::vector<int>> edges;
    for (size_t t = 0; t < triangles.size(); ++t) {
        for (int c = 0; c < 3; ++c) {
            const int p = triangles[t].position[c];
            const int corner = static_cast<int>(t * 3 + static_cast<size_t>(c));
            // A corner is entered under both edges that leave its position. The key is ordered, so
            // the two ends of an edge have separate lists and a group never mixes different
            // positions.
            edges[{p, triangles[t].position[(c + 1) % 3]}].push_back(corner);
            edges[{p, triangles[t].position[(c + 2) % 3]}].push_back(corner);
        }
    }
    for (const auto& [edge, list] : edges) {
        if (list.size() > 1) JoinAroundEdge(positions, edge.first, edge.second, list, faceNormals, limit, parent);
    }
    std::vector<int> result(corners);
    std::map<int, int> groupNormal;
    std::map<int, std::vector<int>> groupTriangles;
    // Gathers the triangles of each group, which is possible only now that all the joins are done.
    for (size_t c = 0; c < corners; ++c) groupTriangles[Find(parent, static_cast<int>(c))].push_back(static_cast<int>(c / 3));
    for (auto& [root, list] : groupTriangles) {
        std::sort(list.begin(), list.end());
        // A triangle that uses one position twice can have two corners in a group; its normal must
        // count once.
        list.erase(std::unique(list.begin(), list.end()), list.end());
        Vector3 sum{0, 0, 0};
        for (const int t : list) Vector3Add(&sum, &sum, &faceNormals[static_cast<size_t>(t)]);
        const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        // Opposite normals can cancel out, and a group of degenerate triangles has no direction at
        // all; those get straight up instead of a division by zero.
        normals.push_back(length > 0 ? Vector3{sum.x / length, sum.y / length, sum.z / length} : Vector3{0, 1, 0});
        groupNormal[root] = static_cast<int>(normals.size() - 1);
    }
    for (size_t c = 0; c < corners; ++c) result[c] = groupNormal[Find(parent, static_cast<int>(c))];
    return result;
}

// Packs r, g, b, a floats into one value with alpha on top. Factors above 1 are capped and
// fractions cut off: (1, 0.5, 0, 1) becomes 0xFFFF7F00.
uint32_t ColourBytes(const float c[4])
{
    // A NaN (a file's 0 times a huge factor) is 0: clamp passes it through, and its cast is undefined.
    auto channel = [](float v) { return v > 0 ? static_cast<uint32_t>(std::min(v, 1.0f) * 255.0f) : 0u; };
    return (channel(c[3]) << 24) | (channel(c[0]) << 16) | (channel(c[1]) << 8) | channel(c[2]);
}

// The 8 x 8 opaque white picture that stands in for a missing texture: a
// run-length coded 32-bit TGA with the 2.0 footer, 84 bytes.
std::vector<uint8_t> WhiteTexture()
{
    std::vector<uint8_t> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 8};
    for (int row = 0; row < 8; ++row) tga.insert(tga.end(), {0x87, 0xFF, 0xFF, 0xFF, 0xFF});
    tga.insert(tga.end(), 8, 0);
    for (const char c : std::string("TRUEVISION-XFILE.")) tga.push_back(static_cast<uint8_t>(c));
    return tga;   // 18 + 40 + 26 bytes
}

// A model texture path made full against the model's folder.
std::string FullTexturePath(const std::string& path, const std::string& directory)
{
    std::string joined;
    if (path.size() >= 2 && path[1] == ':') joined = path.substr(2);   // a drive: the rest is absolute here
    else if (!path.empty() && (path[0] == '\\' || path[0] == '/')) joined = path;
    else joined = directory + path;
    char full[1024];
    return MakeFullPath(full, joined.c_str()) ? std::string(full) : joined;
}

// A height picture turned into a normal map (x, y, z in red, green, blue).
void HeightToNormalMap(BaseImage& image, float scale)
{
    ColorData argb;
    MakeA8R8G8B8ColorData(argb);
    const int w = image.width, h = image.height;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    // Works on a 32-bit copy, so the source's own format and pitch no longer matter in the loops
    // below.
    ConvertBaseImage(image.pixels, image.pitch, image.color, pixels.data(), w * 4, argb, 0, 0, w, h);
    auto height = [&](int x, int y) {
        // Neighbours beyond the border repeat the edge pixel, so a row or column at the rim sees
        // half the usual difference.
        x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
        // Only the red channel (byte 2 of a pixel) is used as the height, from 0 to 1.
        return pixels[(static_cast<size_t>(y) * w + x) * 4 + 2] / 255.0f;
    };
    std::vector<uint8_t> normal(pixels.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The slope is the difference between the two neighbours on each axis, so a height
            // rising to the right tilts x to the left. A smaller scale makes the relief steeper.
            Vector3 n{(height(x - 1, y) - height(x + 1, y)) / scale, (height(x, y - 1) - height(x, y + 1)) / scale, 1};
            Vector3Normalize(&n, &n);
            uint8_t* p = &normal[(static_cast<size_t>(y) * w + x) * 4];
            // Moves -1..1 to 0..255. A flat area has the normal (0, 0, 1) and becomes red 127,
            // green 127, blue 255.
            p[0] = static_cast<uint8_t>((n.z * 0.5f + 0.5f) * 255), p[1] = static_cast<uint8_t>((n.y * 0.5f + 0.5f) * 255);
            p[2] = static_cast<uint8_t>((n.x * 0.5f + 0.5f) * 255), p[3] = 255;
        }
    }
    // The old pixels can go because the normals are complete in their own buffer; the image is
    // then described afresh in the new format.
    ReleaseBaseImage(image);
    image.color = argb;
    image.width = w, image.height = h, image.pitch = w * 4;
    image.pixels = static_cast<uint8_t*>(EngineAlloc(normal.size(), "normal map", 0));
    image.pixelBytesTotal = static_cast<int32_t>(normal.size());
    if (image.pixels) std::memcpy(image.pixels, normal.data(), normal.size());
}

// Also serves a base that never reached the table, as when conversion fails halfway. Textures that
// were not loaded have no image to delete.
void ReleaseBase(ModelBaseData* base)
{
    for (ModelTexture& t : base->textures) {
        if (t.image != kInvalidHandle) DeleteImage(t.image);
    }
    base->~ModelBaseData();
    EngineFree(base);
}

int TakeSlot(ModelBaseData* base)
{
    BaseTable& t = g_bases;
    // Grows only when every slot is taken, so numbers already handed out keep their places.
    if (t.slots.empty() || std::all_of(t.slots.begin(), t.slots.end(), [](ModelBaseData* b) { return b != nullptr; })) {
        t.slots.resize(t.slots.size() + 1024, nullptr);
    }
    for (size_t step = 0; step < t.slots.size(); ++step) {
        // Starts at the slot filled last and wraps round, so a long-lived table is not searched
        // from the front each time.
        const size_t i = (t.last + step) % t.slots.size();
        if (!t.slots[i]) {
            t.slots[i] = base;
            t.last = i;
            // The handle is the slot number plus the type bits: slot 5 is 0x08000005.
            return static_cast<int>(i) | kBaseHandleType;
        }
    }
    return -1;
}

}  // namespace

namespace {

// A texture's pictures read and decoded (a bump map turned into normals);
// false when they cannot be decoded (a file that cannot be read is white).
bool DecodeModelTexture(const char* colourPath, const char* alphaPath, const char* directory, bool isBump, float bumpScale,
                        BaseImage& colour, BaseImage& alpha)
{
    std::string folder = directory ? directory : "";
    if (!folder.empty() && LastPathSeparator(folder) != folder.size() - 1) folder += '/';   // a trail byte may be '\\'
    // Fills bytes with the file's contents or, after logging the path, with the white picture, so
    // a missing file does not stop the model from loading.
    auto read = [&](const char* path, const char* message, std::vector<uint8_t>& bytes) {
        int64_t size = 0;
        const std::string full = FullTexturePath(path, folder);
        if (void* block = LoadWholeFile(GamePath(full), size)) {
            bytes.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
            EngineFree(block);
            return;
        }
        WriteLogFormat(message, path);
        bytes = WhiteTexture();
    };
    std::vector<uint8_t> colourBytes, alphaBytes;
    read(colourPath && *colourPath ? colourPath : "", "Load Texture Error : カラーチャンネル画像ファイル %s の読み込みに失敗しました\n", colourBytes);
    const bool withAlpha = alphaPath && *alphaPath;
    if (withAlpha) read(alphaPath, "Load Texture Error : アルファチャンネル用テクスチャファイル %s の読み込みに失敗しました\n", alphaBytes);
    // Both are emptied before decoding, so the failure branch can release them even if the alpha
    // picture was never reached.
    colour = BaseImage{};
    alpha = BaseImage{};
    if (ReadBaseImageFromMemory(colourBytes.data(), colourBytes.size(), colour) != 0 ||
        (withAlpha && ReadBaseImageFromMemory(alphaBytes.data(), alphaBytes.size(), alpha) != 0)) {
        WriteLog("Load Texture Error : テクスチャ用の BASEIMAGE の作成に失敗しました\n");
        ReleaseBaseImage(colour);
        ReleaseBaseImage(alpha);
        return false;
    }
    // A scale of zero or less cannot serve as the divisor of the slopes, so 0.1 is used.
    if (isBump) HeightToNormalMap(colour, bumpScale > 0 ? bumpScale : 0.1f);
    return true;
}

}  // namespace

Handle LoadModelTexture(const char* colourPath, const char* alphaPath, const char* directory, bool isBump, float bumpScale,
                        bool& semiTransparent)
{
    semiTransparent = false;
    BaseImage colour{}, alpha{};
    // On success both pictures belong to this function, which releases them at the end whether or
    // not an image was made.
    if (!DecodeModelTexture(colourPath, alphaPath, directory, isBump, bumpScale, colour, alpha)) return kInvalidHandle;
    const bool withAlpha = alphaPath && *alphaPath;
    const Handle image = CreateImageFromBaseImage(colour, withAlpha ? &alpha : nullptr);
    // A separate alpha file makes the texture count as transparent whatever it contains; only
    // without one are the pixels looked at.
    semiTransparent = withAlpha;
    // Compressed pictures are not scanned, so without an alpha file they count as opaque.
    if (!withAlpha && colour.color.alphaWidth > 0 && !colour.compressedFormat) {
        ColorData argb;
        MakeA8R8G8B8ColorData(argb);
        std::vector<uint8_t> row(static_cast<size_t>(colour.width) * 4);
        // One row at a time is converted into a small buffer, and the scan ends after the first
        // row with an alpha below 255.
        for (int y = 0; y < colour.height && !semiTransparent; ++y) {
            ConvertBaseImage(colour.pixels, colour.pitch, colour.color, row.data(), colour.width * 4, argb, 0, y, colour.width, 1);
            for (int x = 0; x < colour.width; ++x) semiTransparent = semiTransparent || row[static_cast<size_t>(x) * 4 + 3] != 255;
        }
    }
    ReleaseBaseImage(colour);
    ReleaseBaseImage(alpha);
    return image;
}

// Decodes each loaded texture again from its stored paths and puts the pixels into the image it
// already has. Handles, materials and instances therefore stay as they are, and so do the sizes
// and transparency found at first loading.
void ReloadModelTextures()
{
    for (ModelBaseData* base : g_bases.slots) {
        if (!base) continue;
        for (const ModelTexture& t : base->textures) {
            if (t.image == kInvalidHandle) continue;
            BaseImage colour{}, alpha{};
            const bool withAlpha = !t.alphaPath.empty();
            if (!DecodeModelTexture(t.colorPath.c_str(), withAlpha ? t.alphaPath.c_str() : nullptr, t.folder.c_str(), t.bump,
                                    t.bumpScale, colour, alpha)) {
                // A picture that cannot be decoded now is passed over, and the remaining textures
                // are still renewed.
                continue;
            }
            UploadImagePixels(t.image, colour, withAlpha ? &alpha : nullptr);
            ReleaseBaseImage(colour);
            ReleaseBaseImage(alpha);
        }
    }
}

namespace {

// Textures, only those a used material refers to; false when one cannot be loaded.
bool ConvertTextures(const IntermediateModel& model, const std::string& folder, ModelBaseData& base)
{
    std::vector<bool> wanted(model.textures.size(), false);
    for (const IntermediateMaterial& m : model.materials) {
        if (m.hasTexture && m.texture >= 0) wanted[static_cast<size_t>(m.texture)] = true;
        if (m.hasBump && m.bumpTexture >= 0 && m.used) wanted[static_cast<size_t>(m.bumpTexture)] = true;
    }
    for (size_t i = 0; i < model.textures.size(); ++i) {
        const IntermediateTexture& it = model.textures[i];
        ModelTexture t{it.name, it.colorPath, it.hasAlphaPath ? it.alphaPath : std::string(), kInvalidHandle, 0, 0, false,
                       it.modes[0], it.modes[1], it.modes[2], it.isBump != 0, it.bumpScale, folder};
        // Textures nobody asked for are still entered, just without an image, so that the texture
        // numbers in the materials keep their meaning.
        if (wanted[i]) {
            t.image = LoadModelTexture(it.colorPath.c_str(), it.hasAlphaPath ? it.alphaPath.c_str() : nullptr, folder.c_str(),
                                       it.isBump != 0, it.bumpScale, t.semiTransparent);
            if (t.image == kInvalidHandle) {
                WriteLogFormat("Read Model Convert Error : テクスチャ %s の読み込みに失敗しました\n", it.name.c_str());
                // Images loaded so far are already listed in the base, and the caller's
                // ReleaseBase deletes them.
                return false;
            }
            GetImageSize(t.image, t.width, t.height);
        }
        base.textures.push_back(t);
    }
    return true;
}

void ConvertMaterials(const IntermediateModel& model, ModelBaseData& base)
{
    for (const IntermediateMaterial& m : model.materials) {
        ModelMaterial out{};
        std::copy(m.diffuse, m.diffuse + 4, out.diffuse);
        std::copy(m.ambient, m.ambient + 4, out.ambient);
        std::copy(m.specular, m.specular + 4, out.specular);
        std::copy(m.emissive, m.emissive + 4, out.emissive);
        out.power = m.power;
        out.texture = m.hasTexture ? m.texture : -1;
        out.bumpTexture = m.hasBump ? m.bumpTexture : -1;
        // Reads what ConvertTextures found out, so that step has to come first.
        const bool textureAlpha = out.texture >= 0 && base.textures[static_cast<size_t>(out.texture)].semiTransparent;
        // Blending is switched on by a diffuse alpha below 1 or by a transparent texture; either
        // is enough.
        out.blendMode = m.diffuse[3] < 1.0f || textureAlpha ? 1 : 0;
        out.blendParameter = 255;
        out.backCulling = true;
        out.lighting = true;
        base.materials.push_back(out);
    }
}

// Frames with their local and rest transforms (a parent comes before its children).
void ConvertFrames(const IntermediateModel& model, ModelBaseData& base)
{
    for (const IntermediateFrame& f : model.frames) {
        ModelFrame frame{};
        frame.name = f.name;
        frame.parent = f.parent;
        frame.firstChild = f.firstChild;
        frame.nextSibling = f.nextSibling;
        frame.visible = f.visible != 0;
        frame.translation = f.translation, frame.scale = f.scale, frame.rotation = f.rotation;
        frame.rotationOrder = f.rotationOrder;
        const bool rotated = f.rotation.x != 0 || f.rotation.y != 0 || f.rotation.z != 0;
        const bool scaled = f.scale.x != 1 || f.scale.y != 1 || f.scale.z != 1;
        const bool moved = f.translation.x != 0 || f.translation.y != 0 || f.translation.z != 0;
        // 0 means no transform at all, 1 a move only, 2 a rotation or scale with or without a
        // move. Drawing skips the multiplication for 0, so the kind must agree with the matrix
        // built below.
        frame.localKind = rotated || scaled ? 2 : moved ? 1 : 0;
        Matrix4 s, r, t;
        Matrix4Scaling(&s, f.scale.x, f.scale.y, f.scale.z);
        Matrix4RotationEuler(&r, f.rotation.x, f.rotation.y, f.rotation.z, EulerOrder::XYZ);
        Matrix4Translation(&t, f.translation.x, f.translation.y, f.translation.z);
        // A point of the frame is scaled first, then rotated, then moved.
        Matrix4Multiply(&frame.local, &s, &r);
        Matrix4Multiply(&frame.local, &frame.local, &t);
        frame.rest = frame.local;
        // The rest matrix carries the frame into model space through its parent's rest matrix,
        // which exists only if the parent was converted earlier. Otherwise the local matrix stands
        // alone.
        if (f.parent >= 0 && static_cast<size_t>(f.parent) < base.frames.size()) {
            Matrix4Multiply(&frame.rest, &frame.local, &base.frames[static_cast<size_t>(f.parent)].rest);
        }
        base.frames.push_back(std::move(frame));
    }
}

// The triangles of one material of a mesh: merged vertex records, cut into
// lists of 16-bit indices.
void AddMaterialMesh(ModelBaseData& base, ModelFrame& frame, const IntermediateMesh& mesh, int number,
                     const std::vector<Triangle>& triangles, const std::vector<int>& cornerNormals, int positionBase,
                     int normalBase)
{
    // number is the place in the mesh's material list and is what the triangles carry; material is
    // the model-wide number stored for drawing.
    const int material = mesh.materials[static_cast<size_t>(number)];
    ModelMesh out{};
    out.frame = mesh.frame;
    out.material = material;
    out.hasVertexColours = !mesh.colors.empty();
    const ModelMaterial& mat = base.materials[static_cast<size_t>(material)];
    const uint32_t specular = ColourBytes(mat.specular);
    std::map<int, std::vector<uint32_t>> byPosition;   // vertex records made for each position
    for (size_t t = 0; t < triangles.size(); ++t) {
        if (triangles[t].material != number) continue;
        for (int c = 0; c < 3; ++c) {
            const Triangle& tri = triangles[t];
            ModelVertex v{};
            // Positions and normals are numbered within the frame, which may hold several meshes,
            // so the mesh's own numbers are shifted by what was there before.
            v.position = positionBase + tri.position[c];
            v.normal = normalBase + cornerNormals[t * 3 + static_cast<size_t>(c)];
            const size_t colour = static_cast<size_t>(tri.color[c]);
            // A negative colour number turns into a huge unsigned one, so this one test catches it
            // along with numbers past the end. Such corners are white.
            if (mesh.colors.empty() || colour >= mesh.colors.size()) {
                v.diffuse = 0xFFFFFFFFu;
            } else {
                v.diffuse = ColourBytes(mesh.colors[colour].data());
            }
            v.specular = specular;
            const size_t uv = static_cast<size_t>(tri.uv[c]);
            // Without a valid UV number the coordinates stay at the 0 the record was created with.
            if (uv < mesh.uvs.size()) v.u = mesh.uvs[uv][0], v.v = mesh.uvs[uv][1];
            if ((v.diffuse >> 24) < 255) out.semiTransparent = true;
            // Equal vertices must share a position, so only the records made for this position are
            // compared, not the whole mesh.
            std::vector<uint32_t>& chain = byPosition[v.position];
            uint32_t index = static_cast<uint32_t>(out.vertices.size());
            for (const uint32_t existing : chain) {
                // Every field has to match bit for bit. Two corners at one point with different
                // normals, colours or UVs stay separate vertices, which keeps creases and texture
                // seams.
                if (std::memcmp(&out.vertices[existing], &v, sizeof v) == 0) {
                    index = existing;
                    break;
                }
            }
            if (index == out.vertices.size()) {
                out.vertices.push_back(v);
                chain.push_back(index);
            }
            out.triangles.push_back(index);
        }
    }
    // A material that no triangle uses adds no mesh, so the frame lists only meshes with something
    // to draw.
    if (out.triangles.empty()) return;
    // Steps by whole triangles, so none is divided between two lists. A vertex used in two lists
    // is entered in each.
    for (size_t first = 0; first < out.triangles.size(); first += static_cast<size_t>(kTrianglesPerList) * 3) {
        TriangleList list;
        std::map<uint32_t, uint16_t> local;
        const size_t end = std::min(out.triangles.size(), first + static_cast<size_t>(kTrianglesPerList) * 3);
        for (size_t i = first; i < end; ++i) {
            // A vertex gets the next local number the first time it appears and the same one
            // afterwards: corners 7, 9, 7 give the vertex map {7, 9} and the indices 0, 1, 0.
            const auto [it, added] = local.emplace(out.triangles[i], static_cast<uint16_t>(list.vertexMap.size()));
            if (added) list.vertexMap.push_back(out.triangles[i]);
            list.indices.push_back(it->second);
        }
        out.lists.push_back(std::move(list));
    }
    // The mesh's number is the count before it is added, so it has to be noted ahead of the push.
    frame.meshes.push_back(static_cast<int>(base.meshes.size()));
    base.meshes.push_back(std::move(out));
}

// Meshes: triangles, normals, one mesh per material, merged vertices, lists.
void ConvertMeshes(const IntermediateModel& model, ModelBaseData& base)
{
    for (const IntermediateMesh& mesh : model.meshes) {
        if (mesh.frame < 0 || static_cast<size_t>(mesh.frame) >= base.frames.size()) continue;
        ModelFrame& frame = base.frames[static_cast<size_t>(mesh.frame)];
        const IntermediateFrame& source = model.frames[static_cast<size_t>(mesh.frame)];
        // The mesh's number is its distance from the start of the array. A mesh that its frame
        // does not list is left out.
        const bool kept = std::find(source.meshes.begin(), source.meshes.end(), static_cast<int>(&mesh - model.meshes.data())) != source.meshes.end();
        if (!kept || mesh.faces.empty()) continue;
        const std::vector<Triangle> triangles = Triangulate(mesh);
        std::vector<Vector3> normals;
        // An angle of 0 means that none was given, and the default takes its place.
        const float angle = source.smoothingAngle != 0 ? source.smoothingAngle : kDefaultCreaseAngle;
        // Normals are made for the whole mesh before it is split by material, so smoothing carries
        // on across a border between two materials.
        const std::vector<int> cornerNormals = MakeNormals(mesh.positions, triangles, angle, normals);
        // Both counts must be taken before the arrays grow, since they are where this mesh's data
        // begins.
        const int positionBase = static_cast<int>(frame.positions.size());
        const int normalBase = static_cast<int>(frame.normals.size());
        frame.positions.insert(frame.positions.end(), mesh.positions.begin(), mesh.positions.end());
        frame.normals.insert(frame.normals.end(), normals.begin(), normals.end());
        for (size_t number = 0; number < mesh.materials.size(); ++number) {
            AddMaterialMesh(base, frame, mesh, static_cast<int>(number), triangles, cornerNormals, positionBase, normalBase);
        }
    }
}

void ComputeBounds(ModelBaseData& base)
{
    for (ModelFrame& frame : base.frames) {
        if (frame.positions.empty()) continue;
        // Starts from a real point; starting from zero would stretch every box to the origin.
        // Frames without positions keep the bounds they were created with.
        frame.boundsMin = frame.boundsMax = frame.positions[0];
        for (const Vector3& p : frame.positions) {
            frame.boundsMin = Vector3{std::min(frame.boundsMin.x, p.x), std::min(frame.boundsMin.y, p.y), std::min(frame.boundsMin.z, p.z)};
            frame.boundsMax = Vector3{std::max(frame.boundsMax.x, p.x), std::max(frame.boundsMax.y, p.y), std::max(frame.boundsMax.z, p.z)};
        }
    }
}

}  // namespace

int ConvertToModelBaseData(const IntermediateModel& model, const char* directory)
{
    std::string folder = directory ? directory : "";
    if (!folder.empty() && LastPathSeparator(folder) != folder.size() - 1) folder += '/';   // a trail byte may be '\\'
    void* memory = EngineAlloc(sizeof(ModelBaseData), "model base", 0);
    if (!memory) {
        WriteLog("Read Model Convert Error : モデル基本データ保存用のメモリの確保に失敗しました\n");
        return -1;
    }
    auto* base = new (memory) ModelBaseData{};
    base->name = model.baseName;
    base->filePath = model.filePath;
    // Nobody holds the data yet; the caller takes the first hold, for instance by making an
    // instance.
    base->holds = 0;

    if (!ConvertTextures(model, folder, *base)) {
        ReleaseBase(base);
        return -1;
    }
    ConvertMaterials(model, *base);
    ConvertFrames(model, *base);
    ConvertMeshes(model, *base);
    ComputeBounds(*base);
    // The table takes over the data only here. Until then, each failure has to free it directly
    // with ReleaseBase.
    const int handle = TakeSlot(base);
    if (handle < 0) {
        WriteLog("Read Model Convert Error : モデル基本データハンドルの取得に失敗しました\n");
        ReleaseBase(base);
        return -1;
    }
    return handle;
}

// Looks up a handle and gives null for a wrong type, a slot past the table or an empty slot. The
// pointer is good only while the data is held.
ModelBaseData* GetModelBaseData(int handle)
{
    if (handle < 0 || (handle & 0x78000000) != kBaseHandleType) return nullptr;
    const size_t index = static_cast<size_t>(handle & 0x1FFFF);
    return index < g_bases.slots.size() ? g_bases.slots[index] : nullptr;
}

// Each call needs one matching ReleaseModelBaseData. A handle that finds nothing is ignored.
void HoldModelBaseData(int handle)
{
    if (ModelBaseData* base = GetModelBaseData(handle)) ++base->holds;
}

void ReleaseModelBaseData(int handle)
{
    ModelBaseData* base = GetModelBaseData(handle);
    if (!base) return;
    // With two instances the first release goes from 2 to 1 and stops here; the second reaches 0
    // and frees the data.
    if (--base->holds > 0) return;
    // Emptied before the data is freed, so the handle finds nothing from here on.
    g_bases.slots[static_cast<size_t>(handle & 0x1FFFF)] = nullptr;
    ReleaseBase(base);
}

// Frees every entry whatever its hold count, so instances that refer to them must be gone already.
void ReleaseAllModelBaseData()
{
    for (ModelBaseData*& base : g_bases.slots) {
        if (base) ReleaseBase(base);
        // The loop variable refers to the slot itself, so this empties the table entry.
        base = nullptr;
    }
    TrackedVector<ModelBaseData*>().swap(g_bases.slots);
    g_bases.last = 0;
}

// Counts the occupied slots, not the size of the table, which grows in steps of 1024.
int ModelBaseCount()
{
    return static_cast<int>(std::count_if(g_bases.slots.begin(), g_bases.slots.end(), [](ModelBaseData* b) { return b != nullptr; }));
}
