// mqo_reader.cpp - the Metasequoia text model reader.
#include "engine/model/mqo_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "engine/core/log.h"
#include "engine/file/stream.h"
#include "engine/model/model_base.h"

namespace {

// End and Error tokens carry no text. Error leaves the cursor where the token began, so reading on
// without StepOver returns the same Error again.
enum class TokenKind { End, Error, Quoted, ParenOpen, ParenClose, BraceOpen, BraceClose, Number, Word };

// The text is a view into the file's bytes, not a copy, and it is not null-terminated. Anything
// kept in the model or passed as a C string has to be copied into a std::string first.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    bool Is(TokenKind k) const { return kind == k; }
    bool IsWord(const char* word) const { return kind == TokenKind::Word && text == word; }
    // A Quoted token keeps both quote marks in its text, so one byte is cut from each end. Text
    // shorter than two bytes gives an empty string.
    std::string Unquoted() const { return text.size() >= 2 ? std::string(text.substr(1, text.size() - 2)) : std::string(); }
};

// The lead byte ranges of two-byte Shift-JIS characters. Next uses them to step over both bytes of
// such a character inside quotes.
bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits the bytes into tokens on demand, with no lookahead buffer. Between calls at_ never
// exceeds size_, which Remaining needs because its subtraction is unsigned.
class Tokenizer {
public:
    Tokenizer(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void Seek(size_t at) { at_ = std::min(at, size_); }
    size_t Remaining() const { return size_ - at_; }

    Token Next()
    {
        while (at_ < size_ && (data_[at_] == '\t' || data_[at_] == '\n' || data_[at_] == '\r' || data_[at_] == ' ')) ++at_;
        Token t;
        if (at_ >= size_) return t;
        const size_t start = at_;
        const uint8_t c = data_[at_];
        if (c == '"') {
            ++at_;
            for (;;) {
                if (at_ >= size_) {
                    // An unclosed quote puts the cursor back on the opening mark. A caller that
                    // then steps over one character reads the quoted contents as ordinary tokens.
                    at_ = start;
                    t.kind = TokenKind::Error;
                    return t;
                }
                if (IsLead(data_[at_])) {
                    // This may carry at_ one past size_ when the data ends on a lead byte. The
                    // test at the top of the loop catches that before the next read.
                    at_ += 2;
                    continue;
                }
                if (data_[at_++] == '"') break;
            }
            t.kind = TokenKind::Quoted;
        } else if (c == '(' || c == ')' || c == '{' || c == '}') {
            ++at_;
            t.kind = c == '(' ? TokenKind::ParenOpen : c == ')' ? TokenKind::ParenClose : c == '{' ? TokenKind::BraceOpen : TokenKind::BraceClose;
        } else if (c == '-' || c == '.' || IsDigit(c)) {
            while (at_ < size_ && (data_[at_] == '-' || data_[at_] == '.' || IsDigit(data_[at_]))) ++at_;
            // The run is taken loosely and judged later by IntegerOf or FloatOf. There is no
            // exponent or plus sign: "1e5" splits into the number "1" and the word "e5".
            t.kind = TokenKind::Number;
        } else if (IsLetter(c)) {
            while (at_ < size_ && (IsLetter(data_[at_]) || IsDigit(data_[at_]) || data_[at_] == '_')) ++at_;
            t.kind = TokenKind::Word;
        } else {
            t.kind = TokenKind::Error;   // the cursor stays on the character
            return t;
        }
        t.text = std::string_view(reinterpret_cast<const char*>(data_) + start, std::min(at_, size_) - start);
        at_ = std::min(at_, size_);
        return t;
    }

    // Steps over one character that starts no token (inside skipped chunks).
    void StepOver()
    {
        // The way past an Error token. The skipping loops depend on it to make progress over
        // characters that start no token.
        if (at_ < size_) ++at_;
    }

    // Spaces and tabs only; true when the line ends (CR LF or LF alone).
    bool LineEnds()
    {
        while (at_ < size_ && (data_[at_] == ' ' || data_[at_] == '\t')) ++at_;
        // The line break itself is not consumed; the following Next skips it as white space. At
        // the end of the data the result is false, so a caller looping on this must also watch for
        // End.
        return at_ < size_ && (data_[at_] == '\r' || data_[at_] == '\n');
    }

    // The next character after spaces and tabs, or 0 at the end.
    uint8_t PeekAfterBlanks()
    {
        while (at_ < size_ && (data_[at_] == ' ' || data_[at_] == '\t')) ++at_;
        // Does not cross a line break, so the caller sees '\r' or '\n' there instead of the first
        // character of the next line.
        return at_ < size_ ? data_[at_] : 0;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// An integer from a number token: characters up to the first digit or '-'
// are skipped; a token without digits reads as -1.
int64_t IntegerOf(const Token& t)
{
    // The result -1 is ambiguous: it stands for "no number" and is also what the text "-1" gives.
    // Callers that need a count or an index reject it either way.
    if (t.Is(TokenKind::End) || t.Is(TokenKind::Error)) return -1;
    size_t i = 0;
    while (i < t.text.size() && !IsDigit(static_cast<uint8_t>(t.text[i])) && t.text[i] != '-') ++i;
    bool negative = false;
    if (i < t.text.size() && t.text[i] == '-') negative = true, ++i;
    if (i >= t.text.size() || !IsDigit(static_cast<uint8_t>(t.text[i]))) return -1;
    int64_t v = 0;
    while (i < t.text.size() && IsDigit(static_cast<uint8_t>(t.text[i]))) {
        // Digits stop being added once the value reaches 2^40, which rules out overflow of the
        // 64-bit value. Twenty nines end up as thirteen nines, still far above any 32-bit limit,
        // so later range checks refuse it.
        if (v < (int64_t{1} << 40)) v = v * 10 + (t.text[i] - '0');
        ++i;
    }
    return negative ? -v : v;
}

// A float by the engine's own decimal reading: sign, digits, one decimal point.
float FloatOf(const Token& t)
{
    // Missing input gives -1, while a token of the wrong kind gives 0. Callers that must tell a
    // real number from either check the token's kind themselves, as ReadVertices does.
    if (t.Is(TokenKind::End) || t.Is(TokenKind::Error)) return -1.0f;
    if (!t.Is(TokenKind::Number)) return 0.0f;
    const std::string_view s = t.text;
    size_t i = 0;
    double sign = 1;
    if (i < s.size() && s[i] == '-') sign = -1, ++i;
    double value = 0, scale = 1;
    bool point = false, digits = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(static_cast<uint8_t>(s[i]))) {
            digits = true;
            // Each digit after the point is worth a tenth of the one before. For "1.25" the value
            // goes 1, then 1 + 2 x 0.1, then 1.2 + 5 x 0.01. A second point or a later '-' makes
            // the whole token 0.
            if (point) scale /= 10, value += (s[i] - '0') * scale;
            else value = value * 10 + (s[i] - '0');
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            return 0.0f;   // malformed
        }
    }
    return digits ? static_cast<float>(sign * value) : 0.0f;
}

// Reads the chunks twice. The first pass collects the materials and the second the objects, since
// faces check material numbers and copy material colours, and an Object chunk may stand before the
// Material chunk. The model is filled in place, so after a failure it may hold a partial result.
class MqoParser {
public:
    // `body`: where the chunks start, after the two header lines.
    MqoParser(const uint8_t* data, size_t size, size_t body, IntermediateModel& model)
        : in_(data, size), body_(body), model_(model) {}

