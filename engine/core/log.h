// log.h - the engine's log file, "Log.txt" in the start directory.
//
// Japanese (Shift_JIS) text. Each line begins with the milliseconds since the
// log was opened, a colon and LogIndent tabs; a text that does not end with a
// line feed is continued by the next text on the same line. "\n" is written as
// CR LF. WriteLog always returns -1 so that a failing operation can write its
// message and fail in one statement.
#pragma once

#include <string>

int SetLogOutputEnabled(int flag);           // 0; flag 0 switches the log off
int WriteLog(const char* text);              // -1
void WriteLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));   // adds "\n"
void WriteLogFormatNoNewline(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogIndentUp();
void LogIndentDown();                        // never below 0

// Start-up: the log belongs to this directory from now on; the old file is
// replaced by an empty one unless the log is off.
void OpenLog(const std::string& startDirectory);
// Before start-up: the log is written into this native folder instead of the
// start directory ("" for the start directory again).
void SetLogFolder(const std::string& folder);
void CloseLog();                             // texts are dropped until the next OpenLog
// The native path the log will be written to by a start in startDirectory.
std::string LogFilePath(const std::string& startDirectory);

// Line-end conversion of WriteLog: every "\n" without its "\r" gets one,
// stepping over the second byte of Shift_JIS characters.
std::string ConvertLineEnds(const char* text);
