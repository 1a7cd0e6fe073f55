// d3d9_shaders.cpp - Direct3D 9's fixed-function pipeline in GLSL 3.30 and
// GLSL ES 3.00 (the same text after the device's #version line).
//
// Vertex stage: pre-transformed (XYZRHW) vertices go straight to the screen,
// with Direct3D's pixel centres on integers; other vertices are transformed
// by world, view and projection and lit per vertex as Direct3D 9 defines it
// (directional, point and spot lights with range, attenuation and
// Theta/Phi/Falloff; ambient, diffuse, specular with the half vector of a
// local viewer, emissive; the material colour sources). Linear vertex fog.
// Fragment stage: texture stage 0's colour and alpha operations, the alpha
// test, and specular added after texturing.
//
// The decisions (vertex format, lighting on or off, the lights' kinds, the
// colour sources, the stage operations and arguments, alpha test, fog) are
// compile-time constants given by the device as K_ definitions before the
// text: each combination in use becomes its own program, whose branches
// the compiler removes. A software rasteriser would otherwise run every
// branch for every vertex and pixel.
#include "engine/platform/d3d9/d3d9_shaders.h"

// Positions that arrive pre-transformed are turned back into clip space and multiplied by w, so
// the later divide restores them and interpolation stays perspective correct. With a 640-wide
// viewport at 0, x = 0 becomes 0.5 / 320 - 1, the centre of the first pixel. Their y isn't
// negated, since GL's first row already holds the surface's top; the transformed path negates it
// to match. Their fog comes from the specular alpha. Lights beyond their range are skipped.
// Between the spot cones the factor is a power curve: cosines 0.9 and 0.7 with rho 0.8 and falloff
// 1 give 0.5.
const char* const kFixedFunctionVertexShader = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuse;
layout(location = 3) in vec4 a_specular;
layout(location = 4) in vec2 a_tex0;
layout(location = 5) in vec2 a_tex1;

const bool kPretransformed = K_PRETRANSFORMED;
uniform vec4 u_viewport;          // x, y, width, height of the current viewport
uniform vec2 u_depthRange;        // viewport minZ, maxZ
uniform mat4 u_world;
uniform mat4 u_view;
uniform mat4 u_projection;
const bool kHasNormal = K_HAS_NORMAL;
const bool kHasDiffuse = K_HAS_DIFFUSE;
const bool kHasSpecular = K_HAS_SPECULAR;
const bool kLighting = K_LIGHTING;
const bool kSpecularEnable = K_SPECULAR_ENABLE;
uniform vec4 u_globalAmbient;
const int kDiffuseSource = K_DIFFUSE_SOURCE;   // 0 material, 1 vertex diffuse, 2 vertex specular
const int kSpecularSource = K_SPECULAR_SOURCE;
const int kAmbientSource = K_AMBIENT_SOURCE;
const int kEmissiveSource = K_EMISSIVE_SOURCE;
uniform vec4 u_materialDiffuse;
uniform vec4 u_materialAmbient;
uniform vec4 u_materialSpecular;
uniform vec4 u_materialEmissive;
uniform float u_materialPower;

const int kMaxLights = 8;
const int kLightCount = K_LIGHT_COUNT;
const int kLightType[kMaxLights] = int[kMaxLights](K_LIGHT_TYPES);   // 1 point, 2 spot, 3 directional
uniform vec4 u_lightDiffuse[kMaxLights];
uniform vec4 u_lightSpecular[kMaxLights];
uniform vec4 u_lightAmbient[kMaxLights];
uniform vec3 u_lightPosition[kMaxLights];     // camera space
uniform vec3 u_lightDirection[kMaxLights];    // camera space, normalized
uniform vec4 u_lightAttenuation[kMaxLights];  // range, a0, a1, a2
uniform vec3 u_lightSpot[kMaxLights];         // cos(theta/2), cos(phi/2), falloff

const bool kFogEnable = K_FOG;
uniform vec2 u_fogRange;                      // start, end

out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_tex0;
out vec2 v_tex1;
out float v_fog;

// Direct3D's clip depth runs 0 .. w; without clip control OpenGL's runs -w .. w.
float ClipDepth(float z, float w)
{
    return K_CLIP_ZERO_TO_ONE ? z : 2.0 * z - w;
}

