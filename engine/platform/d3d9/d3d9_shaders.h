// d3d9_shaders.h - the fixed-function pipeline as GLSL program texts, built
// once per combination of the K_ constants they need (see the .cpp).
#pragma once

extern const char* const kFixedFunctionVertexShader;
extern const char* const kFixedFunctionFragmentShader;
