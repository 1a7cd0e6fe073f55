// mqo_writer.cpp - model building and the Metasequoia text output.
#include "tools/assets/mqo_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Gives four decimals with no minus sign on zero: a value nearer to 0 than 0.00005, such as
// -0.00003 or the -0.0 that negating a zero z gives, would print as "-0.0000" and is replaced by
// 0.0 first.
std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::fabs(v) < 0.00005 ? 0.0 : v);
    return text;
}

}  // namespace

// Returns the index of the first stored vertex within 1e-6 of p on each axis, or appends p.
// Indices stay valid because vertices are only ever appended. The linear search makes the cost of
// an object grow with the square of its vertex count.
int MqoObject::Vertex(P3 p)
{
    for (size_t i = 0; i < vertices_.size(); ++i) {
        const P3& v = vertices_[i];
        if (std::fabs(v.x - p.x) < 1e-6 && std::fabs(v.y - p.y) < 1e-6 && std::fabs(v.z - p.z) < 1e-6) return static_cast<int>(i);
    }
    vertices_.push_back(p);
    return static_cast<int>(vertices_.size() - 1);
}

// Needs at least three corners, since corners 1 and k - 1 are read unchecked, and uvs that are
// empty or one per corner.
void MqoObject::Face(std::vector<P3> corners, int material, P3 outward, std::vector<UV> uvs)
{
    const size_t k = corners.size();
    // The reader's first triangle is (0, 1, k - 1); its normal must look outward.
    const P3 n = Cross(corners[1] - corners[0], corners[k - 1] - corners[0]);
    // Corners (0,0,0), (1,0,0), (0,1,0) give the normal (0,0,1); with outward (0,0,-1) the dot
    // product is -1, and the reversed order yields (0,0,-1). A product of zero keeps the order as
    // given.
    if (Dot(n, outward) < 0) {
        std::vector<P3> reversed(corners.rbegin(), corners.rend());
        corners = reversed;
        // The coordinates turn round with the corners, so each pair stays with its own corner.
        if (!uvs.empty()) uvs = std::vector<UV>(uvs.rbegin(), uvs.rend());
    }
    MqoFace face;
    face.material = material;
    face.uvs = uvs;
    for (const P3& c : corners) face.corners.push_back(Vertex(c));
    faces_.push_back(face);
}

// Corner order doesn't matter here, as Face turns each side by its outward direction. Those
// directions are fixed per side, so low must not exceed high on any axis. A full box ends up with
// 8 shared vertices and 6 faces.
void MqoObject::Box(P3 low, P3 high, int material, int sides, BoxUv uv)
{
    const double x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
    // One face: corners, and for its texture the axis along it (u) and the
    // axis across it (v), each as a coordinate picker with its range.
    auto face = [&](std::vector<P3> corners, P3 outward, int uAxis, int vAxis) {
        auto pick = [](const P3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
        std::vector<UV> uvs;
        if (uv.mode != BoxUv::kNone) {
            const double vLow = pick(low, vAxis), vHigh = pick(high, vAxis);
            for (const P3& c : corners) {
                // Measured from the model's origin, not the box's edge, so a picture runs on
                // unbroken across neighbouring boxes of the same size value. With size 2, a corner
                // at x = 3 gets u = 1.5.
                const double u = pick(c, uAxis) / uv.size;
                // Tiled v is negated so that it falls as the coordinate rises. Fitted, a side from
                // y 1 to 3 gets (3 - 1) / 2 = 1 at the bottom and 0 at the top; the 1e-9 floor
                // avoids dividing by zero on a flat box.
                const double v = uv.mode == BoxUv::kTiled ? -pick(c, vAxis) / uv.size
                                                          : (vHigh - pick(c, vAxis)) / std::max(vHigh - vLow, 1e-9);
                uvs.push_back(UV{u, v});
            }
        }
        Face(corners, material, outward, uvs);
    };
    // Level faces: v across the shorter side (x or z), u along the longer.
    const bool wide = (x1 - x0) >= (z1 - z0);
    if (sides & 1) face({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, {-1, 0, 0}, 2, 1);
    if (sides & 2) face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1, 0, 0}, 2, 1);
    // A box 4 along x and 2 along z is wide, so u follows x and v follows z; equal lengths count
    // as wide too.
    if (sides & 4) face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0}, wide ? 0 : 2, wide ? 2 : 0);
    if (sides & 8) face({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {0, 1, 0}, wide ? 0 : 2, wide ? 2 : 0);
    if (sides & 16) face({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {0, 0, -1}, 0, 1);
    if (sides & 32) face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, 1}, 0, 1);
}

