// Small Metasequoia text models made in the tests (CR LF line ends).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// Joins the lines with CR LF after the two header lines.
inline std::string MqoFile(const std::vector<std::string>& lines)
{
    std::string text = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An Object chunk with the given extra keyword lines, vertices and faces.
inline std::vector<std::string> MqoObject(const std::string& name, const std::vector<std::string>& keywords,
                                          const std::vector<std::string>& vertices, const std::vector<std::string>& faces)
{
    std::vector<std::string> lines = {"Object \"" + name + "\" {"};
    for (const std::string& k : keywords) lines.push_back("\t" + k);
    lines.push_back("\tvertex " + std::to_string(vertices.size()) + " {");
    for (const std::string& v : vertices) lines.push_back("\t\t" + v);
    lines.push_back("\t}");
    lines.push_back("\tface " + std::to_string(faces.size()) + " {");
    for (const std::string& f : faces) lines.push_back("\t\t" + f);
    lines.push_back("\t}");
    lines.push_back("}");
    return lines;
}

inline std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A cube of edge 2 around the origin, six quads wound so that their front
// faces point outward (file coordinates: the reader negates z).
inline std::vector<std::string> CubeObject(const std::string& name, const std::vector<std::string>& keywords, const std::string& material)
{
    const std::vector<std::string> vertices = {"-1 -1 -1", "1 -1 -1", "1 1 -1", "-1 1 -1", "-1 -1 1", "1 -1 1", "1 1 1", "-1 1 1"};
    const std::string m = material.empty() ? "" : " M(" + material + ")";
    const std::vector<std::string> faces = {
        "4 V(0 1 2 3)" + m, "4 V(7 6 5 4)" + m, "4 V(4 5 1 0)" + m, "4 V(2 6 7 3)" + m, "4 V(3 7 4 0)" + m, "4 V(5 6 2 1)" + m,
    };
    return MqoObject(name, keywords, vertices, faces);
}

}  // namespace test
