#pragma once
// QK_ConsoleError - the one place where model classes report a non-fatal error line, such as
// "AnimVal:GetValueByID - out of range". The caller goes on after reporting. Until the script
// host installs the Lua console as the sink, lines go to standard error.

#include <functional>

// Reports one line. Thread-safe; never fails.
void QK_ConsoleError(const char* text);

// Replaces the sink (null restores standard error) and returns the previous one. The script
// host installs its console here; tests install a collector.
using QK_ConsoleSink = std::function<void(const char*)>;
QK_ConsoleSink QK_SetConsoleSink(QK_ConsoleSink sink);