    int Parse()
    {
        in_.Seek(body_);
        if (!FirstPass()) return -1;
        // This extra material must be last and must exist before the second pass: ReadFaces takes
        // the last entry for faces that name no material. With no Material chunk in the file it is
        // entry 0.
        model_.materials.push_back(IntermediateMaterial{});
        model_.materials.back().name = "NoMaterial";
        in_.Seek(body_);
        if (!SecondPass()) return -1;
        // Has to wait for the second pass, because ReadFaces sets the used flag as it keeps faces.
        for (IntermediateMaterial& m : model_.materials) {
            if (!m.used) m.hasTexture = false;   // its image is never loaded
        }
        // Comes last because parents, mesh frames and latestAtDepth_ all hold file-order frame
        // numbers while objects are being read.
        OrderFramesDepthFirst();
        return 0;
    }

private:
    bool Fail(const char* message)
    {
        // The result is always false, so callers can log and leave in one return statement. A call
        // with one argument picks this overload over the template, so its text goes to WriteLog
        // and not through formatting.
        WriteLog(message);
        return false;
    }
    template <typename... Args>
    bool Fail(const char* format, Args... args)
    {
        WriteLogFormat(format, args...);
        return false;
    }

    // Skips to the '}' that closes a '{' just read, over nested braces; false
    // at the end of the data.
    bool SkipBlock()
    {
        // Starts at depth 1 because the caller has consumed the opening brace. Braces inside
        // quoted strings do not count, since the tokenizer returns the whole string as one token.
        for (int depth = 1; depth > 0;) {
            const Token t = in_.Next();
            if (t.Is(TokenKind::End)) return false;
            if (t.Is(TokenKind::Error)) in_.StepOver();
            if (t.Is(TokenKind::BraceOpen)) ++depth;
            if (t.Is(TokenKind::BraceClose)) --depth;
        }
        return true;
    }

    // Skips a chunk that starts with `first`: tokens to the next '{', then
    // balanced braces. Characters that start no token are stepped over.
    void SkipChunk(Token first)
    {
        // Reaching the end of the data is not reported here; the caller's following Next returns
        // End and decides what that means.
        Token t = first;
        while (!t.Is(TokenKind::BraceOpen)) {
            if (t.Is(TokenKind::End)) return;
            if (t.Is(TokenKind::Error)) in_.StepOver();
            t = in_.Next();
        }
        int depth = 1;
        while (depth > 0) {
            t = in_.Next();
            if (t.Is(TokenKind::End)) return;
            if (t.Is(TokenKind::Error)) in_.StepOver();
            if (t.Is(TokenKind::BraceOpen)) ++depth;
            if (t.Is(TokenKind::BraceClose)) --depth;
        }
    }

    bool FirstPass()
    {
        for (;;) {
            const Token t = in_.Next();
            // A file without materials is accepted. The final "Eof" word also leads here:
            // SkipChunk looks for a brace after it, runs to the end, and the next token is End.
            if (t.Is(TokenKind::End)) return true;
            if (t.Is(TokenKind::Error)) return Fail("MQO Load Error : 予期せぬ EOF です\n");
            if (t.IsWord("Material")) return ReadMaterials();
            SkipChunk(t);
        }
    }