vec4 Source(int source, vec4 material, vec4 diffuse, vec4 specular)
{
    if (source == 1) return diffuse;
    if (source == 2) return specular;
    return material;
}

void main()
{
    vec4 diffuse = kHasDiffuse ? (K_SWAP_COLOURS ? a_diffuse.bgra : a_diffuse) : vec4(1.0);
    vec4 specular = kHasSpecular ? (K_SWAP_COLOURS ? a_specular.bgra : a_specular) : vec4(0.0);
    v_tex0 = a_tex0;
    v_tex1 = a_tex1;
    v_fog = 1.0;

    if (kPretransformed) {
        float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
        vec2 window = a_position.xy + vec2(0.5);
        vec2 ndc = (window - u_viewport.xy) * 2.0 / u_viewport.zw - vec2(1.0);
        float depth = (a_position.z - u_depthRange.x) / max(u_depthRange.y - u_depthRange.x, 1e-6);
        gl_Position = vec4(ndc * w, ClipDepth(depth * w, w), w);
        v_diffuse = diffuse;
        v_specular = specular;
        if (kFogEnable) v_fog = specular.a;
        return;
    }

    vec4 worldPosition = u_world * vec4(a_position.xyz, 1.0);
    vec4 cameraPosition = u_view * worldPosition;
    vec4 clip = u_projection * cameraPosition;
    gl_Position = vec4(clip.x, -clip.y, ClipDepth(clip.z, clip.w), clip.w);   // the first row of a surface is its top

    if (kFogEnable) {
        float distance = cameraPosition.z;
        v_fog = clamp((u_fogRange.y - distance) / max(u_fogRange.y - u_fogRange.x, 1e-6), 0.0, 1.0);
    }

    if (!kLighting) {
        v_diffuse = diffuse;
        v_specular = specular;
        return;
    }

    vec4 materialDiffuse = Source(kDiffuseSource, u_materialDiffuse, diffuse, specular);
    vec4 materialSpecular = Source(kSpecularSource, u_materialSpecular, diffuse, specular);
    vec4 materialAmbient = Source(kAmbientSource, u_materialAmbient, diffuse, specular);
    vec4 materialEmissive = Source(kEmissiveSource, u_materialEmissive, diffuse, specular);

    vec3 position = cameraPosition.xyz;
    vec3 normal = vec3(0.0);
    if (kHasNormal) normal = normalize((u_view * (u_world * vec4(a_normal, 0.0))).xyz);
    vec3 toViewer = normalize(-position);

    vec3 ambientSum = vec3(0.0);
    vec3 diffuseSum = vec3(0.0);
    vec3 specularSum = vec3(0.0);
    for (int i = 0; i < kLightCount; ++i) {
        vec3 toLight;
        float attenuation = 1.0;
        float spot = 1.0;
        if (kLightType[i] == 3) {
            toLight = -u_lightDirection[i];
        } else {
            vec3 offset = u_lightPosition[i] - position;
            float distance = length(offset);
            if (distance > u_lightAttenuation[i].x) continue;
            toLight = offset / max(distance, 1e-20);
            float denominator = u_lightAttenuation[i].y + u_lightAttenuation[i].z * distance
                              + u_lightAttenuation[i].w * distance * distance;
            attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
            if (kLightType[i] == 2) {
                float rho = dot(-toLight, u_lightDirection[i]);
                float cosTheta = u_lightSpot[i].x;
                float cosPhi = u_lightSpot[i].y;
                if (rho > cosTheta) spot = 1.0;
                else if (rho <= cosPhi) spot = 0.0;
                else spot = pow((rho - cosPhi) / (cosTheta - cosPhi), u_lightSpot[i].z);
            }
        }
        float factor = attenuation * spot;
        ambientSum += factor * u_lightAmbient[i].rgb;
        float lambert = dot(normal, toLight);
        if (lambert > 0.0) {
            diffuseSum += u_lightDiffuse[i].rgb * lambert * factor;
            if (kSpecularEnable) {
                vec3 halfway = normalize(toLight + toViewer);
                float highlight = max(dot(normal, halfway), 0.0);
                specularSum += u_lightSpecular[i].rgb * pow(highlight, u_materialPower) * factor;
            }
        }
    }
    vec3 lit = materialAmbient.rgb * (u_globalAmbient.rgb + ambientSum) + materialDiffuse.rgb * diffuseSum
             + materialEmissive.rgb;
    v_diffuse = vec4(clamp(lit, 0.0, 1.0), materialDiffuse.a);
    v_specular = vec4(clamp(materialSpecular.rgb * specularSum, 0.0, 1.0), materialSpecular.a);
}
)";

