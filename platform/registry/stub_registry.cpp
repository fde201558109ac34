#include "platform/registry.h"

// Placeholder: filled in by the module's own work.

int RegQueryInfoOnKey(int /*rootKey*/, std::string_view /*key*/, unsigned* /*subkeys*/, unsigned* /*values*/, unsigned* /*maxSubkeyLen*/, unsigned* /*maxValueNameLen*/, unsigned* /*maxValueLen*/) { return 0; }
int RegReadULong(int /*rootKey*/, std::string_view /*key*/, std::string_view /*name*/, unsigned& /*value*/, int /*bigEndian*/) { return 0; }
int RegWriteULong(int /*rootKey*/, std::string_view /*key*/, std::string_view /*name*/, unsigned /*value*/, int /*bigEndian*/) { return 0; }
int RegReadString(int /*rootKey*/, std::string_view /*key*/, std::string_view /*name*/, std::string& /*value*/) { return 0; }
int RegWriteString(int /*rootKey*/, std::string_view /*key*/, std::string_view /*name*/, std::string_view /*value*/) { return 0; }
const char* GetGeneralErrorString(int /*status*/) { return nullptr; }
std::string RegistryFilePath() { return {}; }