    // Tries the path as written, then the bare file name, by opening and closing each. If neither
    // opens, the written path is returned unchanged, so a missing texture does not stop the parse.
    std::string ResolveTexturePath(const std::string& path)
    {
        auto opens = [](const std::string& name) {
            const FileHandle file = FileOpen(GamePath(name), 0, 1, 0);
            if (!file) return false;
            FileClose(file);
            return true;
        };
        if (opens(path)) return path;
        const size_t slash = LastPathSeparator(path);
        if (slash != std::string::npos) {
            const std::string bare = path.substr(slash + 1);
            if (opens(bare)) return bare;
        }
        return path;
    }

    int FindOrMakeTexture(const std::string& name, const std::string& colorPath)
    {
        // Materials that name the same colour file share one texture entry. An entry that already
        // has an alpha path is passed over, so a material with only a colour file does not pick up
        // that alpha.
        for (size_t i = 0; i < model_.textures.size(); ++i) {
            const IntermediateTexture& t = model_.textures[i];
            if (t.colorPath == colorPath && !t.hasAlphaPath) return static_cast<int>(i);
        }
        IntermediateTexture t;
        t.name = name;
        t.colorPath = colorPath;
        model_.textures.push_back(t);
        return static_cast<int>(model_.textures.size() - 1);
    }

