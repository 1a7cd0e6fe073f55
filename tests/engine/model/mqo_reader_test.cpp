// Tests of the text model reader and the conversion into model data, on
// models written here.
#include "engine/model/mqo_reader.h"

#include <gtest/gtest.h>

#include <numbers>
#include <cmath>
#include <set>
#include <tuple>

#include "engine/model/model_base.h"
#include "tests/engine/model/mqo_text.h"
#include "tests/temp_folder.h"

namespace {

using test::Concat;
using test::MqoFile;
using test::MqoObject;

// Wraps the text as the exact bytes the reader gets, with a length and no terminating zero. The
// result is the reader's own: in these tests 0 means accepted and -1 refused. The name goes in
// beside the bytes; nothing is written to disk here.
int Parse(const std::string& text, IntermediateModel& model)
{
    const std::vector<uint8_t> bytes = test::Bytes(text);
    return ParseMqoModel(bytes.data(), bytes.size(), "model.mqo", model);
}

// Corners 0, 1 and 2 of a right triangle in the plane z = 0, spanning 0..1 in x and y. Faces
// written against it may use position indices 0 to 2; the damaged cases go past that on purpose.
const std::vector<std::string> kTriangle = {"0 0 0", "0 1 0", "1 0 0"};

TEST(MqoReaderTest, HeaderAndMaterials)
{
    IntermediateModel model;
    // LF-only line ends (a checkout that normalised them) read as CR LF do.
    std::string lfOnly = MqoFile(Concat(MqoObject("a", {}, kTriangle, {"3 V(0 1 2) M(0)"}),
                                        {"Material 1 {", "\t\"red\" col(1 0 0 1) dif(0.5)", "}", "Eof"}));
    // Drops each CR that stands before an LF, one per round. The search starts again from the
    // front and the loop ends when no pair is left, so the LFs stay and still separate the lines.
    for (size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
    ASSERT_EQ(Parse(lfOnly, model), 0);
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].faces.size(), 1u);
    // The diffuse colour is col times dif: red 1 * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(model.materials[0].diffuse[0], 0.5f);

    // The Material chunk after the objects is still found; col before and after dif.
    const std::string text = MqoFile(Concat(MqoObject("a", {}, kTriangle, {"3 V(0 1 2) M(0)", "3 V(0 1 2) M(1)"}),
                                            {"Material 3 {",
                                             "\t\"red\" col(1.000 0.000 0.000 0.500) dif(0.800) amb(0.25) emi(0.5) spc(0.3) power(5.00)",
                                             "\t\"late\" dif(0.800) col(1 0 0 0.5) uid(7)",
                                             "\t\"spare\" col(1 1 1 1) tex(\"missing.png\")",
                                             "}", "Eof"}));
    // The same model is parsed into a second time. The exact counts below hold only if the reader
    // drops what the first text left behind, its materials included.
    ASSERT_EQ(Parse(text, model), 0);
    // Three from the chunk, then NoMaterial added behind them at index 3, so the material numbers
    // written in the file stay valid as indices.
    ASSERT_EQ(model.materials.size(), 4u);
    const IntermediateMaterial& red = model.materials[0];
    // dif scales the three colour channels (1 * 0.8, 0, 0) but not alpha, which stays 0.5 as
    // written in col.
    EXPECT_EQ(std::vector<float>(red.diffuse, red.diffuse + 4), (std::vector<float>{0.8f, 0, 0, 0.5f}));
    // amb is spread evenly over the three channels and is not tinted by col: green is 0.25
    // although the material's green is 0.
    EXPECT_EQ(std::vector<float>(red.ambient, red.ambient + 4), (std::vector<float>{0.25f, 0.25f, 0.25f, 0}));
    // Unlike amb, emi is multiplied by col, so 0.5 lights the red channel alone.
    EXPECT_EQ(std::vector<float>(red.emissive, red.emissive + 4), (std::vector<float>{0.5f, 0, 0, 0}));
    // Green is checked because col has none: 0.3 there shows that spc is not tinted.
    EXPECT_FLOAT_EQ(red.specular[1], 0.3f);
    // The file's power is converted, not copied: 5.00 becomes 20.
    EXPECT_FLOAT_EQ(red.power, 20);
    const IntermediateMaterial& late = model.materials[1];
    // With dif read before col the factor has to be kept until the colour is known: 1 * 0.8 in
    // each channel, alpha still 0.5.
    EXPECT_EQ(std::vector<float>(late.diffuse, late.diffuse + 4), (std::vector<float>{0.8f, 0.8f, 0.8f, 0.5f}));
    EXPECT_EQ(model.materials[3].name, "NoMaterial");
    EXPECT_FALSE(model.materials[2].hasTexture);   // no face uses it: its picture is never loaded
    // The texture is still listed with its path as written, even though its material ends up with
    // hasTexture false.
    ASSERT_EQ(model.textures.size(), 1u);
    EXPECT_EQ(model.textures[0].colorPath, "missing.png");
}