// Eight segments with both caps make 8 quads, 16 triangles fanned from the cap centres and 18
// vertices.
void MqoObject::Cylinder(double x, double z, double y0, double y1, double radius, int segments, int material, int caps, int capMaterial)
{
    if (capMaterial < 0) capMaterial = material;
    for (int i = 0; i < segments; ++i) {
        // The last a1 is a full turn, whose sine and cosine differ from those of angle 0 only by
        // rounding; Vertex merges the two, which closes the seam. The middle angle am gives the
        // quad's outward direction.
        const double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments, am = (a0 + a1) / 2;
        const P3 p0{x + radius * std::cos(a0), 0, z + radius * std::sin(a0)}, p1{x + radius * std::cos(a1), 0, z + radius * std::sin(a1)};
        Quad({p0.x, y0, p0.z}, {p1.x, y0, p1.z}, {p1.x, y1, p1.z}, {p0.x, y1, p0.z}, material, {std::cos(am), 0, std::sin(am)});
        if (caps & 1) Face({{x, y0, z}, {p0.x, y0, p0.z}, {p1.x, y0, p1.z}}, capMaterial, {0, -1, 0});
        if (caps & 2) Face({{x, y1, z}, {p0.x, y1, p0.z}, {p1.x, y1, p1.z}}, capMaterial, {0, 1, 0});
    }
}

// inner must be above 0: at 0 a quad's first and last corners coincide, and Face would get a zero
// normal to orient it by.
void MqoObject::Ring(double x, double z, double y, double inner, double outer, int segments, int material, bool up)
{
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
        Quad({x + inner * std::cos(a0), y, z + inner * std::sin(a0)}, {x + outer * std::cos(a0), y, z + outer * std::sin(a0)},
             {x + outer * std::cos(a1), y, z + outer * std::sin(a1)}, {x + inner * std::cos(a1), y, z + inner * std::sin(a1)}, material,
             {0, up ? 1.0 : -1.0, 0});
    }
}

void MqoObject::Sphere(P3 c, double radius, int rings, int segments, int material)
{
    auto at = [&](int ring, int segment) {
        // a runs from 0 at the top pole to pi at the bottom one, b once around the y axis.
        const double a = M_PI * ring / rings, b = 2 * M_PI * segment / segments;
        return P3{c.x + radius * std::sin(a) * std::cos(b), c.y + radius * std::cos(a), c.z + radius * std::sin(a) * std::sin(b)};
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const P3 a = at(r, s), b = at(r, s + 1), d = at(r + 1, s), e = at(r + 1, s + 1);
            // The mean of the four corners, seen from the centre, points outward even at a pole,
            // where two of them coincide.
            const P3 outward = (a + b + d + e) * 0.25 - c;
            // In the first ring a and b are both the top pole, in the last d and e are both the
            // bottom one, so triangles replace quads. This takes at least two rings; 8 rings of 12
            // segments give 24 triangles and 72 quads.
            if (r == 0) Face({a, d, e}, material, outward);
            else if (r == rings - 1) Face({a, b, d}, material, outward);
            else Quad(a, b, e, d, material, outward);
        }
    }
}

void MqoObject::Drum(double x0, double x1, double y, double z, double radius, int segments, int sideMaterial, int capMaterial)
{
    // Side quads with the texture running once around: angle 0 (v = 1, the
    // picture's bottom edge, which meets its top) faces -z.
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments, am = (a0 + a1) / 2;
        auto at = [&](double x, double a) { return P3{x, y + radius * std::sin(a), z - radius * std::cos(a)}; };
        // With four segments v goes 1 to 0.75 on the first quad and 0.25 to 0 on the last.
        // Coordinates belong to faces, not vertices, so the seam can carry both 1 and 0.
        const double v0 = 1 - static_cast<double>(i) / segments, v1 = 1 - static_cast<double>(i + 1) / segments;   // up the drum is up the picture
        Quad(at(x0, a0), at(x1, a0), at(x1, a1), at(x0, a1), sideMaterial, {0, std::sin(am), -std::cos(am)},
             {{0, v0}, {1, v0}, {1, v1}, {0, v1}});
        Face({{x0, y, z}, at(x0, a0), at(x0, a1)}, capMaterial, {-1, 0, 0});
        Face({{x1, y, z}, at(x1, a0), at(x1, a1)}, capMaterial, {1, 0, 0});
    }
}

