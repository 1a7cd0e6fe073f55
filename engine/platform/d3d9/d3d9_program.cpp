// d3d9_program.cpp - the fixed-function program: the key that describes
// what a draw's pipeline decides, the program built for each key, and the
// OpenGL state and uniforms a draw needs.
//
// A draw's choices (vertex format, lighting and the lights' kinds, the
// colour sources, texture stage 0, alpha test, fog) make its ProgramKey; the
// key's fields become the K_ constants of the shader texts, and the program
// built from them is kept for the next draw with the same key. What varies
// from draw to draw inside one program (transforms, viewport, material,
// lights, the texture and a few constants) are the true uniforms, uploaded
// per dirty group when a draw needs them.
#include "engine/platform/d3d9/d3d9_device.h"
#include "engine/platform/d3d9/d3d9_internal.h"
#include "engine/platform/d3d9/d3d9_shaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace d3d9gl {

namespace {

// A factor outside this list blends as GL_ONE, so glBlendFunc is never handed an enum it would
// reject.
GLenum BlendFactor(uint32_t blend)
{
    switch (blend) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// A value outside the list means plain addition. For GL_MIN and GL_MAX OpenGL ignores the blend
// factors, so those set beside them have no effect.
GLenum BlendEquation(uint32_t op)
{
    switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Serves the depth test only; the alpha test's function goes into the program key instead. A value
// outside the list passes everything.
GLenum CompareFunction(uint32_t cmp)
{
    switch (cmp) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// OpenGL ES 3.0 has no border colour: a border address clamps to the edge
// there (no picture of the game uses it).
GLenum AddressMode(uint32_t address, bool es)
{
    // Any mode not listed here repeats the texture.
    switch (address) {
    case kTaddressMirror: return GL_MIRRORED_REPEAT;
    case kTaddressClamp: return GL_CLAMP_TO_EDGE;
    case kTaddressBorder: return es ? GL_CLAMP_TO_EDGE : GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// The program text's K_ definitions for a key.
std::string ProgramDefinitions(const ProgramKey& key, const ShaderDialect& dialect)
{
    const auto& v = key.v;
    // The #version line must come before everything else in a shader, so the text starts with it.
    // OpenGL ES also needs the precision lines, because its fragment shaders have no default
    // precision for floats.
    std::string text = dialect.es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    // OpenGL ES cannot read vertex colours as BGRA, so there the shader is told to exchange red
    // and blue itself.
    text += std::string("#define K_SWAP_COLOURS ") + (dialect.es ? "true\n" : "false\n");
    text += std::string("#define K_CLIP_ZERO_TO_ONE ") + (dialect.clipZeroToOne ? "true\n" : "false\n");
    // Any non-zero byte becomes true, so a flag field must not carry a value the shader needs;
    // such a field goes through number below.
    auto flag = [&](const char* name, int field) { text += std::string("#define ") + name + (v[field] ? " true\n" : " false\n"); };
    // std::to_string takes the byte as an int, so 17 is written as the digits 17; appending the
    // byte itself would add a character.
    auto number = [&](const char* name, int field) { text += std::string("#define ") + name + " " + std::to_string(v[field]) + "\n"; };
    flag("K_PRETRANSFORMED", ProgramKey::kPretransformed);
    flag("K_HAS_NORMAL", ProgramKey::kHasNormal);
    flag("K_HAS_DIFFUSE", ProgramKey::kHasDiffuse);
    flag("K_HAS_SPECULAR", ProgramKey::kHasSpecular);
    flag("K_LIGHTING", ProgramKey::kLighting);
    flag("K_SPECULAR_ENABLE", ProgramKey::kSpecularEnable);
    flag("K_FOG", ProgramKey::kFog);
    number("K_DIFFUSE_SOURCE", ProgramKey::kDiffuseSource);
    number("K_SPECULAR_SOURCE", ProgramKey::kSpecularSource);
    number("K_AMBIENT_SOURCE", ProgramKey::kAmbientSource);
    number("K_EMISSIVE_SOURCE", ProgramKey::kEmissiveSource);
    number("K_LIGHT_COUNT", ProgramKey::kLightCount);
    text += "#define K_LIGHT_TYPES ";
    // All eight entries are written, whatever the light count: two lights of types 3 and 1 give
    // "3, 1, 0, 0, 0, 0, 0, 0". The 8 must match the room kept after kLightTypes in ProgramKey.
    for (int i = 0; i < 8; ++i) text += std::to_string(v[ProgramKey::kLightTypes + i]) + (i < 7 ? ", " : "\n");
    flag("K_HAS_TEXTURE0", ProgramKey::kHasTexture0);
    number("K_COLOR_OP", ProgramKey::kColorOp);
    number("K_COLOR_ARG1", ProgramKey::kColorArg1);
    number("K_COLOR_ARG2", ProgramKey::kColorArg2);
    number("K_ALPHA_OP", ProgramKey::kAlphaOp);
    number("K_ALPHA_ARG1", ProgramKey::kAlphaArg1);
    number("K_ALPHA_ARG2", ProgramKey::kAlphaArg2);
    flag("K_ALPHA_TEST", ProgramKey::kAlphaTest);
    number("K_ALPHA_FUNC", ProgramKey::kAlphaFunc);
    flag("K_SPECULAR_ADD", ProgramKey::kSpecularAdd);
    return text;
}

// Returns 0 on failure, with the driver's message in log and the shader object already deleted; on
// success the caller owns the shader.
GLuint CompileShader(GLenum kind, const std::string& definitions, const char* source, std::string& log)
{
    const GLuint shader = glCreateShader(kind);
    // OpenGL joins the two strings into one source. The definitions end in a newline, so the
    // shader text starts on a line of its own, and it must not carry a #version of its own.
    const char* texts[2] = {definitions.c_str(), source};
    glShaderSource(shader, 2, texts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[2048];
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        log = text;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A point (w 1) or direction (w 0) moved by a row-vector matrix.
D3DVector TransformPoint(const D3DMatrix& m, const D3DVector& v, float w)
{
    // Row 3 holds the translation and counts only through w. With a translation of (10, 0, 0), the
    // point (1, 2, 3) becomes (11, 2, 3) while the same direction stays (1, 2, 3). The resulting w
    // is not computed, so this suits a view matrix but not a projection.
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + w * m.m[3][2]};
}

// A render state that holds a float's bits.
float FloatState(uint32_t value)
{
    // The bits are copied, not converted: 0x3F800000 gives 1.0, where a cast would give
    // 1065353216.0.
    float f;
    std::memcpy(&f, &value, sizeof f);
    return f;
}

}  // namespace

// Needs the device's context to be current. On failure program.id stays 0 if the caller passed a
// fresh D3D9Program, and SelectProgram relies on that 0 to recognise a program that cannot be
// used.
bool BuildProgram(const ProgramKey& key, const ShaderDialect& dialect, D3D9Program& program, std::string& log)
{
    const std::string definitions = ProgramDefinitions(key, dialect);
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, definitions, kFixedFunctionVertexShader, log);
    // The fragment shader is tried only after the vertex shader compiles, so the log keeps the
    // first failure, and a zero fs below covers both cases.
    const GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, definitions, kFixedFunctionFragmentShader, log) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    program.id = glCreateProgram();
    glAttachShader(program.id, vs);
    glAttachShader(program.id, fs);
    glLinkProgram(program.id);
    // Shaders still attached are only marked for deletion here; OpenGL frees them together with
    // the program, so neither the success nor the failure path has to delete them again.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[2048];
        glGetProgramInfoLog(program.id, sizeof text, nullptr, text);
        log = text;
        glDeleteProgram(program.id);
        program.id = 0;
        return false;
    }
    // A uniform the compiler removed for this key reads -1, which the upload ignores.
    auto at = [&](const char* name) { return glGetUniformLocation(program.id, name); };
    D3D9Program::Uniforms& u = program.u;
    u.viewport = at("u_viewport");
    u.depthRange = at("u_depthRange");
    u.world = at("u_world");
    u.view = at("u_view");
    u.projection = at("u_projection");
    u.globalAmbient = at("u_globalAmbient");
    u.textureFactor = at("u_textureFactor");
    u.alphaRef = at("u_alphaRef");
    u.fogRange = at("u_fogRange");
    u.fogColor = at("u_fogColor");
    u.materialDiffuse = at("u_materialDiffuse");
    u.materialAmbient = at("u_materialAmbient");
    u.materialSpecular = at("u_materialSpecular");
    u.materialEmissive = at("u_materialEmissive");
    u.materialPower = at("u_materialPower");
    u.lightDiffuse = at("u_lightDiffuse");
    u.lightSpecular = at("u_lightSpecular");
    u.lightAmbient = at("u_lightAmbient");
    u.lightPosition = at("u_lightPosition");
    u.lightDirection = at("u_lightDirection");
    u.lightAttenuation = at("u_lightAttenuation");
    u.lightSpot = at("u_lightSpot");
    u.texture0 = at("u_texture0");
    return true;
}

}  // namespace d3d9gl

using namespace d3d9gl;

// Reads the current states without touching OpenGL. Whatever is added here multiplies the programs
// that get built, so a value belongs in the key only if it changes the shader's path; the others
// are uploaded as uniforms.
ProgramKey D3D9Device::Backend::DescribeProgram(uint32_t fvf) const
{
    const uint32_t* rs = renderStates_;
    const uint32_t* t = stageStates_[0];
    // The position type is a value within the masked bits, not a flag of its own, so it is
    // compared whole.
    const bool pretransformed = (fvf & kFvfPositionMask) == kFvfXyzRhw;
    const bool hasDiffuse = fvf & kFvfDiffuse, hasSpecular = fvf & kFvfSpecular;
    // Pre-transformed vertices are not lit, whatever the lighting state says, so their key keeps
    // the lighting fields at 0.
    const bool lighting = rs[kRsLighting] && !pretransformed;
    // Key fields are bytes. Clamping keeps a large state from wrapping onto a valid small one: 256
    // becomes 255, where a bare cast would make it 0.
    auto small = [](uint32_t value) { return static_cast<uint8_t>(std::min<uint32_t>(value, 255)); };
    ProgramKey key;
    auto& v = key.v;
    v[ProgramKey::kPretransformed] = pretransformed;
    v[ProgramKey::kHasNormal] = (fvf & kFvfNormal) != 0;
    v[ProgramKey::kHasDiffuse] = hasDiffuse;
    v[ProgramKey::kHasSpecular] = hasSpecular;
    // Linear fog is the only kind that sets the flag, whether asked for per vertex or per pixel;
    // with any other mode the draw has no fog.
    v[ProgramKey::kFog] = rs[kRsFogEnable] && (rs[kRsFogVertexMode] == kFogLinear || rs[kRsFogTableMode] == kFogLinear);
    if (lighting) {
        v[ProgramKey::kLighting] = 1;
        v[ProgramKey::kSpecularEnable] = rs[kRsSpecularEnable] != 0;
        // A vertex colour source needs the vertex to have that colour; otherwise the material serves.
        auto source = [&](D3DRenderState state) -> uint8_t {
            // 0 selects the material, the same value the field keeps when lighting is off.
            if (!rs[kRsColorVertex]) return 0;
            const uint32_t s = rs[state];
            if ((s == kMcsColor1 && !hasDiffuse) || (s == kMcsColor2 && !hasSpecular)) return 0;
            return small(s);
        };
        v[ProgramKey::kDiffuseSource] = source(kRsDiffuseMaterialSource);
        v[ProgramKey::kSpecularSource] = source(kRsSpecularMaterialSource);
        v[ProgramKey::kAmbientSource] = source(kRsAmbientMaterialSource);
        v[ProgramKey::kEmissiveSource] = source(kRsEmissiveMaterialSource);
        uint8_t count = 0;
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            // Enabled lights are packed without gaps: if 0, 2 and 5 are on, their types fill slots
            // 0, 1 and 2. UploadLights must walk the lights in the same order, or a type would
            // meet another light's values. The key has eight slots, so kMaxLights must not exceed
            // eight.
            if (lightEnabled_[i]) v[ProgramKey::kLightTypes + count++] = small(lights_[i].type);
        }
        v[ProgramKey::kLightCount] = count;
    }
    // Only the presence of a texture matters to the key; changing from one texture to another
    // keeps the program.
    v[ProgramKey::kHasTexture0] = textures_[0] != nullptr;
    v[ProgramKey::kColorOp] = small(t[kTssColorOp]);
    // A disabled stage leaves its arguments and alpha operation at 0, so stale values in them do
    // not lead to further programs.
    if (t[kTssColorOp] != kTopDisable) {
        // Only the low four bits, which name the argument's source, reach the key: 0x12 is stored
        // as 2.
        v[ProgramKey::kColorArg1] = small(t[kTssColorArg1] & 0xF);
        v[ProgramKey::kColorArg2] = small(t[kTssColorArg2] & 0xF);
        v[ProgramKey::kAlphaOp] = small(t[kTssAlphaOp]);
        v[ProgramKey::kAlphaArg1] = small(t[kTssAlphaArg1] & 0xF);
        v[ProgramKey::kAlphaArg2] = small(t[kTssAlphaArg2] & 0xF);
    }
    // The function is recorded only while the test is on. The reference value is a uniform, so
    // changing it builds nothing.
    if (rs[kRsAlphaTestEnable]) {
        v[ProgramKey::kAlphaTest] = 1;
        v[ProgramKey::kAlphaFunc] = small(rs[kRsAlphaFunc]);
    }
    // Set outside the lighting block because unlit and pre-transformed vertices can bring a
    // specular colour of their own.
    v[ProgramKey::kSpecularAdd] = rs[kRsSpecularEnable] != 0;
    return key;
}

// Uses the program built for the choices of this draw, building it the
// first time; a program change makes every uniform group dirty.
bool D3D9Device::Backend::SelectProgram(uint32_t fvf)
{
    const ProgramKey key = DescribeProgram(fvf);
    D3D9GlState& gl = *gl_;
    // Consecutive draws with the same choices end here, without a map search or a program change.
    // The pointer test covers the first draw, when programKey describes no program yet.
    if (gl.program && key == gl.programKey) return true;
    auto found = gl.programs.find(key);
    if (found == gl.programs.end()) {
        // A program that does not build is kept as id 0: said once, its draws refused.
        D3D9Program program;
        std::string log;
        if (!BuildProgram(key, gl.dialect, program, log)) {
            std::fprintf(stderr, "vaduvadoz: a fixed-function program does not build: %s\n", log.c_str());
        }
        // A std::map does not move its elements when others are inserted, so the pointer kept in
        // gl.program stays valid as more programs are added.
        found = gl.programs.emplace(key, program).first;
    }
    // The program in use and its key are left as they were, so the next draw with the refused key
    // comes back here, finds the stored id 0 and is refused without another build.
    if (found->second.id == 0) return false;
    gl.program = &found->second;
    gl.programKey = key;
    glUseProgram(gl.program->id);
    // Uniform values belong to each program object, so this one may hold old values from its last
    // use or none. Blending, depth and the rest of the kDirtyFixed group belong to the context and
    // survive the change.
    gl.dirty |= kDirtyProgram;
    return true;
}

// Must follow a successful SelectProgram: the uploads use gl_->program, and a program change adds
// to the dirty groups read here. All bits are cleared at the end, including kDirtyFramebuffer,
// which no step here handles, so the framebuffer has to be bound before this runs.
void D3D9Device::Backend::ApplyPipelineState()
{
    const uint32_t dirty = gl_->dirty;
    if (dirty & kDirtyFixed) ApplyFixedState();
    if (dirty & kDirtyViewport) UploadViewport();
    if (dirty & kDirtyTransforms) UploadTransforms();
    if (dirty & kDirtyConstants) UploadConstants();
    if (dirty & kDirtyMaterial) UploadMaterial();
    if (dirty & kDirtyLights) UploadLights();
    if (dirty & (kDirtySamplers | kDirtyTexture)) BindTexture0();
    gl_->dirty = 0;
}

// Blend, depth, depth bias, culling, scissor test and colour mask.
void D3D9Device::Backend::ApplyFixedState()
{
    const uint32_t* rs = renderStates_;
    if (rs[kRsAlphaBlendEnable]) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(rs[kRsSrcBlend]), BlendFactor(rs[kRsDestBlend]));
        glBlendEquation(BlendEquation(rs[kRsBlendOp]));
    } else {
        glDisable(GL_BLEND);
    }
    // The depth test needs the state to be exactly 1 and a depth surface to be set, so a change of
    // depth surface must mark kDirtyFixed as well.
    if (rs[kRsZEnable] == 1 && depthSurface_) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunction(rs[kRsZFunc]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // glClear obeys the depth mask, the colour mask and the scissor test too, so what is set in
    // this function also limits a clear that follows.
    glDepthMask(rs[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
    const float bias = FloatState(rs[kRsDepthBias]);
    if (bias != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Direct3D gives the bias as a depth value, OpenGL in the smallest steps of the depth
        // buffer. The factor is 2 to the 24th, the steps of a 24-bit buffer: a bias of 0.0001
        // becomes about 1678 units.
        glPolygonOffset(0.0f, bias * 16777216.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (rs[kRsCullMode] == kCullCcw || rs[kRsCullMode] == kCullCw) {
        glEnable(GL_CULL_FACE);
        // Direct3D names the winding to drop, OpenGL the face. The pairing depends on which
        // winding OpenGL counts as front and on the picture's vertical direction; mirroring the
        // picture would require swapping the two faces here.
        glCullFace(rs[kRsCullMode] == kCullCcw ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (rs[kRsScissorTestEnable]) {
        glEnable(GL_SCISSOR_TEST);
        const D3DRect p = ToPixels(renderTarget_, scissor_);
        // The top edge is passed unflipped as OpenGL's y, so row 0 of the target is Direct3D's top
        // row. A negative size is an OpenGL error, hence the clamp: left 50 and right 40 give
        // width 0, and nothing is drawn. The pixels depend on the render target, so changing it
        // must mark kDirtyFixed.
        glScissor(p.left, p.top, std::max(p.right - p.left, 0), std::max(p.bottom - p.top, 0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    const uint32_t mask = rs[kRsColorWriteEnable];
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a mask of 7 writes the colours and
    // leaves the alpha alone.
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                mask & 8 ? GL_TRUE : GL_FALSE);
}

void D3D9Device::Backend::UploadViewport()
{
    const D3D9Program::Uniforms& u = gl_->program->u;
    // A target drawn at other pixels takes the viewport scaled; pre-transformed
    // positions are placed in the viewport's own units (u_viewport).
    const D3DRect p = ToPixels(renderTarget_, D3DRect{static_cast<int32_t>(viewport_.x), static_cast<int32_t>(viewport_.y),
                                                      static_cast<int32_t>(viewport_.x + viewport_.width),
                                                      static_cast<int32_t>(viewport_.y + viewport_.height)});
    // A 640 x 480 viewport covering a target stored at 1280 x 960 becomes 1280 x 960 here, while
    // u_viewport still gets 640 x 480. Changing the render target must therefore mark
    // kDirtyViewport.
    glViewport(p.left, p.top, p.right - p.left, p.bottom - p.top);
    if (gl_->dialect.es) {
        glDepthRangef(viewport_.minZ, viewport_.maxZ);
    } else {
        glDepthRange(viewport_.minZ, viewport_.maxZ);
    }
    glUniform4f(u.viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
    glUniform2f(u.depthRange, 0.0f, 1.0f);   // depth range is applied by glDepthRange
}

// The matrices are stored by rows for row vectors, and OpenGL reads the same floats as columns for
// column vectors. The two conventions cancel out, so nothing is transposed: the translation in row
// 3 arrives as the fourth column.
void D3D9Device::Backend::UploadTransforms()
{
    const D3D9Program::Uniforms& u = gl_->program->u;
    glUniformMatrix4fv(u.world, 1, GL_FALSE, &world_.m[0][0]);
    glUniformMatrix4fv(u.view, 1, GL_FALSE, &view_.m[0][0]);
    glUniformMatrix4fv(u.projection, 1, GL_FALSE, &projection_.m[0][0]);
}

// The render-state values the program reads at draw time.
void D3D9Device::Backend::UploadConstants()
{
    const D3D9Program::Uniforms& u = gl_->program->u;
    const uint32_t* rs = renderStates_;
    const D3DColorValue factor = ColorOf(rs[kRsTextureFactor]);
    glUniform4f(u.textureFactor, factor.r, factor.g, factor.b, factor.a);
    // The reference stays on the 0 to 255 scale and only its low byte counts: 0x180 is sent as
    // 128.
    glUniform1f(u.alphaRef, static_cast<float>(rs[kRsAlphaRef] & 0xFF));
    // Fog start and end are floats kept as bits in the integer state array; a plain cast would
    // send huge numbers.
    glUniform2f(u.fogRange, FloatState(rs[kRsFogStart]), FloatState(rs[kRsFogEnd]));
    const D3DColorValue fogColor = ColorOf(rs[kRsFogColor]);
    glUniform4f(u.fogColor, fogColor.r, fogColor.g, fogColor.b, 1.0f);
    const D3DColorValue ambient = ColorOf(rs[kRsAmbient]);
    glUniform4f(u.globalAmbient, ambient.r, ambient.g, ambient.b, ambient.a);
}

void D3D9Device::Backend::UploadMaterial()
{
    const D3D9Program::Uniforms& u = gl_->program->u;
    // Passing the address of r makes OpenGL read four floats in a row, so the colour type must
    // hold r, g, b and a next to each other in that order.
    glUniform4fv(u.materialDiffuse, 1, &material_.diffuse.r);
    glUniform4fv(u.materialAmbient, 1, &material_.ambient.r);
    glUniform4fv(u.materialSpecular, 1, &material_.specular.r);
    glUniform4fv(u.materialEmissive, 1, &material_.emissive.r);
    glUniform1f(u.materialPower, material_.power);
}

// The enabled lights in camera space, in the order of the program key's light types.
void D3D9Device::Backend::UploadLights()
{
    const D3D9Program::Uniforms& u = gl_->program->u;
    float diffuse[kMaxLights][4], specular[kMaxLights][4], ambient[kMaxLights][4];
    float position[kMaxLights][3], direction[kMaxLights][3], attenuation[kMaxLights][4], spot[kMaxLights][3];
    int count = 0;
    for (uint32_t i = 0; i < kMaxLights; ++i) {
        if (!lightEnabled_[i]) continue;
        const D3DLight& l = lights_[i];
        std::memcpy(diffuse[count], &l.diffuse, sizeof diffuse[count]);
        std::memcpy(specular[count], &l.specular, sizeof specular[count]);
        std::memcpy(ambient[count], &l.ambient, sizeof ambient[count]);
        // Positions and directions are stored in world space and moved by the view matrix here, so
        // a change of the view must mark kDirtyLights as well as kDirtyTransforms.
        const D3DVector p = TransformPoint(view_, l.position, 1.0f);
        D3DVector d = TransformPoint(view_, l.direction, 0.0f);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Normalised after the move, as the matrix may scale: (0, 3, 4) becomes (0, 0.6, 0.8). A
        // zero direction stays zero, since dividing by its length would give NaN.
        if (length > 0) d = {d.x / length, d.y / length, d.z / length};
        position[count][0] = p.x; position[count][1] = p.y; position[count][2] = p.z;
        direction[count][0] = d.x; direction[count][1] = d.y; direction[count][2] = d.z;
        // The range travels in the first component, ahead of the constant, linear and quadratic
        // factors.
        attenuation[count][0] = l.range;
        attenuation[count][1] = l.attenuation0;
        attenuation[count][2] = l.attenuation1;
        attenuation[count][3] = l.attenuation2;
        // Theta and phi are whole cone angles in radians, so half of each is measured from the
        // axis. Sending cosines lets them be compared with a dot product: a theta of 60 degrees
        // gives cos 30, about 0.866.
        spot[count][0] = std::cos(l.theta * 0.5f);
        spot[count][1] = std::cos(l.phi * 0.5f);
        spot[count][2] = l.falloff;
        ++count;
    }
    if (count == 0) return;
    // Only the filled slots are sent; entries past count in the local arrays were never set.
    glUniform4fv(u.lightDiffuse, count, &diffuse[0][0]);
    glUniform4fv(u.lightSpecular, count, &specular[0][0]);
    glUniform4fv(u.lightAmbient, count, &ambient[0][0]);
    glUniform3fv(u.lightPosition, count, &position[0][0]);
    glUniform3fv(u.lightDirection, count, &direction[0][0]);
    glUniform4fv(u.lightAttenuation, count, &attenuation[0][0]);
    glUniform3fv(u.lightSpot, count, &spot[0][0]);
}

// Texture stage 0's sampler states and texture.
void D3D9Device::Backend::BindTexture0()
{
    const uint32_t* s = samplerStates_[0];
    // A sampler object overrides the filter and address settings stored in the texture, so these
    // states follow the stage and not whichever texture is bound.
    const GLuint sampler = gl_->samplers[0];
    const bool es = gl_->dialect.es;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(s[kSampAddressU], es)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(s[kSampAddressV], es)));
    if (!es) {
        const D3DColorValue border = ColorOf(s[kSampBorderColor]);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, &border.r);
    }
    // Pictures placed in pixels onto a target drawn at other pixels are
    // filtered: point sampling would drop or double their texels unevenly.
    const bool smoothed = gl_->programKey.v[ProgramKey::kPretransformed] && IsScaled(renderTarget_);
    // The smoothing depends on the render target as well as the key, so a target change has to
    // mark kDirtySamplers even if the program stays the same.
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[kSampMagFilter] == kTexfPoint && !smoothed ? GL_NEAREST : GL_LINEAR);
    const bool linearMin = s[kSampMinFilter] != kTexfPoint || smoothed;
    // Without a mip filter only the base level is read. Otherwise the first word of the OpenGL
    // name is the filter inside a level and the last the one between levels: linear minification
    // with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST.
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (s[kSampMipFilter] == kTexfPoint) minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (s[kSampMipFilter] >= kTexfLinear) minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    if (gl_->anisotropy) {
        const bool anisotropic = s[kSampMinFilter] == kTexfAnisotropic || s[kSampMagFilter] == kTexfAnisotropic;
        // The sampler object keeps its last value, so 1 is written back when neither filter is
        // anisotropic. OpenGL rejects values below 1, and the clamp turns a state of 0 into 1.
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            anisotropic ? static_cast<float>(std::clamp<uint32_t>(s[kSampMaxAnisotropy], 1, 16)) : 1.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, sampler);
    glBindTexture(GL_TEXTURE_2D, textures_[0] ? textures_[0]->s_->glTexture_ : 0);
    // The uniform takes the texture unit's number, 0 as selected above, and not the texture's
    // name.
    glUniform1i(gl_->program->u.texture0, 0);
}