TEST(MqoReaderTest, FacesObjectsAndFrames)
{
    // Without a Material chunk every face uses NoMaterial.
    IntermediateModel model;
    const std::string text = MqoFile(Concat(
        Concat(MqoObject("A", {"depth 0", "visible 15", "facet 59.5"}, {"0 0 0", "0 1 0", "1 1 0", "1 0 0"},
                         {"2 V(0 1)", "4 V(0 1 2 3) UV(0 0 0 1 1 1 1 0)", "5 V(0 1 2 3 0)"}),
               MqoObject("B", {"depth 1", "visible 0", "translation 1 2 3"}, kTriangle, {"3 V(0 1 2) COL(4278190335 4278255360 4294901760)"})),
        Concat(MqoObject("C", {"depth 0", "visible 1"}, kTriangle, {"3 V(0 1 2)"}), {"Eof"})));
    ASSERT_EQ(Parse(text, model), 0);
    ASSERT_EQ(model.frames.size(), 3u);
    EXPECT_EQ(model.frames[0].name, "A");
    EXPECT_EQ(model.frames[1].name, "B");
    // Depth gives the tree: B at depth 1 hangs under the depth 0 object before it. Parents and
    // children are frame indices, and -1 marks a frame without a parent, as for C, which returns
    // to depth 0.
    EXPECT_EQ(model.frames[1].parent, 0);
    EXPECT_EQ(model.frames[0].firstChild, 1);
    EXPECT_EQ(model.frames[2].parent, -1);
    // The flag is not simply "non-zero": of the file's values 15, 0 and 1, only 15 comes out as
    // visible.
    EXPECT_EQ(model.frames[0].visible, 1);
    EXPECT_EQ(model.frames[1].visible, 0);
    EXPECT_EQ(model.frames[2].visible, 0);
    // Degrees become radians: 59.5 * pi / 180 = 1.03847.
    EXPECT_NEAR(model.frames[0].smoothingAngle, 1.0384709f, 1e-6);
    // The translation keeps its sign in z, whereas the z of vertices is negated on reading.
    EXPECT_FLOAT_EQ(model.frames[1].translation.z, 3);
    ASSERT_EQ(model.materials.size(), 1u);
    EXPECT_EQ(model.materials[0].name, "NoMaterial");
    // A frame holds indices into model.meshes, not the meshes themselves, so the mesh is reached
    // through the frame.
    const IntermediateMesh& a = model.meshes[static_cast<size_t>(model.frames[0].meshes[0])];
    ASSERT_EQ(a.faces.size(), 1u);   // the faces of 2 and 5 corners are dropped
    EXPECT_EQ(a.faces[0].cornerCount, 4);
    EXPECT_FLOAT_EQ(a.positions[1].y, 1);
    // Corners refer to UV pairs by index. The list reads (0,0) (0,1) (1,1) (1,0), so corner 2 has
    // u = 1.
    EXPECT_FLOAT_EQ(a.uvs[static_cast<size_t>(a.faces[0].uv[2])][0], 1);
    const IntermediateMesh& b = model.meshes[static_cast<size_t>(model.frames[1].meshes[0])];
    // COL is one packed number per corner, with red in the lowest byte and green in the next. The
    // second value, 4278255360, is 0xFF00FF00, hence full green in colors[1].
    ASSERT_EQ(b.colors.size(), 3u);
    EXPECT_EQ(b.colors[0][0], 1.0f);   // 0xFF0000FF: red, opaque
    EXPECT_EQ(b.colors[0][1], 0.0f);
    EXPECT_EQ(b.colors[1][1], 1.0f);
}