std::string MqoObject::Text() const
{
    std::string t = "Object \"" + name_ + "\" {\r\n";
    t += "\tdepth " + std::to_string(depth_) + "\r\n";
    t += "\tvisible " + std::string(visible_ ? "15" : "0") + "\r\n";
    t += "\tshading 1\r\n\tfacet " + Number(facet_) + "\r\n";
    if (translation_.x != 0 || translation_.y != 0 || translation_.z != 0) {
        // Stored as the frame's translation in model space (the reader negates vertex z only).
        t += "\ttranslation " + Number(translation_.x) + " " + Number(translation_.y) + " " + Number(translation_.z) + "\r\n";
    }
    if (mirrorAxis_) t += "\tmirror 1\r\n\tmirror_axis " + std::to_string(mirrorAxis_) + "\r\n";
    t += "\tvertex " + std::to_string(vertices_.size()) + " {\r\n";
    // The one place where z changes sign: everything before it works in model space, and z = 2.5
    // is written as -2.5000.
    for (const P3& v : vertices_) t += "\t\t" + Number(v.x) + " " + Number(v.y) + " " + Number(-v.z) + "\r\n";
    t += "\t}\r\n\tface " + std::to_string(faces_.size()) + " {\r\n";
    for (const MqoFace& f : faces_) {
        t += "\t\t" + std::to_string(f.corners.size()) + " V(";
        // Indices count from 0 in the order of the vertex block above.
        for (size_t i = 0; i < f.corners.size(); ++i) t += (i ? " " : "") + std::to_string(f.corners[i]);
        t += ") M(" + std::to_string(f.material) + ")";
        if (!f.uvs.empty()) {
            t += " UV(";
            for (size_t i = 0; i < f.uvs.size(); ++i) t += (i ? " " : "") + Number(f.uvs[i].u) + " " + Number(f.uvs[i].v);
            t += ")";
        }
        t += "\r\n";
    }
    return t + "\t}\r\n}\r\n";
}

// The returned index is what faces pass as their material. Nothing is merged, so adding the same
// material twice gives two entries.
int MqoModel::Material(const MqoMaterial& material)
{
    materials_.push_back(material);
    return static_cast<int>(materials_.size() - 1);
}

// The reference stays usable while further objects are added, and objects are written in the order
// they were created.
MqoObject& MqoModel::Object(const std::string& name, int depth)
{
    objects_.emplace_back(name, depth);
    return objects_.back();
}

std::string MqoModel::Text() const
{
    std::string t = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nScene {\r\n\tpos 0.0000 0.0000 1500.0000\r\n}\r\n";
    t += "Material " + std::to_string(materials_.size()) + " {\r\n";
    for (const MqoMaterial& m : materials_) {
        t += "\t\"" + m.name + "\" shader(3) col(" + Number(m.r) + " " + Number(m.g) + " " + Number(m.b) + " " + Number(m.a) + ") dif(" +
             Number(m.dif) + ") amb(" + Number(m.amb) + ") emi(" + Number(m.emi) + ") spc(" + Number(m.spc) + ") power(" + Number(m.power) + ")";
        if (!m.texture.empty()) t += " tex(\"" + m.texture + "\")";
        t += "\r\n";
    }
    t += "}\r\n";
    for (const MqoObject& o : objects_) t += o.Text();
    return t + "Eof\r\n";
}

bool MqoModel::Write(const std::string& path) const
{
    // Binary mode keeps the CR LF pairs as they are; text mode on Windows would turn each into CR
    // CR LF.
    std::ofstream out(path, std::ios::binary);
    const std::string text = Text();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // If the file couldn't be opened, the stream is already in a failed state, the write does
    // nothing and this returns false.
    return static_cast<bool>(out);
}
