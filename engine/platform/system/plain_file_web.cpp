// plain_file_web.cpp - the browser page's host of the POSIX file layer. The
// files are Emscripten's: the program is /app/bin/vaduvadoz (its data beside
// it as an installed game's), and the user's folder is kept in the browser's
// IndexedDB, which the page writes (Module.persistFiles) after each
// replacing write.
#include <emscripten.h>

#include <string>

#include "engine/platform/system/plain_file.h"
#include "engine/platform/system/plain_file_host.h"

void HostFileReplaced()
{
    EM_ASM({ if (Module.persistFiles) Module.persistFiles(); });
}

void PlatformOfferFileToPage(const NativePath& path, const void* data, int64_t size)
{
    if (path.empty()) {
        EM_ASM({ Module.pageRecord = null; });
        return;
    }
    // (Statements without commas: the macro would take them for its arguments' ends.)
    EM_ASM({
        var record = {};
        record.path = UTF8ToString($0);
        record.address = $1;
        record.size = $2;
        Module.pageRecord = record;
    }, path.Utf8().c_str(), data, static_cast<int>(size));
}

NativePath PlatformProgramFolder()
{
    return NativePath("/app/bin");
}