TEST(MqoReaderTest, MirroredHalvesShareTheirCentreAndWindTheOtherWay)
{
    IntermediateModel model;
    const std::string text = MqoFile(Concat(MqoObject("half", {"mirror 1", "mirror_axis 1"}, {"0 0 0", "0 1 0", "1 0 2"}, {"3 V(0 1 2)"}), {"Eof"}));
    ASSERT_EQ(Parse(text, model), 0);
    const IntermediateMesh& mesh = model.meshes[0];
    // All three positions are copied, those on the mirror plane too: the copy of position i is 3 +
    // i, so the mirror image of 2 is 5.
    ASSERT_EQ(mesh.positions.size(), 6u);
    ASSERT_EQ(mesh.faces.size(), 2u);
    EXPECT_FLOAT_EQ(mesh.positions[2].z, -2);   // z negated on reading
    // Axis 1 mirrors x: position 2 at x = 1 gives position 5 at x = -1.
    EXPECT_FLOAT_EQ(mesh.positions[5].x, -1);
    const IntermediateFace& copy = mesh.faces[1];
    // Reversed: (0, 1, 2) becomes (0, 2, 1); positions at x = 0 stay shared with the first half.
    EXPECT_EQ((std::vector<int>{copy.position[0], copy.position[1], copy.position[2]}), (std::vector<int>{0, 5, 1}));
}

TEST(MqoReaderTest, InvisibleMaterialsDropTheMeshButKeepTheFrame)
{
    IntermediateModel model;
    // The fourth number of col is alpha; at 0 the material cannot be seen. The frame has to
    // outlast its mesh because other frames may name it as their parent.
    const std::string text = MqoFile(Concat({"Material 1 {", "\t\"glass\" col(1 1 1 0) dif(1)", "}"},
                                            Concat(MqoObject("hidden", {}, kTriangle, {"3 V(0 1 2) M(0)"}), {"Eof"})));
    ASSERT_EQ(Parse(text, model), 0);
    ASSERT_EQ(model.frames.size(), 1u);
    EXPECT_TRUE(model.frames[0].meshes.empty());
}

