// plain_file_host.h - what the POSIX file layer (plain_file_posix.cpp) asks
// of the system under it: Linux (plain_file_linux.cpp) or a browser page's
// file system (plain_file_web.cpp). The host also provides the program's
// folder and PlatformOfferFileToPage of plain_file.h.
#pragma once

// A replacing write has renamed its file into place. The page copies the
// user's folder to the browser's IndexedDB then, as a page can be closed at
// any moment; Linux has nothing more to do.
void HostFileReplaced();
