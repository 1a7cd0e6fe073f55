// whole_file.cpp - whole-file reads and replacing writes over the platform's plain files.
#include "engine/file/whole_file.h"

#include "engine/platform/system/plain_file.h"

int64_t ReadWholeFile(const char* path, void* buffer, int64_t size)
{
    return ReadPlainFile(path, buffer, size);
}

bool ReplaceWholeFile(const char* path, const void* data, int64_t size)
{
    return WritePlainFileReplacing(path, data, size) == 0;
}

std::string PathForMessages(const char* path)
{
    return ShiftJisToUtf8(path);
}