TEST(MqoReaderTest, ObjectKeywordsComeInAnyOrderAndUnknownChunksNest)
{
    // As newer writers put them: depth after other keywords, a chunk of
    // chunks before the vertices, a face of 70 corners (dropped, not fatal).
    std::vector<std::string> seventy = {"70 V("};
    // Builds "70 V(0 1 2 0 ... 0)". The indices cycle through 0..2 and are all valid, so the
    // corner count is the one reason to drop this face.
    for (int i = 0; i < 70; ++i) seventy[0] += std::to_string(i % 3) + (i < 69 ? " " : ")");
    // The inner uid chunk closes before vertexattr does. A reader that stopped skipping at the
    // first closing brace would take the second one as the end of the object and miss its vertices
    // and faces.
    const std::string text = MqoFile(Concat(
        Concat(MqoObject("parent", {"visible 15", "depth 0", "vertexattr {", "\tuid {", "\t\t1", "\t\t2", "\t}", "}"}, kTriangle,
                         {"3 V(0 1 2)"}),
               MqoObject("child", {"facet 30", "depth 1", "visible 0"}, kTriangle, {seventy[0], "3 V(2 1 0)"})),
        {"Eof"}));
    IntermediateModel model;
    ASSERT_EQ(Parse(text, model), 0);
    ASSERT_EQ(model.frames.size(), 2u);
    EXPECT_EQ(model.frames[0].name, "parent");
    EXPECT_EQ(model.frames[1].name, "child");
    EXPECT_EQ(model.frames[1].parent, 0);
    EXPECT_EQ(model.frames[1].visible, 0);
    EXPECT_NEAR(model.frames[1].smoothingAngle, 30 * std::numbers::pi / 180, 1e-6);
    ASSERT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(model.meshes[0].faces.size(), 1u);
    // The triangle after the 70-corner face is still read, so dropping a face must consume its
    // whole V list.
    EXPECT_EQ(model.meshes[1].faces.size(), 1u);

    // Cut short before any object: refused; ended with no object: an empty model.
    EXPECT_EQ(Parse(MqoFile({"Scene {", "\tpos 0 0 1500", "}"}), model), -1);
    // Eof makes the difference here. Once an object has been read it may be absent, as in several
    // texts below that end after their last object and still load.
    EXPECT_EQ(Parse(MqoFile({"Scene {", "}", "Eof"}), model), 0);
}

TEST(MqoReaderTest, DamagedFilesFailWithoutReadingOutside)
{
    // MqoFile puts the valid header before each text, so the refusal has to come from the body.
    // The counts that lie promise far more entries than the text holds: they must not be trusted
    // for reading ahead.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"negative material count", MqoFile({"Material -2 {", "}"})},
        {"no brace after the count", MqoFile({"Material 1", "\"a\" dif(1)", "}"})},
        {"material number past the table", MqoFile(Concat({"Material 1 {", "\t\"a\" dif(1)", "}"}, MqoObject("o", {}, kTriangle, {"3 V(0 1 2) M(5)"})))},
        {"position index past the vertices", MqoFile(MqoObject("o", {}, kTriangle, {"3 V(0 1 7)"}))},
        {"negative position index", MqoFile(MqoObject("o", {}, kTriangle, {"3 V(0 1 -1)"}))},
        {"a lying vertex count", MqoFile({"Object \"o\" {", "\tdepth 0", "\tvertex 99999999 {", "\t\t0 0 0", "\t}", "}"})},
        {"a lying face count", MqoFile({"Object \"o\" {", "\tdepth 0", "\tvertex 1 {", "\t\t0 0 0", "\t}", "\tface 4000000 {", "3 V(0 0 0)"})},
        {"cut in a quoted name", MqoFile({"Object \"o"})},
        {"no V", MqoFile(MqoObject("o", {}, kTriangle, {"3 X(0 1 2)"}))},
        {"unclosed face chunk", MqoFile({"Object \"o\" {", "\tdepth 0", "\tvertex 3 {", "0 0 0", "0 1 0", "1 0 0", "\t}", "\tface 1 {", "3 V(0 1 2)"})},
        {"a stray character at the top", MqoFile({"# comment"})},
    };
    // Each case gets a fresh model, so nothing left by one failure can influence the next; the
    // name tells which text was wrongly accepted.
    for (const auto& [name, text] : cases) {
        IntermediateModel model;
        EXPECT_EQ(Parse(text, model), -1) << name;
    }
    // A character that starts no token inside a skipped chunk does not stall the reader.
    IntermediateModel model;
    // The characters "=", "," and "#" are passed over inside a chunk that is skipped, while a "#"
    // at the top level is refused, as in the last case above.
    EXPECT_EQ(Parse(MqoFile(Concat({"Scene {", "\tpos = 0,0,1500 # camera", "}"}, MqoObject("o", {}, kTriangle, {"3 V(0 1 2)"}))), model), 0);
}