// The inputs must match the vertex shader's outputs in name and type. The order in main matters:
// the alpha test sees the combined alpha before specular and fog, which change only rgb. A colour
// operation of 1 turns off the whole stage, so the alpha operation is skipped too and the diffuse
// colour passes through. The reference is on a 0 to 255 scale: an alpha of 0.5 rounds to 128, and
// passes greater-or-equal against 128 but not greater. A v_fog of 1 leaves the colour as it is and
// 0 gives the fog colour alone.
const char* const kFixedFunctionFragmentShader = R"(
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_tex0;
in vec2 v_tex1;
in float v_fog;

uniform sampler2D u_texture0;
const bool kHasTexture0 = K_HAS_TEXTURE0;
const int kColorOp = K_COLOR_OP;       // 1 disable, 2 select arg 1, 3 select arg 2, 4 modulate, 5 modulate 2x
const int kColorArg1 = K_COLOR_ARG1;   // 0 diffuse, 1 current, 2 texture, 3 texture factor, 4 specular
const int kColorArg2 = K_COLOR_ARG2;
const int kAlphaOp = K_ALPHA_OP;
const int kAlphaArg1 = K_ALPHA_ARG1;
const int kAlphaArg2 = K_ALPHA_ARG2;
uniform vec4 u_textureFactor;
const bool kAlphaTest = K_ALPHA_TEST;
const int kAlphaFunc = K_ALPHA_FUNC;   // a D3DCMPFUNC
uniform float u_alphaRef;
const bool kSpecularAdd = K_SPECULAR_ADD;
const bool kFogEnable = K_FOG;
uniform vec4 u_fogColor;

out vec4 fragColor;

vec4 Argument(int argument, vec4 texel)
{
    if (argument == 2) return texel;
    if (argument == 3) return u_textureFactor;
    if (argument == 4) return v_specular;
    return v_diffuse;   // diffuse, and current at stage 0
}

vec4 Combine(int op, vec4 first, vec4 second)
{
    if (op == 2) return first;
    if (op == 3) return second;
    if (op == 4) return first * second;
    if (op == 5) return clamp(first * second * 2.0, 0.0, 1.0);
    return v_diffuse;
}

bool Passes(float alpha)
{
    // Direct3D compares the 8-bit alpha with the 8-bit reference.
    float a = floor(alpha * 255.0 + 0.5);
    float r = u_alphaRef;
    if (kAlphaFunc == 1) return false;
    if (kAlphaFunc == 2) return a < r;
    if (kAlphaFunc == 3) return a == r;
    if (kAlphaFunc == 4) return a <= r;
    if (kAlphaFunc == 5) return a > r;
    if (kAlphaFunc == 6) return a != r;
    if (kAlphaFunc == 7) return a >= r;
    return true;
}

void main()
{
    // With no texture set, the fixed-function stage reads opaque white.
    vec4 texel = kHasTexture0 ? texture(u_texture0, v_tex0) : vec4(1.0);
    vec4 color = v_diffuse;
    if (kColorOp != 1) {
        color.rgb = Combine(kColorOp, Argument(kColorArg1, texel), Argument(kColorArg2, texel)).rgb;
        color.a = Combine(kAlphaOp, Argument(kAlphaArg1, texel), Argument(kAlphaArg2, texel)).a;
    }
    if (kAlphaTest && !Passes(color.a)) discard;
    if (kSpecularAdd) color.rgb = min(color.rgb + v_specular.rgb, vec3(1.0));
    if (kFogEnable) color.rgb = mix(u_fogColor.rgb, color.rgb, v_fog);
    fragColor = color;
}
)";
