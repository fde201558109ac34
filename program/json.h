// A small JSON reader for the program files: the whole grammar of RFC 8259
// (objects, arrays, strings with every escape, numbers, true, false, null),
// each value with the line it begins on, so an error names the line.
//
// Pure and bounded: text up to JSON_MAX_TEXT bytes, nesting up to
// JSON_MAX_DEPTH, never a read outside the text, numbers read without the
// user's locale. A name given twice in one object is an error (a file that
// says two things about one field says nothing clearly).
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr size_t JSON_MAX_TEXT = 1u << 20;
constexpr int JSON_MAX_DEPTH = 32;

enum {
    JSON_NULL = 0,
    JSON_BOOL = 1,
    JSON_NUMBER = 2,
    JSON_STRING = 3,
    JSON_ARRAY = 4,
    JSON_OBJECT = 5,
};

struct JsonValue {
    int type = JSON_NULL;
    int line = 1;
    bool boolean = false;
    double number = 0.0;
    std::string text;  // a string's value, UTF-8
    std::vector<JsonValue> items;
    // An object's members in their order: names[i] names items[i]. (Two
    // lists because a pair cannot hold the type it is part of.)
    std::vector<std::string> names;
};

// Parses text (one value, white space around it). Returns 0, or -1 with
// "line 3: expected ':' after a name" in *error.
int ParseJson(std::string_view text, JsonValue& out, std::string* error);
// The member of an object by name, or nullptr.
const JsonValue* JsonMember(const JsonValue& object, std::string_view name);
// "an object", "a list", "a string", "a number", "true or false", "null".
const char* JsonTypeName(int type);
// A string as JSON writes it, with its quotes and escapes.
std::string JsonQuoted(std::string_view text);