// ---- Conversion -----------------------------------------------------------------

class ConversionTest : public ::testing::Test {
protected:
    // Frees the data behind the pointers Convert hands out. They are valid until the test ends,
    // and several can be held at once.
    void TearDown() override { ReleaseAllModelBaseData(); }
    // Runs both stages, text to IntermediateModel and that to ModelBaseData. A failure in either
    // gives nullptr, so callers assert on the pointer before using it. The caller does not own the
    // result.
    ModelBaseData* Convert(const std::string& text)
    {
        IntermediateModel model;
        if (Parse(text, model) != 0) return nullptr;
        const int handle = ConvertToModelBaseData(model, "/tmp");
        return handle < 0 ? nullptr : GetModelBaseData(handle);
    }
};

TEST_F(ConversionTest, QuadsSplitOnTheSecondDiagonalAndEqualCornersMerge)
{
    ModelBaseData* base = Convert(MqoFile(MqoObject("q", {}, {"0 0 0", "0 1 0", "1 1 0", "1 0 0"}, {"4 V(0 1 2 3) UV(0 0 0 1 1 1 1 0)"})));
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->meshes.size(), 1u);
    const ModelMesh& mesh = base->meshes[0];
    ASSERT_EQ(mesh.triangles.size(), 6u);
    std::vector<int> positions;
    // Triangles index vertex records, not positions. Going through the record gives the file's own
    // position numbers, which do not depend on how records are numbered.
    for (const uint32_t v : mesh.triangles) positions.push_back(mesh.vertices[v].position);
    // The quad 0 1 2 3 is cut along the diagonal from 1 to 3: (0, 1, 3) and (3, 1, 2).
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 3, 3, 1, 2}));
    EXPECT_EQ(mesh.vertices.size(), 4u);   // the shared diagonal corners are one record each
    ASSERT_EQ(mesh.lists.size(), 1u);
    EXPECT_EQ(mesh.lists[0].indices.size(), 6u);

    // The same corner with another UV is a second record.
    ModelBaseData* split = Convert(MqoFile(MqoObject("q", {}, {"0 0 0", "0 1 0", "1 1 0", "1 0 0"},
                                                     {"3 V(0 1 3) UV(0 0 0 1 1 0)", "3 V(3 1 2) UV(0.5 0 0 1 1 1)"})));
    ASSERT_NE(split, nullptr);
    // Corner 3 has UV (1, 0) in the first face and (0.5, 0) in the second, so it needs two
    // records. Corner 1 has (0, 1) in both and stays one: 0, 1, 2 and twice 3 make five.
    EXPECT_EQ(split->meshes[0].vertices.size(), 5u);
}

TEST_F(ConversionTest, CubeNormalsAreHardBelowTheCreaseAngleAndSharedAbove)
{
    struct Case {
        const char* facet;   // degrees, or empty for the default angle
        size_t normalsPerPosition;
    };
    // Neighbouring faces of a cube stand 90 degrees apart and three of them meet at each corner.
    // Below that angle a corner keeps three normals, just above it they merge into one. The empty
    // case shows that the default lies on the hard side.
    const Case cases[] = {{"facet 59.5", 3}, {"", 3}, {"facet 90.000001", 1}, {"facet 120", 1}};
    for (const Case& c : cases) {
        std::vector<std::string> keywords;
        // An empty string adds no facet line at all, which is what brings in the default angle.
        if (*c.facet) keywords.push_back(c.facet);
        ModelBaseData* base = Convert(MqoFile(test::CubeObject("cube", keywords, "")));
        ASSERT_NE(base, nullptr) << c.facet;
        const ModelFrame& frame = base->frames[0];
        const ModelMesh& mesh = base->meshes[0];
        // One set per position. Normals count as the same only when their three floats are equal,
        // so corners meant to share a normal must get identical values.
        std::vector<std::set<std::tuple<float, float, float>>> normals(frame.positions.size());
        for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
            // Every face's normal points away from the centre: the cube's faces are front faces outside.
            Vector3 centre{0, 0, 0};
            // The sum of the three corners is not divided by three: the cube lies around the
            // origin, so the sum already points outward and only the sign of the dot product
            // matters.
            for (int k = 0; k < 3; ++k) Vector3Add(&centre, &centre, &frame.positions[static_cast<size_t>(mesh.vertices[mesh.triangles[t + k]].position)]);
            const Vector3& n = frame.normals[static_cast<size_t>(mesh.vertices[mesh.triangles[t]].normal)];
            EXPECT_GT(Vector3Dot(&n, &centre), 0) << c.facet;
        }
        for (const uint32_t v : mesh.triangles) {
            const ModelVertex& vertex = mesh.vertices[v];
            const Vector3& n = frame.normals[static_cast<size_t>(vertex.normal)];
            normals[static_cast<size_t>(vertex.position)].insert({n.x, n.y, n.z});
        }
        for (const auto& set : normals) EXPECT_EQ(set.size(), c.normalsPerPosition) << c.facet;
    }
}

