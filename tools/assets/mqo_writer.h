// mqo_writer.h - building models in model space (x right, y up, z away from
// the player) and writing them as Metasequoia text files (CR LF, z stored
// negated). Faces are oriented by the outward direction they are given, so a
// face is always a front face seen from that side.
#pragma once

#include <deque>
#include <string>
#include <vector>

struct P3 {
    double x, y, z;
};
inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

struct MqoMaterial {
    std::string name;
    double r = 1, g = 1, b = 1, a = 1;
    double dif = 0.8, amb = 0.6, emi = 0, spc = 0, power = 5;
    std::string texture;   // file name beside the model, or empty
};

struct UV {
    double u, v;
};

struct MqoFace {
    std::vector<int> corners;   // 3 or 4
    int material;
    std::vector<UV> uvs;        // empty or one per corner
};

// Texture coordinates of a box's faces: none, the picture repeated every
// `size` units in the face's plane, or fitted: v from 0 at a face's top edge
// (a level face: across its shorter side) to 1 at the other, u along the face
// every `size` units (a metal's reflection, a wall's light from above).
struct BoxUv {
    enum Mode { kNone, kTiled, kFitted } mode = kNone;
    double size = 1;
};

class MqoObject {
public:
    explicit MqoObject(std::string name, int depth = 0) : name_(std::move(name)), depth_(depth) {}
    int Vertex(P3 p);
    // A face whose front looks along `outward` (corners in any winding).
    void Face(std::vector<P3> corners, int material, P3 outward, std::vector<UV> uvs = {});
    void Quad(P3 a, P3 b, P3 c, P3 d, int material, P3 outward, std::vector<UV> uvs = {}) { Face({a, b, c, d}, material, outward, uvs); }
    // An axis-parallel box; `sides` picks faces: 1 -x, 2 +x, 4 -y, 8 +y, 16 -z, 32 +z.
    // Texture coordinates by `uv` (see BoxUv).
    void Box(P3 low, P3 high, int material, int sides = 63, BoxUv uv = {});
    // A cylinder along y: centre (x, z), from y0 to y1; caps bit 1 bottom, 2 top.
    void Cylinder(double x, double z, double y0, double y1, double radius, int segments, int material, int caps = 3,
                  int capMaterial = -1);
    // A ring (annulus) in the plane y, facing up (or down).
    void Ring(double x, double z, double y, double inner, double outer, int segments, int material, bool up = true);
    void Sphere(P3 centre, double radius, int rings, int segments, int material);
    // A cylinder along x (reels): centre (y, z), from x0 to x1.
    void Drum(double x0, double x1, double y, double z, double radius, int segments, int sideMaterial, int capMaterial);
    void Visible(bool visible) { visible_ = visible; }
    void Facet(double degrees) { facet_ = degrees; }
    void Translation(P3 t) { translation_ = t; }
    void Mirror(int axis) { mirrorAxis_ = axis; }

    std::string Text() const;
    bool Empty() const { return faces_.empty(); }

private:
    std::string name_;
    int depth_;
    bool visible_ = true;
    double facet_ = 59.5;
    P3 translation_{0, 0, 0};
    int mirrorAxis_ = 0;
    std::vector<P3> vertices_;
    std::vector<MqoFace> faces_;
};

class MqoModel {
public:
    int Material(const MqoMaterial& material);
    MqoObject& Object(const std::string& name, int depth = 0);
    std::string Text() const;
    bool Write(const std::string& path) const;

private:
    std::vector<MqoMaterial> materials_;
    std::deque<MqoObject> objects_;   // a deque: each Object() stays where it is as more are added
};