    bool ReadMaterials()
    {
        const Token countToken = in_.Next();
        const int64_t count = countToken.Is(TokenKind::Number) ? IntegerOf(countToken) : -1;
        // A material takes at least one byte, so a count above the bytes left cannot be true. A
        // count token that is not a number becomes -1 and fails here too.
        if (count < 0 || count > static_cast<int64_t>(in_.Remaining())) {
            return Fail("MQO Load Error : マテリアルの数( %d )が不正です\n", static_cast<int>(count < 0 ? -1 : count));
        }
        if (!in_.Next().Is(TokenKind::BraceOpen)) return Fail("MQO Load Error : Material 数の後に { がありません\n");
        // Set before NoMaterial is appended, so a face's M value cannot select that extra entry.
        materialCount_ = static_cast<int>(count);
        for (int i = 0; i < materialCount_; ++i) {
            const Token name = in_.Next();
            if (!name.Is(TokenKind::Quoted)) return Fail("MQO Load Error : No.%d の Material 名の取得に失敗しました\n", i);
            model_.materials.emplace_back();
            IntermediateMaterial& m = model_.materials.back();
            m.name = name.Unquoted();
            // The colour from col, white until one is read. Keywords act in written order: dif and
            // emi multiply by the colour read so far. With col(0.5 1 1 0.8) and then dif(0.8), the
            // diffuse colour is 0.4, 0.8, 0.8.
            float c[4] = {1, 1, 1, 1};
            // A material ends with its line, not with a closing mark. At the end of the data
            // LineEnds stays false, and the End token inside the loop reports the failure.
            while (!in_.LineEnds()) {
                const Token t = in_.Next();
                if (t.Is(TokenKind::End) || t.Is(TokenKind::Error)) {
                    return Fail("MQO Load Error : No.%d の Material の読み込み中にエラーが発生しました\n", i);
                }
                // Unknown keywords need no special handling: for "shader(3)" the word, the
                // parentheses and the number are each passed over in turn.
                if (t.kind != TokenKind::Word) continue;
                static const char* const kKnown[] = {"col", "dif", "amb", "emi", "spc", "power", "tex", "aplane", "bump"};
                // A copy, because the messages below print it with %s and the token's view has no
                // terminator.
                const std::string word(t.text);
                if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return word == k; }) == std::end(kKnown)) continue;
                if (!in_.Next().Is(TokenKind::ParenOpen)) {
                    return Fail("MQO Load Error : No.%d の Material の %s の後に ( がありませんでした\n", i, word.c_str());
                }
                if (word == "tex" || word == "aplane" || word == "bump") {
                    const Token path = in_.Next();
                    if (!path.Is(TokenKind::Quoted)) {
                        return Fail(word == "tex"      ? "MQO Load Error : No.%d の tex の文字列読み込みに失敗しました\n"
                                    : word == "aplane" ? "MQO Load Error : No.%d の aplane の文字列読み込みに失敗しました\n"
                                                       : "MQO Load Error : No.%d の bump の文字列読み込みに失敗しました\n",
                                    i);
                    }
                    const std::string written = path.Unquoted();
                    if (word == "tex") {
                        m.texture = FindOrMakeTexture(written, ResolveTexturePath(written));
                        m.hasTexture = true;
                    } else if (word == "aplane") {
                        // An alpha file needs a texture entry to hold its path. If no tex came
                        // earlier on the line, one is made here and the material counts as
                        // textured.
                        if (!m.hasTexture) {
                            m.texture = FindOrMakeTexture(written, "");
                            m.hasTexture = true;
                        }
                        model_.textures[m.texture].hasAlphaPath = true;
                        model_.textures[m.texture].alphaPath = written;
                    } else {
                        // Each bump picture gets an entry of its own without a search for an
                        // existing one, since the bump flag belongs to the entry and not to the
                        // material.
                        IntermediateTexture bump;
                        const size_t slash = LastPathSeparator(written);
                        bump.name = slash == std::string::npos ? written : written.substr(slash + 1);
                        bump.colorPath = ResolveTexturePath(written);
                        bump.isBump = 1;
                        model_.textures.push_back(bump);
                        m.bumpTexture = static_cast<int>(model_.textures.size() - 1);
                        m.hasBump = true;
                    }
                } else {
                    const int values = word == "col" ? 4 : 1;
                    float v[4] = {0, 0, 0, 0};
                    // Too few values are caught indirectly: for "col(1 1 1)" the fourth read
                    // consumes the ')' as 0, and the check for ')' below then fails.
                    for (int k = 0; k < values; ++k) v[k] = FloatOf(in_.Next());
                    if (word == "col") {
                        std::copy(v, v + 4, c);
                    } else if (word == "dif") {
                        m.diffuse[0] = v[0] * c[0], m.diffuse[1] = v[0] * c[1], m.diffuse[2] = v[0] * c[2], m.diffuse[3] = 1;
                    } else if (word == "amb") {
                        m.ambient[0] = m.ambient[1] = m.ambient[2] = v[0], m.ambient[3] = 0;
                    } else if (word == "emi") {
                        m.emissive[0] = v[0] * c[0], m.emissive[1] = v[0] * c[1], m.emissive[2] = v[0] * c[2], m.emissive[3] = 0;
                    } else if (word == "spc") {
                        m.specular[0] = m.specular[1] = m.specular[2] = v[0], m.specular[3] = 0;
                    } else {
                        // The file's value is scaled by 4, so power(5) is stored as 20.
                        m.power = v[0] * 4;
                    }
                }
                if (!in_.Next().Is(TokenKind::ParenClose)) {
                    return Fail("MQO Load Error : No.%d の Material の %s の数値の後に ) がありませんでした\n", i, word.c_str());
                }
            }
            // Set after the whole line, so the alpha from col replaces the 1 that dif stored,
            // whichever came first. ReadObject later compares this value with 0.
            m.diffuse[3] = c[3];
        }
        if (!in_.Next().Is(TokenKind::BraceClose)) return Fail("MQO Load Error : Material チャンクの終端に } がありません\n");
        return true;
    }

    bool SecondPass()
    {
        for (;;) {
            const Token t = in_.Next();
            // The loop ends here at the end mark, and whatever follows it is not read. The
            // Material chunk, already handled by the first pass, goes through SkipChunk like any
            // other chunk.
            if (t.IsWord("Eof")) return true;
            if (t.Is(TokenKind::End)) {
                // Without its end mark and before any object: a file cut short, not an empty model.
                return !model_.frames.empty() || Fail("MQO Load Error : 予期せぬ EOF です\n");
            }
            if (t.Is(TokenKind::Error)) return Fail("MQO Load Error : チャンク解析中に文字列解析エラーが発生しました\n");
            if (t.IsWord("Object")) {
                if (!ReadObject()) return false;
            } else {
                SkipChunk(t);
            }
        }
    }

    // Each object adds one frame and one mesh at once, then fills them as keywords arrive. Checks
    // that need both vertices and faces wait until the closing brace, because either chunk may
    // come first.
    bool ReadObject()
    {
        const Token nameToken = in_.Next();
        if (!nameToken.Is(TokenKind::Quoted)) return Fail("MQO Load Error : Object チャンクの名前の取得に失敗しました\n");
        const std::string name = nameToken.Unquoted();
        const char* n = name.c_str();
        if (!in_.Next().Is(TokenKind::BraceOpen)) return Fail("MQO Load Error : Object チャンク名の後に { がありません\n");
        int depth = 0;   // the keywords come in any order; depth places the frame under its parent
        const int frameIndex = static_cast<int>(model_.frames.size());
        model_.frames.emplace_back();
        IntermediateFrame& frame = model_.frames.back();
        frame.name = name;
        frame.index = frameIndex;
        frame.parent = -1;
        const int meshIndex = static_cast<int>(model_.meshes.size());
        model_.meshes.emplace_back();
        model_.meshes.back().frame = frameIndex;
        frame.meshes.push_back(meshIndex);
        int mirror = 0, mirrorAxis = 0;
        for (;;) {
            const Token t = in_.Next();
            // This brace can only be the object's own: ReadVertices, ReadFaces and SkipBlock each
            // consume the closing brace of their nested chunk.
            if (t.Is(TokenKind::BraceClose)) break;
            if (t.Is(TokenKind::End) || t.Is(TokenKind::Error)) return Fail("MQO Load Error : Object %s チャンクの解析中にエラーが発生しました\n", n);
            IntermediateFrame& f = model_.frames[static_cast<size_t>(frameIndex)];
            IntermediateMesh& mesh = model_.meshes[static_cast<size_t>(meshIndex)];
            if (t.IsWord("depth")) {
                const int64_t d = IntegerOf(in_.Next());
                depth = d > 0 && d < 1024 ? static_cast<int>(d) : 0;
                // The parent is the latest earlier object one level up. Objects with depths 0, 1,
                // 1, 2 get parents -1, 0, 0, 2. If no object has been seen at that level, the
                // frame becomes a root.
                f.parent = depth > 0 && static_cast<size_t>(depth - 1) < latestAtDepth_.size() ? latestAtDepth_[depth - 1] : -1;
            } else if (t.Is(TokenKind::BraceOpen)) {   // a chunk this reader does not use (vertexattr, ...)
                // The unknown chunk's name matched no branch and was ignored, so its opening brace
                // arrives as a separate token. Skipping to its partner keeps its '}' from ending
                // the object.
                if (!SkipBlock()) return Fail("MQO Load Error : Object %s チャンクの解析中にエラーが発生しました\n", n);
            } else if (t.IsWord("visible")) {
                f.visible = IntegerOf(in_.Next()) == 15 ? 1 : 0;
            } else if (t.IsWord("scale") || t.IsWord("rotation") || t.IsWord("translation")) {
                Vector3 v;
                // The comma operator fixes the order of the three reads. As function arguments
                // they could be evaluated in any order and mix up the axes.
                v.x = FloatOf(in_.Next()), v.y = FloatOf(in_.Next()), v.z = FloatOf(in_.Next());
                (t.IsWord("scale") ? f.scale : t.IsWord("rotation") ? f.rotation : f.translation) = v;
            } else if (t.IsWord("facet")) {
                // Degrees to radians: a facet of 89.5 becomes 1.5620697, the same as
                // kDefaultCreaseAngle.
                f.smoothingAngle = static_cast<float>(FloatOf(in_.Next()) * std::numbers::pi / 180.0);
            } else if (t.IsWord("mirror")) {
                mirror = static_cast<int>(IntegerOf(in_.Next()));
            } else if (t.IsWord("mirror_axis")) {
                mirrorAxis = static_cast<int>(IntegerOf(in_.Next()));
            } else if (t.IsWord("vertex")) {
                if (!ReadVertices(mesh, n)) return false;
            } else if (t.IsWord("face")) {
                if (!ReadFaces(mesh, n)) return false;
            }
        }
        // Done only now because the depth keyword can stand anywhere in the object, and before the
        // early return below so that an object without a mesh can still be a parent. Levels
        // skipped over are filled with -1.
        if (latestAtDepth_.size() <= static_cast<size_t>(depth)) latestAtDepth_.resize(static_cast<size_t>(depth) + 1, -1);
        latestAtDepth_[static_cast<size_t>(depth)] = frameIndex;
        IntermediateMesh& mesh = model_.meshes[static_cast<size_t>(meshIndex)];
        // Corners are checked here and not in ReadFaces, since the vertex chunk may follow the
        // face chunk. It also rejects the -2 that ReadFaces stores for an index outside the int
        // range. Mirror uses these indices unchecked, so this must run first.
        for (const IntermediateFace& face : mesh.faces) {
            for (int k = 0; k < face.cornerCount; ++k) {
                if (face.position[k] < 0 || static_cast<size_t>(face.position[k]) >= mesh.positions.size()) {
                    return Fail("MQO Load Error : Object %s チャンクの face の %d番目の V の頂点インデックスが不正です\n", n, k);
                }
            }
        }
        IntermediateFrame& f = model_.frames[static_cast<size_t>(frameIndex)];
        // Dropped when there is nothing to draw: no faces, or one single material with a diffuse
        // alpha of 0. A mesh with two materials stays even if one has alpha 0. The mesh entry
        // itself remains in the model, so other mesh numbers do not shift.
        if (mesh.faces.empty() || (mesh.materials.size() == 1 && model_.materials[static_cast<size_t>(mesh.materials[0])].diffuse[3] == 0)) {
            f.meshes.clear();   // the frame stays without its mesh
            return true;
        }
        // By now the mesh has faces with valid indices, hence at least one position, which Mirror
        // needs for its division.
        if (mirror == 1) Mirror(mesh, mirrorAxis & 7);
        return true;
    }

    bool ReadVertices(IntermediateMesh& mesh, const char* n)
    {
        const int64_t count = IntegerOf(in_.Next());
        if (!in_.Next().Is(TokenKind::BraceOpen)) return Fail("MQO Load Error : Object %s チャンクの vertex 後に { がありません\n", n);
        // Three numbers cannot fit in two bytes, so a larger count is false. Checking before the
        // reserve keeps a damaged count from asking for a huge block; a missing count arrives as
        // -1.
        if (count < 0 || count > static_cast<int64_t>(in_.Remaining() / 2)) {
            return Fail("MQO Load Error : Object %s チャンクの頂点座標を保存するメモリ領域の確保に失敗しました\n", n);
        }
        mesh.positions.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            Token x = in_.Next(), y = in_.Next(), z = in_.Next();
            if (!x.Is(TokenKind::Number) || !y.Is(TokenKind::Number) || !z.Is(TokenKind::Number)) {
                return Fail("MQO Load Error : Object %s チャンクの解析中にエラーが発生しました\n", n);
            }
            // Negating z switches the handedness of the coordinates: (1, 2, 3) is stored as (1, 2,
            // -3). A z of 0 becomes -0, which still compares equal to 0 in Mirror's plane test.
            mesh.positions.push_back(Vector3{FloatOf(x), FloatOf(y), -FloatOf(z)});
        }
        if (!in_.Next().Is(TokenKind::BraceClose)) return Fail("MQO Load Error : Object %s チャンクの vertex の終端に } がありません\n", n);
        return true;
    }

    // The mesh material number of a model material, given on first use.
    bool MeshMaterial(IntermediateMesh& mesh, int material, int& number)
    {
        // Faces store a number local to the mesh, not the model's. Faces using model materials 5,
        // 2, 5 get 0, 1, 0, and mesh.materials becomes {5, 2}. A new material beyond 1024 is
        // refused.
        for (size_t i = 0; i < mesh.materials.size(); ++i) {
            if (mesh.materials[i] == material) {
                number = static_cast<int>(i);
                return true;
            }
        }
        if (mesh.materials.size() >= 1024) return false;
        mesh.materials.push_back(material);
        number = static_cast<int>(mesh.materials.size() - 1);
        return true;
    }

    bool ReadFaces(IntermediateMesh& mesh, const char* n)
    {
        const int64_t count = IntegerOf(in_.Next());
        if (!in_.Next().Is(TokenKind::BraceOpen)) return Fail("MQO Load Error : Object %s チャンクの face 後に { がありません\n", n);
        if (count < 0 || count > static_cast<int64_t>(in_.Remaining() / 4)) {
            return Fail("MQO Load Error : Object %s チャンクの面情報を保存するメモリ領域の確保に失敗しました\n", n);
        }
        mesh.faces.reserve(mesh.faces.size() + static_cast<size_t>(count));
        // The NoMaterial entry that Parse appended after the first pass.
        const int noMaterial = static_cast<int>(model_.materials.size() - 1);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t corners = IntegerOf(in_.Next());
            if (!in_.Next().IsWord("V")) return Fail("MQO Load Error : Object %s チャンクの face の頂点数の数の後に V がありません\n", n);
            if (!in_.Next().Is(TokenKind::ParenOpen)) return Fail("MQO Load Error : Object %s チャンクの face の V の ( がありません\n", n);
            if (corners < 0 || corners > static_cast<int64_t>(in_.Remaining())) return Fail("MQO Load Error : Object %s チャンクの解析中にエラーが発生しました\n", n);
            const int k = static_cast<int>(corners);
            IntermediateFace face{};
            face.cornerCount = k;
            for (int c = 0; c < k; ++c) {
                const int64_t index = IntegerOf(in_.Next());
                if (index == -1) return Fail("MQO Load Error : Object %s チャンクの face の %d番目の V の頂点インデックスが不正です\n", n, c);
                // Only four corners are stored, matching the largest face that is kept; further
                // ones are read just to keep the cursor in step. An index that does not fit
                // becomes -2, which fails later in ReadObject if the face is kept.
                if (c < 4) face.position[c] = index < 0 || index > INT32_MAX ? -2 : static_cast<int>(index);
            }
            if (!in_.Next().Is(TokenKind::ParenClose)) return Fail("MQO Load Error : Object %s チャンクの face の V の ) がありません\n", n);
            int material = -1;
            std::vector<float> uv;
            std::vector<uint32_t> colors;
            // Attributes are words on the face's own line. The loop ends at a line break, at the
            // digit that starts another face, or at the closing brace.
            while (IsLetter(in_.PeekAfterBlanks())) {
                const Token word = in_.Next();
                if (word.IsWord("M")) {
                    if (!in_.Next().Is(TokenKind::ParenOpen)) return Fail("MQO Load Error : Object %s チャンクの face の M の ( がありません\n", n);
                    const int64_t m = IntegerOf(in_.Next());
                    if (!in_.Next().Is(TokenKind::ParenClose)) return Fail("MQO Load Error : Object %s チャンクの face の M の ) がありません\n", n);
                    if (m < 0 || m >= materialCount_) return Fail("MQO Load Error : Object %s チャンクの解析中にエラーが発生しました\n", n);
                    material = static_cast<int>(m);
                } else if (word.IsWord("UV")) {
                    if (!in_.Next().Is(TokenKind::ParenOpen)) return Fail("MQO Load Error : Object %s チャンクの face の UV の ( がありません\n", n);
                    // Two values a corner, in the order u0 v0 u1 v1. The count depends on the
                    // face's corner number, so a short list consumes the ')' and fails the next
                    // check.
                    for (int c = 0; c < 2 * k; ++c) uv.push_back(FloatOf(in_.Next()));
                    if (!in_.Next().Is(TokenKind::ParenClose)) return Fail("MQO Load Error : Object %s チャンクの face の UV の ) がありません\n", n);
                } else if (word.IsWord("COL")) {
                    if (!in_.Next().Is(TokenKind::ParenOpen)) return Fail("MQO Load Error : Object %s チャンクの face の COL の ( がありません\n", n);
                    for (int c = 0; c < k; ++c) colors.push_back(static_cast<uint32_t>(IntegerOf(in_.Next())));
                    if (!in_.Next().Is(TokenKind::ParenClose)) return false;
                } else if (in_.PeekAfterBlanks() == '(') {   // an attribute this reader does not use
                    for (Token t = in_.Next(); !t.Is(TokenKind::ParenClose); t = in_.Next()) {
                        if (t.Is(TokenKind::End) || t.Is(TokenKind::Error)) return Fail("MQO Load Error : Object %s チャンクの解析中にエラーが発生しました\n", n);
                    }
                }
            }
            // The test stands after the attributes because they must be consumed even for a
            // dropped face. Such a face, a two-point line for example, adds no material, UVs or
            // colours and does not mark its material as used.
            if (k != 3 && k != 4) continue;   // read and dropped
            const int modelMaterial = material >= 0 ? material : noMaterial;
            if (!MeshMaterial(mesh, modelMaterial, face.material)) return Fail("MQO Load Error : Object %s チャンクの解析中にエラーが発生しました\n", n);
            IntermediateMaterial& used = model_.materials[static_cast<size_t>(modelMaterial)];
            used.used = true;
            if (!uv.empty()) {
                for (int c = 0; c < k; ++c) {
                    face.uv[c] = static_cast<int>(mesh.uvs.size());
                    mesh.uvs.push_back({uv[static_cast<size_t>(2 * c)], uv[static_cast<size_t>(2 * c + 1)], 0.0f});
                }
            }
            // Null when the face names no material. Its written colours are then taken unscaled,
            // and without a COL it gets no colour entries at all.
            const float* base = material >= 0 ? used.diffuse : nullptr;
            if (!colors.empty()) {
                for (int c = 0; c < k; ++c) {
                    const uint32_t v = colors[static_cast<size_t>(c)];
                    const float white[4] = {1, 1, 1, 1};
                    const float* b = base ? base : white;
                    face.color[c] = static_cast<int>(mesh.colors.size());
                    // Red is in the lowest byte, then green, blue and alpha, each scaled by the
                    // material's diffuse. The value 4278190335 (0xFF0000FF) unpacks to 1, 0, 0, 1;
                    // with a diffuse of 0.4, 0.8, 0.8, 0.8 it becomes 0.4, 0, 0, 0.8.
                    mesh.colors.push_back({(v & 0xFF) / 255.0f * b[0], ((v >> 8) & 0xFF) / 255.0f * b[1], ((v >> 16) & 0xFF) / 255.0f * b[2],
                                           ((v >> 24) & 0xFF) / 255.0f * b[3]});
                }
            } else if (base) {
                // Without a COL the corners take the material's diffuse colour, alpha included,
                // one entry per corner.
                for (int c = 0; c < k; ++c) {
                    face.color[c] = static_cast<int>(mesh.colors.size());
                    mesh.colors.push_back({base[0], base[1], base[2], base[3]});
                }
            }
            mesh.faces.push_back(face);
        }
        if (!in_.Next().Is(TokenKind::BraceClose)) return Fail("MQO Load Error : Object %s チャンクの face の終端に } がありません\n", n);
        return true;
    }

    // The mesh becomes 2^b copies, one per non-empty subset of the axis bits.
    static void Mirror(IntermediateMesh& mesh, int axes)
    {
        // The original counts are fixed before anything is appended, so every copy is made from
        // the original part and not from an earlier copy.
        const size_t positions = mesh.positions.size(), faces = mesh.faces.size();
        for (int subset = 1; subset <= 7; ++subset) {
            // Skips combinations that use an axis not asked for. With axes 5 (x and z) the subsets
            // 1, 4 and 5 run, giving four parts in all; with 0 none runs and the mesh is
            // unchanged.
            if ((subset & ~axes) != 0) continue;
            // The number of the block about to be appended, so it must be taken before the pushes.
            // With 100 positions the first copy is block 1 and fills 100 to 199.
            const size_t copy = mesh.positions.size() / positions;
            for (size_t p = 0; p < positions; ++p) {
                Vector3 v = mesh.positions[p];
                if ((subset & 1) && v.x != 0) v.x = -v.x;
                if ((subset & 2) && v.y != 0) v.y = -v.y;
                if ((subset & 4) && v.z != 0) v.z = -v.z;
                mesh.positions.push_back(v);
            }
            // An odd number of flipped axes turns a face inside out, so its corners must be
            // reversed. Two flips equal a half turn and keep the winding.
            const bool reverse = (__builtin_popcount(static_cast<unsigned>(subset)) & 1) != 0;
            for (size_t f = 0; f < faces; ++f) {
                IntermediateFace face = mesh.faces[f];
                for (int c = 0; c < face.cornerCount; ++c) {
                    const Vector3& v = mesh.positions[static_cast<size_t>(face.position[c])];
                    const bool onPlane = (!(subset & 1) || v.x == 0) && (!(subset & 2) || v.y == 0) && (!(subset & 4) || v.z == 0);
                    // A vertex lying on all planes of this subset keeps its original index, so the
                    // halves share it along the seam. Mirroring x with 100 positions, vertex 7 at
                    // x = 0 stays 7, while at x = 2 it becomes 107.
                    if (!onPlane) face.position[c] = static_cast<int>(face.position[c] + copy * positions);
                }
                if (reverse) {
                    IntermediateFace reversed = face;
                    if (face.cornerCount == 3) {
                        // Colours and UVs move together with their positions. A triangle a b c
                        // becomes a c b, and a quad a b c d becomes d c b a. Their index values
                        // are reused, so no colour or UV entries are added.
                        const int order[3] = {0, 2, 1};
                        for (int c = 0; c < 3; ++c) {
                            reversed.position[c] = face.position[order[c]];
                            reversed.color[c] = face.color[order[c]];
                            reversed.uv[c] = face.uv[order[c]];
                        }
                    } else {
                        for (int c = 0; c < 4; ++c) {
                            reversed.position[c] = face.position[3 - c];
                            reversed.color[c] = face.color[3 - c];
                            reversed.uv[c] = face.uv[3 - c];
                        }
                    }
                    face = reversed;
                }
                mesh.faces.push_back(face);
            }
        }
    }

    // Frames in depth-first order: a parent before its children, children in file order.
    void OrderFramesDepthFirst()
    {
        std::vector<IntermediateFrame>& frames = model_.frames;
        const size_t count = frames.size();
        std::vector<std::vector<int>> children(count);
        std::vector<int> roots;
        for (size_t i = 0; i < count; ++i) {
            // A parent was always read before its child, so its number is smaller. There can be no
            // cycles, and the walk below reaches each frame exactly once.
            if (frames[i].parent >= 0) children[static_cast<size_t>(frames[i].parent)].push_back(static_cast<int>(i));
            else roots.push_back(static_cast<int>(i));
        }
        std::vector<int> order;
        // Pushed in reverse so that the first root in the file is popped first; the children below
        // are pushed the same way.
        std::vector<int> stack(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            const int f = stack.back();
            stack.pop_back();
            order.push_back(f);
            for (auto it = children[static_cast<size_t>(f)].rbegin(); it != children[static_cast<size_t>(f)].rend(); ++it) stack.push_back(*it);
        }
        std::vector<int> newIndex(count);
        // Maps file order to the new order. Depths 0, 1, 0, 2 give parents -1, 0, -1, 1, so the
        // walk visits 0, 1, 3, 2, and file frame 3 becomes frame 2.
        for (size_t i = 0; i < order.size(); ++i) newIndex[static_cast<size_t>(order[i])] = static_cast<int>(i);
        std::vector<IntermediateFrame> sorted;
        sorted.reserve(count);
        for (const int f : order) sorted.push_back(frames[static_cast<size_t>(f)]);
        for (size_t i = 0; i < sorted.size(); ++i) {
            IntermediateFrame& f = sorted[i];
            f.index = static_cast<int>(i);
            // The copied parent is still a file-order number and must be translated exactly once.
            // All parents have to be translated before the linking loop uses them as indices into
            // sorted.
            f.parent = f.parent >= 0 ? newIndex[static_cast<size_t>(f.parent)] : -1;
            f.firstChild = f.lastChild = f.previousSibling = f.nextSibling = -1;
        }
        for (size_t i = 0; i < sorted.size(); ++i) {
            IntermediateFrame& f = sorted[i];
            // Roots are not chained to each other; their sibling links stay -1.
            if (f.parent < 0) continue;
            IntermediateFrame& p = sorted[static_cast<size_t>(f.parent)];
            if (p.lastChild >= 0) {
                sorted[static_cast<size_t>(p.lastChild)].nextSibling = static_cast<int>(i);
                f.previousSibling = p.lastChild;
            } else {
                p.firstChild = static_cast<int>(i);
            }
            // lastChild serves as the tail of the parent's list while it grows. Frames are visited
            // in ascending order, so siblings link up in file order.
            p.lastChild = static_cast<int>(i);
        }
        // Meshes keep their places and only their frame number changes, so the mesh lists inside
        // the frames stay correct.
        for (IntermediateMesh& mesh : model_.meshes) mesh.frame = newIndex[static_cast<size_t>(mesh.frame)];
        frames.swap(sorted);
    }

    Tokenizer in_;
    size_t body_;
    IntermediateModel& model_;
    int materialCount_ = 0;
    // Entry d is the file-order number of the latest object read at depth d, or -1 if that level
    // was passed over. It lives across ReadObject calls.
    std::vector<int> latestAtDepth_;
};

}  // namespace