// The distinct normals the corners at each position of the first mesh have.
std::vector<size_t> NormalsPerPosition(const ModelBaseData& base)
{
    // Positions and normals are stored in the frame, while the vertex records that index them are
    // in the mesh. Pairing frame 0 with mesh 0 suits models of a single object.
    const ModelFrame& frame = base.frames[0];
    std::vector<std::set<std::tuple<float, float, float>>> normals(frame.positions.size());
    for (const uint32_t v : base.meshes[0].triangles) {
        const ModelVertex& vertex = base.meshes[0].vertices[v];
        const Vector3& n = frame.normals[static_cast<size_t>(vertex.normal)];
        normals[static_cast<size_t>(vertex.position)].insert({n.x, n.y, n.z});
    }
    std::vector<size_t> counts;
    // A position that no triangle uses has an empty set and counts 0.
    for (const auto& set : normals) counts.push_back(set.size());
    return counts;
}

TEST_F(ConversionTest, TrianglesAroundOneEdgeGroupByRunsWithinTheCreaseAngle)
{
    struct Case {
        std::vector<int> degrees;   // where each triangle's far corner lies around the edge
        const char* facet;
        size_t groupsAtTheEdge;
    };
    // What counts is the gap between neighbours around the edge, not the spread of a group: at
    // 59.5 steps of 30 chain the full circle into one group, at 20 each triangle stands alone.
    // With {0, 320, 30}, sorting gives gaps of 30, 290 and 40; the 40 from 320 back to 0 joins
    // them all. With 300 that gap is 60, just over 59.5, and 300 stays apart.
    const Case cases[] = {
        {{0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330}, "facet 59.5", 1},   // a closed fan
        {{0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330}, "facet 20", 12},
        {{0, 30, 60, 150, 180, 210}, "facet 59.5", 2},    // two runs, 90 and 150 degrees apart
        {{0, 320, 30}, "facet 59.5", 1},                   // joined across the wrap
        {{0, 300, 30}, "facet 59.5", 2},                   // 60 degrees apart across it
    };
    for (const Case& c : cases) {
        // Positions 0 and 1 are the ends of the common edge, along z. Each triangle adds its own
        // far corner, numbered from 2.
        std::vector<std::string> vertices = {"0 0 0", "0 0 1"}, faces;
        for (const int d : c.degrees) {
            const double a = d * std::numbers::pi / 180;
            // The far corner lies on the unit circle around the edge, halfway along it, so the
            // angle between two triangles is the difference of their degrees.
            vertices.push_back(std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0.5");
            faces.push_back("3 V(0 1 " + std::to_string(vertices.size() - 1) + ")");
        }
        ModelBaseData* base = Convert(MqoFile(MqoObject("fan", {c.facet}, vertices, faces)));
        ASSERT_NE(base, nullptr);
        const std::vector<size_t> counts = NormalsPerPosition(*base);
        // Both ends of the edge must agree, since the same triangles meet at each.
        EXPECT_EQ(counts[0], c.groupsAtTheEdge) << c.facet << " " << c.degrees.size();
        EXPECT_EQ(counts[1], c.groupsAtTheEdge) << c.facet << " " << c.degrees.size();
    }

    // Thousands of copies of one quad stacked on each other share one normal a corner.
    std::vector<std::string> faces(3000, "4 V(0 1 2 3)");
    // At each position 3000 quads meet, about 4.5 million pairs, so grouping that compared every
    // pair would show here as a very slow test.
    ModelBaseData* stacked = Convert(MqoFile(MqoObject("stack", {}, {"0 0 0", "0 1 0", "1 1 0", "1 0 0"}, faces)));
    ASSERT_NE(stacked, nullptr);
    EXPECT_EQ(NormalsPerPosition(*stacked), (std::vector<size_t>{1, 1, 1, 1}));
}

TEST_F(ConversionTest, LongMeshesAreCutIntoListsOf16BitIndices)
{
    std::vector<std::string> vertices, faces;
    // The first two coordinates are the remainder and quotient of i by 173, so no two vertices
    // coincide.
    for (int i = 0; i < 30002; ++i) vertices.push_back(std::to_string(i % 173) + " " + std::to_string(i / 173) + " " + std::to_string(i % 7));
    // A strip in which each triangle shares two positions with the next. The last one, 29999, uses
    // position 30001, the last of the 30002.
    for (int i = 0; i < 30000; ++i) faces.push_back("3 V(" + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + ")");
    ModelBaseData* base = Convert(MqoFile(MqoObject("long", {}, vertices, faces)));
    ASSERT_NE(base, nullptr);
    const ModelMesh& mesh = base->meshes[0];
    ASSERT_EQ(mesh.lists.size(), 2u);
    // 30000 triangles have 90000 corners. 65535 is 3 * 21845, so the cut falls between two
    // triangles and none is split; the other 8155 triangles fill the second list.
    EXPECT_EQ(mesh.lists[0].indices.size(), 65535u);
    EXPECT_EQ(mesh.lists[1].indices.size(), 90000u - 65535u);
    for (const TriangleList& list : mesh.lists) {
        // A list numbers its vertices for itself through vertexMap. At most 65536 entries keep the
        // highest index at 65535, the largest a uint16_t holds.
        EXPECT_LE(list.vertexMap.size(), 65536u);
        for (const uint16_t i : list.indices) ASSERT_LT(i, list.vertexMap.size());
    }
}

TEST_F(ConversionTest, FramesGetTheirLocalTransformKindAndBounds)
{
    ModelBaseData* base = Convert(MqoFile(Concat(MqoObject("still", {}, kTriangle, {"3 V(0 1 2)"}),
                                                 Concat(MqoObject("moved", {"translation 5 0 0"}, kTriangle, {"3 V(0 1 2)"}),
                                                        MqoObject("turned", {"rotation 0 0.5 0"}, kTriangle, {"3 V(0 1 2)"})))));
    ASSERT_NE(base, nullptr);
    // The kind tells how much the local transform does: 0 for none, 1 for a translation alone, 2
    // once there is a rotation.
    EXPECT_EQ(base->frames[0].localKind, 0);
    EXPECT_EQ(base->frames[1].localKind, 1);
    EXPECT_EQ(base->frames[2].localKind, 2);
    // The translation stands in the fourth row of the matrix, as row vectors need it.
    EXPECT_FLOAT_EQ(base->frames[1].local.m[3][0], 5);
    // The bounds come from the triangle's own positions, which run from 0 to 1 in x and y.
    EXPECT_FLOAT_EQ(base->frames[0].boundsMax.x, 1);
    EXPECT_FLOAT_EQ(base->frames[0].boundsMin.y, 0);
}

}  // namespace
