// epoxy/gl.h - the browser build's stand-in for libepoxy, which has no
// WebAssembly build: OpenGL ES 3.0 (WebGL 2) from Emscripten's own headers,
// the three epoxy queries the device makes, and the desktop names the
// device's desktop path uses. That path never runs here (the context is
// always ES), so the desktop calls are empty.
#pragma once

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

inline bool epoxy_is_desktop_gl()
{
    return false;
}

// The context's version as 10 * major + minor: "OpenGL ES 3.0 (WebGL 2.0 ...)" gives 30.
inline int epoxy_gl_version()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}

inline bool epoxy_has_gl_extension(const char* name)
{
    // WebGL names its extensions without the "GL_" that OpenGL's have.
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list || !name) return false;
    const char* bare = std::strncmp(name, "GL_", 3) == 0 ? name + 3 : name;
    const size_t length = std::strlen(bare);
    for (const char* at = list; (at = std::strstr(at, bare)) != nullptr; at += length) {
        const bool starts = at == list || at[-1] == ' ' || (at - list >= 3 && std::strncmp(at - 3, "GL_", 3) == 0);
        if (starts && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

// Desktop OpenGL only.
#define GL_BGR 0x80E0
#define GL_BGRA 0x80E1
#define GL_CLAMP_TO_BORDER 0x812D
#define GL_TEXTURE_BORDER_COLOR 0x1004
#define GL_UNSIGNED_SHORT_1_5_5_5_REV 0x8366
#define GL_UNSIGNED_SHORT_4_4_4_4_REV 0x8365
#define GL_LOWER_LEFT 0x8CA1
#define GL_ZERO_TO_ONE 0x935F
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

inline void glClipControl(GLenum, GLenum) {}
inline GLenum glGetGraphicsResetStatus()   // a page learns of its context's loss from the canvas's events
{
    return GL_NO_ERROR;
}
inline void glClearDepth(double) {}
inline void glDepthRange(double, double) {}
