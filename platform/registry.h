// Settings store: named values (32-bit numbers and texts) under keys, kept in
// one plain text file that a person can read and edit. The file lives in the
// user's configuration directory ($XDG_CONFIG_HOME, else ~/.config) as
// "rx7300-programmer/settings.ini"; the environment variable
// RX7300_SETTINGS_FILE names another file (tests, portable installs).
// Every write replaces the file atomically (temporary file, flush, rename),
// keeps the lines it does not change as they were, and keeps the file's
// permission bits; a new file is readable by its owner only, and so is one
// that holds the maintenance password's hash (its Maintenance subkey) after
// any write, whoever made it readable by others. A file that is not text at all, or is far
// too big to be a settings file (over 16 MiB), reads as REG_ERR_CORRUPT,
// never as a missing store; the first write copies it to "<file>.bad"
// beside it and then starts the store afresh.
#pragma once

#include <string>
#include <string_view>

// Every root maps to the same per-user file: the machine-wide location the
// settings once had needed administrator rights to write.
enum { REGKEY_HKLM = 1, REGKEY_HKCU = 2 };

// Errors (negative) of the store.
enum {
    REG_ERR_KEY_NOT_FOUND = -101,
    REG_ERR_VALUE_NOT_FOUND = -102,
    REG_ERR_WRONG_TYPE = -103,
    REG_ERR_READ_FAILED = -104,
    REG_ERR_WRITE_FAILED = -105,
    REG_ERR_CORRUPT = -106,
    REG_ERR_INVALID_NAME = -107,  // empty name, or control characters in it
};

// How many direct subkeys and values the key holds. Outputs may be null.
int RegQueryInfoOnKey(int rootKey, std::string_view key, unsigned* subkeys, unsigned* values,
                      unsigned* maxSubkeyLen, unsigned* maxValueNameLen, unsigned* maxValueLen);
// Stores the value only when it exists and is a 32-bit number; otherwise
// leaves `value` untouched and returns a negative status.
int RegReadULong(int rootKey, std::string_view key, std::string_view name, unsigned& value,
                 int bigEndian);
// Creates the key when missing.
int RegWriteULong(int rootKey, std::string_view key, std::string_view name, unsigned value,
                  int bigEndian);
int RegReadString(int rootKey, std::string_view key, std::string_view name, std::string& value);
int RegWriteString(int rootKey, std::string_view key, std::string_view name,
                   std::string_view value);
// Our own text for a negative status of any run-time module.
const char* GetGeneralErrorString(int status);
// Path of the store file in use.
std::string RegistryFilePath();
