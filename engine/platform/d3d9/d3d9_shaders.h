// d3d9_shaders.h - the fixed-function pipeline as one pair of GLSL programs.
#pragma once

extern const char* const kFixedFunctionVertexShader;
extern const char* const kFixedFunctionFragmentShader;