int ParseMqoModel(const uint8_t* image, size_t size, const char* filePath, IntermediateModel& model)
{
    // Two header lines, "Metasequoia Document" and "Format Text Ver ...",
    // ended by CR LF or by LF alone.
    static const char kHeader[] = "Metasequoia Document";
    // The title is 20 characters, so 21 bytes are needed before image[20] may be read. The line
    // break after it is required; the second line's contents are not checked.
    if (!image || size < 21 || std::memcmp(image, kHeader, 20) != 0 || (image[20] != '\r' && image[20] != '\n')) {
        WriteLog("MQO Load Error : Metasequoia Document のヘッダがありません\n");
        return -1;
    }
    size_t body = 20;
    // Counting only LF handles both kinds of line ending, and body stops just after the second
    // one. If the data ends earlier, body equals size and the parser finds no chunks, which
    // SecondPass reports as a failure.
    for (int line = 0; line < 2 && body < size; ++body) {
        if (image[body] == '\n') ++line;
    }
    // Clears whatever the caller's model held, but only once the header has matched; with a wrong
    // header the model is left untouched.
    model = IntermediateModel{};
    model.filePath = filePath ? filePath : "";
    MqoParser parser(image, size, body, model);
    return parser.Parse();
}

int ReadMqoModel(const uint8_t* image, size_t size, const char* filePath, const char* baseName, const char* directory)
{
    IntermediateModel model;
    if (ParseMqoModel(image, size, filePath, model) != 0) return -1;
    // Must be set after the parse, which resets the whole model and would erase it.
    model.baseName = baseName ? baseName : "";
    return ConvertToModelBaseData(model, directory);
}
